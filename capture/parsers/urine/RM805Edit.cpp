// Wako RM-805 (0910, and 0911 for its second output format): a fixed-column header and blocks of
// eight characters, each an item code character and a value code character that the tables turn
// into a grade, a pH or a specific gravity.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/urine/UrineParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::urine {

namespace {

constexpr TextRow kGrade[] = {{"-", "-"}, {"=", "+-"}, {"1", "1+"}, {"2", "2+"}, {"3", "3+"}, {"4", "4+"}};
constexpr TextRow kPh[] = {{"5", "5.0"}, {"E", "5.5"}, {"6", "6.0"}, {"F", "6.5"}, {"7", "7.0"},
                           {"G", "7.5"}, {"8", "8.0"}, {"H", "8.5"}, {"9", "9.0"}, {"I", "9.5"}};
constexpr TextRow kGravity[] = {{"0", "1.000"}, {"@", "1.005"}, {"1", "1.010"}, {"A", "1.015"}, {"2", "1.020"},
                                {"B", "1.025"}, {"3", "1.030"}, {"C", "1.035"}, {"4", "1.040"}};

struct ValueTable {
    std::span<const TextRow> rows;
    const char* other; // the value of a code the table does not know
};
const ValueTable kGrades{kGrade, ""};
const ValueTable kPhs{kPh, "0.0"};
const ValueTable kGravities{kGravity, "0.000"};

struct BlockItem {
    char key;
    const char* name;
    const char* code;
    const ValueTable* values;
};
const BlockItem kItems[] = {
    {'0', "URO", "0910010", &kGrades}, {'1', "BLD", "0910020", &kGrades}, {'2', "BIL", "0910030", &kGrades},
    {'3', "KET", "0910040", &kGrades}, {'4', "ASC", "0910050", &kGrades}, {'5', "GLU", "0910060", &kGrades},
    {'6', "PRO", "0910070", &kGrades}, {'7', "pH", "0910080", &kPhs},     {'8', "NIT", "0910090", &kGrades},
    {'9', "SG", "0910100", &kGravities}, {'@', "LEU", "0910110", &kGrades},
};

struct Format {
    bool kinds;        // the record carries its kind at 2-3 ("01" with a patient ID, "04" without)
    bool sampleNumber; // the sample number stands at 10-12
};

void Blocks(ParseRun& run, const Columns& c, std::size_t first)
{
    // A block needs its first six characters; one whose value character is missing is not read.
    for (std::size_t i = first; i + 5 <= c.Len(); i += 8) {
        const std::string key = c.At(i);
        const std::string value = c.At(i + 6);
        for (const BlockItem& item : kItems) {
            if (key.size() != 1 || key[0] != item.key || value.empty())
                continue;
            const TextRow* row = FindText(value, item.values->rows);
            run.line.IjyoFlg.clear();
            run.line.Comment.clear();
            WriteStrip(run, item.code, item.name, "", row ? row->to : item.values->other);
        }
    }
}

void RM805(ParseRun& run, const Format& format)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    const Columns c(record);
    run.Defaults();
    run.line.KensaYmd = "20" + c.Mid(4, 6);
    run.line.KentaiNo = format.sampleNumber ? c.Mid(10, 3) : "000000";
    run.OpenResultFile();
    if (record.empty()) {
        run.NoData();
    } else if (!format.kinds) {
        run.SetPatientId(c.Mid(13, 8));
        Blocks(run, c, 24);
    } else if (const std::string kind = c.Mid(2, 2); kind == "01") {
        run.SetPatientId(c.Mid(13, 16));
        Blocks(run, c, 32);
    } else if (kind == "04") {
        run.line.KanjyaId = "0"; // this kind carries no patient, and takes none from the command line
        Blocks(run, c, 24);
    } else {
        run.WriteErrorLine("転送コードエラー。CD=" + kind);
    }
    run.HandOver();
}

} // namespace

void RM805Edit(ParseRun& run) { RM805(run, {true, true}); }

void RM805_2Edit(ParseRun& run) { RM805(run, {false, false}); }

} // namespace qz::parsers::urine
