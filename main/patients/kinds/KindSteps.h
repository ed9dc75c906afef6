#pragma once
// The steps the patient-file readers share: lines, fields, the patient ID, the sex words and the
// birth date.
#include "base/foundation/TextLines.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::patients {

struct KindFile;
struct KindContext;

// Every kind reads its file line by line as the writing system ends its lines: CR LF, LF or a
// lone CR (base/foundation/TextLines.h).
using qz::ForEachLine;

// The fields of a line split at `separators`: every double quote is dropped first, so a separator
// inside quotes splits too. A blank line gives one empty field.
std::vector<std::string> SplitFields(std::string_view line, std::string_view separators = ",");

// The patient ID as the result headers store it: a decimal number (blanks around it, a sign and an
// exponent allowed) in its number form ("00123" -> "123", "+1E3" -> "1000"), any other ID exactly
// as written.
std::string PatientId(std::string_view field);
// The number form of an ID field that holds a plain number after trimming; nullopt otherwise.
std::optional<std::string> NumericPatientId(std::string_view field);

// The sex words, compared exactly: "男性", "男", "m", "M" and the animal words "イヌ", "犬",
// "オス", "雄" give "1"; "女性", "女", "f", "F", "ネコ", "猫", "メス", "雌" give "2"; with
// `english` also "male" and "female". Any other text is kept as written.
std::string SexWord(std::string_view word, bool english = false);
// "男" gives "1", "女" gives "2", anything else "".
std::string SexKanji(std::string_view word);

// A birth date as written ("YYYYMMDD", "YYYY/MM/DD", "YYYY-MM-DD") trimmed of blanks, without "/"
// and "-". The upserts store it only when eight digits remain.
std::string BirthClean(std::string_view field);

// Keeps a line that gave no patient among the file's refused lines, with its CR LF; a blank line
// is no record.
void RefuseLine(std::string& refused, std::string_view line);
void RefuseLine(KindContext& ctx, std::string_view line);

// Of each run of neighbouring records with the same ID only the last is stored: `store(record)`
// for every record whose next record has another ID, and for the last one.
template <typename Record, typename IdOf, typename Store>
void StoreLastOfRuns(const std::vector<Record>& records, IdOf&& idOf, Store&& store)
{
    for (std::size_t i = 0; i < records.size(); ++i)
        if (i + 1 == records.size() || idOf(records[i + 1]) != idOf(records[i]))
            store(records[i]);
}

// The plain comma-separated layouts (one patient a line, stored with KanjyaSave, KOMOKU08 left
// alone): the field of each value. A line short of any of them, or with an empty ID, stores
// nothing and is refused; only the birth date is trimmed.
struct CommaLayout {
    std::size_t id, kana, name, sex, birth;
    bool englishSex = false; // "male" and "female" count as sex words too
};
void ReadCommaLayout(const KindFile& file, KindContext& ctx, const CommaLayout& layout);

} // namespace qz::patients
