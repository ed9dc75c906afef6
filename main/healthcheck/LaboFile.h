#pragma once
// The lab-value hand-over file the linked patient-record product leaves for one patient:
// "<ID>.lab" in the hand-over folder, CP932, lines ended by CR LF (a lone CR also ends a line, a
// lone LF does not), two header lines, then "name：value" (full-width colon). Read by the lab-value
// fetches of the health-check and registry forms:
//
//   auto id = LaboPatientId(typedId);            // nullopt: refuse with kLaboIdNotNumber
//   ... LaboWait (LaboWait.h) brings the file's content ...
//   for (const LaboFill& f : LaboFills(tables.Komoku9080Table, content)) apply f to the form's target
//
// Values lose "H", "L" and "_" only where what remains is a number ("5.8H" -> "5.8", "HIGH" stays).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz { class SettingsTable; }

namespace qz::healthcheck {

inline constexpr int kLaboMaxLines = 500;

inline constexpr const char* kLaboNoFolder = "対象フォルダが存在していません。";
inline constexpr const char* kLaboNoFile = "対象ファイルが存在していません。";
inline constexpr const char* kLaboNoData = "受信日での血液データがありませんでした。";
inline constexpr const char* kLaboUpdated = "血液データ取得更新完了しました。";
inline constexpr const char* kLaboDone = "血液データ取得完了しました。";
inline constexpr const char* kLaboIdNotNumber = "患者IDが数字ではないため血液データを取得できません。";
inline constexpr const char* kLaboNotAvailable = "血液データの取得は利用できません（電子カルテ連携が設定されていません）。";
inline constexpr const char* kLaboUnreadable = "対象ファイルを読み込めませんでした。";

// The typed patient ID as the file names it: a number written plainly, so "000123" gives "123";
// nullopt for an ID that is no number.
std::optional<std::string> LaboPatientId(std::string_view typed);
// "<id>.lab".
std::string LaboFileName(std::string_view id);

struct LaboLine {
    std::string name, value;
};

struct LaboContent {
    int count = 0;                // lines read, the two header lines included (at most 500)
    std::vector<LaboLine> lines;  // line 3 onwards: lines[n - 3] is line n
};

// Reads the file's bytes (CP932).
LaboContent ParseLabo(std::string_view bytes);
// One data line: name and value split at the first two full-width colons, trimmed, value cleaned.
LaboLine SplitLaboLine(std::string_view line);
// "H", "L" and "_" removed when the rest is a number; otherwise the value unchanged.
std::string CleanLaboValue(std::string_view value);

// The urine marks of the lists: mode "2" urobilinogen, any other mode the general table (whose
// value is trimmed first). A form not in the table comes back unchanged.
std::string TeiseiEdit(std::string_view mode, std::string_view value);

// A value the file gives for a window-side item name.
struct LaboFill {
    std::string itemName;  // the map row's first field: the item's name on the form
    std::string value;
};
// For each map row in order (the form's name and the file's name, the first two fields of a line of
// the map file, which the table loader puts in columns 1 and 2), the first line of the file
// carrying the row's file name. Rows with an empty file name are skipped.
std::vector<LaboFill> LaboFills(const SettingsTable& map, const LaboContent& content);

// A form's target of a fetched value.
enum class LaboKind { Box, List };
struct LaboTarget {
    std::string_view itemName;  // the form's item name (the map row's first field)
    std::string_view control;
    std::string_view code;
    LaboKind kind;
    std::string_view mode;      // TeiseiEdit mode of a list
};

} // namespace qz::healthcheck
