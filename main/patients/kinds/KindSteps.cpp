/*
 * Cleans the single values of a patient line and, for the plain comma layouts, runs the whole path
 * from line to stored patient. ReadCommaLayout splits a line, normalises the ID, sex and birth
 * date, and saves; what cannot be saved is collected in the context's refused text. The value
 * helpers keep no state, so readers with other layouts can call them separately.
 */
#include "main/patients/kinds/KindSteps.h"

#include "base/database/Kanjya.h"
#include "base/database/PatientId.h"
#include "base/foundation/Text.h"
#include "main/patients/kinds/KindTable.h"

#include <algorithm>

namespace qz::patients {

std::vector<std::string> SplitFields(std::string_view line, std::string_view separators)
{
    // The writing systems do not quote their separators: every double quote goes first, then the
    // line splits at every separator, as those systems' own readers do.
    std::vector<std::string> fields(1);
    // Going byte by byte is sound for ASCII separators, since UTF-8 never uses such bytes inside a
    // longer character. The line "a,b",c gives three fields, and a trailing separator adds an
    // empty one.
    for (char c : line) {
        if (c == '"')
            continue;
        if (separators.find(c) != std::string_view::npos)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

std::optional<std::string> NumericPatientId(std::string_view field)
{
    if (!qz::db::IsDecimalNumber(field))
        return std::nullopt;
    return qz::db::PatientIdNumberForm(field);
}

std::string PatientId(std::string_view field)
{
    // Number forms make differently padded IDs meet on one patient; text that is no number passes
    // through untrimmed.
    if (auto number = NumericPatientId(field))
        return *number;
    return std::string(field);
}

std::string SexWord(std::string_view word, bool english)
{
    static constexpr std::string_view kMale[] = {"男性", "男", "m", "M", "イヌ", "犬", "オス", "雄"};
    static constexpr std::string_view kFemale[] = {"女性", "女", "f", "F", "ネコ", "猫", "メス", "雌"};
    for (std::string_view w : kMale)
        if (word == w)
            return "1";
    for (std::string_view w : kFemale)
        if (word == w)
            return "2";
    if (english && word == "male")
        return "1";
    if (english && word == "female")
        return "2";
    // An unknown word is not an error here: it reaches the save unchanged.
    return std::string(word);
}

std::string SexKanji(std::string_view word)
{
    return word == "男" ? "1" : word == "女" ? "2" : "";
}

std::string BirthClean(std::string_view field)
{
    std::string out;
    // "1980/01/05" becomes "19800105", but "1980/1/5" becomes "198015", as no zeros are filled in.
    for (char c : qz::TrimView(field))
        if (c != '/' && c != '-')
            out += c;
    return out;
}

void RefuseLine(std::string& refused, std::string_view line)
{
    if (qz::TrimView(line).empty())
        return;
    refused += line;
    refused += "\r\n";
}

void RefuseLine(KindContext& ctx, std::string_view line) { RefuseLine(ctx.refused, line); }

void ReadCommaLayout(const KindFile& file, KindContext& ctx, const CommaLayout& layout)
{
    // The highest field number plus one: fields 0, 1, 2, 5 and 4 need six.
    const std::size_t needed = std::max({layout.id, layout.kana, layout.name, layout.sex, layout.birth}) + 1;
    ForEachLine(file.text, [&](std::string_view line) {
        const std::vector<std::string> f = SplitFields(line);
        // The size test must come first, because the indexing after it is unchecked.
        if (f.size() < needed ||
            !qz::db::KanjyaSave(ctx.db, PatientId(f[layout.id]), f[layout.name], f[layout.kana],
                                SexWord(f[layout.sex], layout.englishSex), BirthClean(f[layout.birth]), ""))
            RefuseLine(ctx, line);
    });
}

} // namespace qz::patients
