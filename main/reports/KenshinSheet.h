#pragma once
// The health-check sheets of one stored record: the record gathered with the examinee's patient
// data (the sheet table), and the four layouts of the form-9080 personal sheet as cell maps: which
// texts go into which cells of the worksheet "MASTER" of the layout's template, and where the chest
// image is placed. Filling and printing the workbook is Kenshin9080Print.h.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::reports {

// One record for a health-check sheet.
struct KenshinSheetTable {
    std::string ymd;        // KENSAYMD, "YYYYMMDD"
    std::string kanjyaId;   // KANJYAID, trimmed
    std::string name, kana, sex, birth;
    std::string extra;      // form 9060: the patient's KOMOKU10; form 9080: KOMOKU08 (the address)
    std::vector<std::pair<std::string, std::string>> items;   // item code and value, RENBAN order
    // The first row after the items in the numbering of the sheet fillers (items from row 8).
    int rowCount() const { return 8 + static_cast<int>(items.size()); }
};

enum class KenshinForm { F9060, F9080 };

// Reads header, patient and items of `keyNo`; nullopt when the key has no header.
std::optional<KenshinSheetTable> ReadKenshinSheet(qz::sql::Database& db, std::string_view keyNo, KenshinForm form);
// Shown (error icon, title "確認") when the record to print is gone.
inline constexpr const char* kKenshinNoRecordText = "データ表示エラーが発生しました。一旦終了します。    ";

// ---- form 9080 ----------------------------------------------------------------------------------

inline constexpr const char* kKenshin9080Title = "健康診断個人票出力";

struct CellText {
    std::string cell;   // A1 address
    std::string text;
    bool operator==(const CellText&) const = default;
};

// What one layout writes for one record.
struct Sheet9080Fill {
    std::string templateName;    // "EXL01.xlsx" .. "EXL04.xlsx"
    std::vector<CellText> cells; // header texts, then items, in writing order (later ones win)
    std::string imageCell;       // anchor of the chest image
};

// The cell texts of layout 1..4 for `table`; the age counts to `today` ("YYYYMMDD"), the printing
// day. nullopt with `error` set when the record cannot be laid out
// (an unknown layout, an examination date of eight characters that is no date, a birth date of
// eight digits that is no date).
std::optional<Sheet9080Fill> Layout9080(const KenshinSheetTable& table, int layout, std::string_view today,
                                        std::string& error);

// The date in era form: "令和 元 年 05 月 01 日".
std::string EraDateText(std::string_view ymd);

// Whole years from `birth` to `day` (both "YYYYMMDD" digits), rounded down: -1 for a birth date
// tomorrow.
long AgeOn(std::string_view birth, std::string_view day);

// Name of the working copy: "<YYYYMMDDHHMMSS>-<patient ID>-<template>", the ID zero-padded to eight
// digits when it is a number, and made a safe file-name part (no separators, dots or controls).
std::string WorkingCopyName(std::string_view stamp, std::string_view kanjyaId, std::string_view templateName);
// The record image's name without extension: "<ID>-<date>", both trimmed and made safe name parts.
std::string ChestImageStem(std::string_view kanjyaId, std::string_view ymd);
// The chest image of the record in `gazou`: "<ID>-<date>.jpg" (any case of the extension), else
// the blank image "gazou.jpg"; nullopt when neither is there. ID and date are made safe name parts.
std::optional<std::filesystem::path> ChestImage(const std::filesystem::path& gazou, std::string_view kanjyaId,
                                                std::string_view ymd);
// The message when ChestImage finds neither: both names looked for, with the extensions tried.
std::string ChestImageMissing(const std::filesystem::path& gazou, std::string_view kanjyaId, std::string_view ymd);

} // namespace qz::reports
