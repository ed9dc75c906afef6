// Auto lensmeter LM-500 / LM-600P in NCP10 mode (1810): one transmission up to EOT, an
// identification block and ETB-separated records, each naming its item by a two-character
// identifier; a record without identifier continues the one before (second addition, second near
// sphere). The results carry the PC's date and time.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/eye/EyeParsersA.h"
#include "capture/parsers/eye/EyeText.h"

#include <vector>

namespace qz::parsers::eye {

namespace {

struct Cell {
    int number; // item number, "1810" + three digits
    const char* name;
    const char* unit;
    std::size_t col, width;
};

struct Kind {
    const char* id;
    std::vector<Cell> cells;
};

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        {"  ", {{10, "SPH", "D", 3, 6}, {20, "CYL", "D", 9, 6}, {30, "AXIS", "°", 15, 3}}},
        {" R", {{40, "SPH-R", "D", 3, 6}, {50, "CYL-R", "D", 9, 6}, {60, "AXIS-R", "°", 15, 3}}},
        {" L", {{70, "SPH-L", "D", 3, 6}, {80, "CYL-L", "D", 9, 6}, {90, "AXIS-L", "°", 15, 3}}},
        {"S ", {{100, "SE", "D", 3, 6}}},       {"SR", {{110, "SE-R", "D", 3, 6}}},
        {"SL", {{120, "SE-L", "D", 3, 6}}},     {"A ", {{130, "ADD", "D", 3, 5}}},
        {"AR", {{140, "ADD-R", "D", 3, 5}}},    {"AL", {{150, "ADD-L", "D", 3, 5}}},
        {"N ", {{190, "NSPH", "D", 3, 6}}},     {"NR", {{200, "NSPH-R", "D", 3, 6}}},
        {"NL", {{210, "NSPH-L", "D", 3, 6}}},   {"P ", {{250, "PRISM", "", 3, 6}}},
        {"PR", {{260, "PRISM-R", "", 3, 6}}},   {"PL", {{270, "PRISM-L", "", 3, 6}}},
        {"B ", {{310, "BASE", "°", 3, 3}}},     {"BR", {{320, "BASE-R", "°", 3, 3}}},
        {"BL", {{330, "BASE-L", "°", 3, 3}}},
    };
    return kinds;
}

// The second value that a continuation record gives after "A*" or "N*", and the second prism.
const Cell* Continuation(const std::string& remembered)
{
    static const std::pair<const char*, Cell> rows[] = {
        {"A ", {160, "ADD2", "D", 1, 5}},    {"AR", {170, "ADD2-R", "D", 1, 5}},  {"AL", {180, "ADD2-L", "D", 1, 5}},
        {"N ", {220, "NSPH2", "D", 1, 6}},   {"NR", {230, "NSPH2-R", "D", 1, 6}}, {"NL", {240, "NSPH2-L", "D", 1, 6}},
        {"P ", {280, "PRISM2", "", 3, 6}},   {"PR", {290, "PRISM2-R", "", 3, 6}}, {"PL", {300, "PRISM2-L", "", 3, 6}}};
    for (const auto& [id, cell] : rows)
        if (remembered == id)
            return &cell;
    return nullptr;
}

void Write(ParseRun& run, const Cell& cell, const Columns& record)
{
    // A measured 0 (an axis of 0°) stays "0".
    const std::string value = FullWidthSigns(FormatKeepDecimals(record.Mid(cell.col, cell.width)));
    chemistry::WriteComputed(run, "1810" + std::string(cell.number < 100 ? "0" : "") + std::to_string(cell.number),
                             cell.name, value, cell.unit);
}

} // namespace

void LM500Edit(ParseRun& run)
{
    const Columns rec(run.Record());
    if (rec.Len() < 8)
        return; // not a transmission
    run.RawSave(rec.Text());
    run.Defaults();
    const capture::LocalTime now = run.Ctx().Now();
    run.line.KensaYmd = now.Ymd();
    run.line.KensaHm = now.Stamp().substr(8);
    run.OpenResultFile();
    std::string data;
    for (std::size_t col : {5u, 1u, 2u, 3u, 4u})
        if (rec.At(col) == "\x02") {
            data = rec.From(col + 1);
            break;
        }
    if (data.rfind("IDNIDEK", 0) != 0) {
        const std::string head2 = Left(data, 2);
        if (head2 == "IE")
            run.WriteErrorLine("初期化エラー。 IE");
        else if (head2 == "DE")
            run.WriteErrorLine("測定エラー。 DE");
        else
            run.WriteErrorLine("検査機器が違います。 " + Left(data, 7));
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    EyePatient(run, nullptr);
    const std::vector<std::string> pieces = Split(data, '\x17');
    std::string remembered;
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        const Columns record(pieces[i]);
        const std::string id = record.Mid(1, 2);
        const Kind* kind = nullptr;
        for (const Kind& k : Kinds())
            if (id == k.id)
                kind = &k;
        if (!kind) {
            // A continuation record: the second addition or near sphere of the record before.
            const Cell* cell = !remembered.empty() && remembered[0] != 'P' ? Continuation(remembered) : nullptr;
            if (cell) {
                Write(run, *cell, record);
                remembered.clear();
            }
            continue;
        }
        if (id[0] == 'P' && remembered == id) {
            Write(run, *Continuation(id), record);
            remembered.clear();
            continue;
        }
        for (const Cell& cell : kind->cells)
            Write(run, cell, record);
        remembered = id;
    }
    run.HandOver(EmptyFile::Delete);
}

} // namespace qz::parsers::eye
