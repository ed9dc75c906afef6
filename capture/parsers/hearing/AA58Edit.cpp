// RION AA-58 audiometer (1870): a "/"-separated record holding thresholds of both ears at eleven
// frequencies, or screening levels and pass/refer results at four.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/hearing/HearingParsers.h"

namespace qz::parsers::hearing {

namespace {

constexpr const char* kThresholdHz[] = {"125", "250", "500", "750", "1000", "1500", "2000", "3000", "4000", "6000", "8000"};
constexpr const char* kScreeningHz[] = {"500", "1000", "2000", "4000"};

void Aa58Line(ParseRun& run, int row, const std::string& name, const std::string& unit, const std::string& value)
{
    const std::string code = "1870" + std::string(row < 10 ? "0" : "") + std::to_string(row * 10);
    // Values are written as sent: no decimal mask, only the full-width signs.
    BeginItem(run, ItemDef{code.c_str(), name.c_str(), unit.c_str()}, {});
    run.line.KensaDt = FullWidthSigns(value);
    run.WriteItem();
}

std::string Threshold(const std::string& field)
{
    const bool scaleOut = !field.empty() && field[0] == '(';
    std::string v = Trim(RemoveAll(RemoveAll(Trim(field), "("), ")"));
    return scaleOut ? "(" + v + ")" : v;
}

std::string Result(const std::string& c)
{
    const std::string t = Trim(c);
    return t == "P" ? "PASS" : t == "R" ? "REFER" : t;
}

} // namespace

void AA58Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.OpenResultFile();
    if (record.empty()) {
        run.NoData();
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    const std::vector<std::string> fields = Split(record, '/');
    auto field = [&](std::size_t n) { return n <= fields.size() ? fields[n - 1] : std::string(); };
    const Columns head(field(1));
    // Without its second character the record names no instrument, and an accepted record without
    // its data block cannot be read: either is refused, never taken as a test without results.
    if (head.Len() < 2) {
        run.Malformed(record, "先頭項目が2文字未満のAA-58レコード");
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    if (head.At(2) != "1") {
        run.WriteErrorLine("検査機器が違います。No=" + std::to_string(ToU32(head.At(2)).at(0)));
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    if (fields.size() < 5) {
        run.Malformed(record, "AA-58レコードの項目数不正(" + std::to_string(fields.size()) + "項目、正しくは5項目)");
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    run.Defaults();
    // An ID the instrument sends as text is kept as text.
    run.SetPatientId(field(2));
    run.line.KensaYmd = Trim(field(3));
    const Columns data(field(5));
    if (head.At(3) != "3") {
        for (int g = 0; g < 11; ++g)
            for (int ear = 0; ear < 2; ++ear) {
                const std::string cut = data.Mid(1 + 11 * g + 5 * ear, 5);
                if (Trim(cut).empty())
                    continue;
                Aa58Line(run, 1 + g + 11 * ear, std::string(ear ? "L-" : "R-") + kThresholdHz[g], "dB", Threshold(cut));
            }
    } else {
        for (int g = 0; g < 4; ++g) {
            const std::size_t at = 1 + 5 * g;
            if (Trim(data.Mid(at, 4)).empty())
                continue;
            const int row = 23 + 3 * g;
            Aa58Line(run, row, std::string("Level") + kScreeningHz[g], "dB", Trim(data.Mid(at, 2)));
            Aa58Line(run, row + 1, std::string("RS-") + kScreeningHz[g], "", Result(data.At(at + 2)));
            Aa58Line(run, row + 2, std::string("LS-") + kScreeningHz[g], "", Result(data.At(at + 3)));
        }
    }
    run.HandOver(EmptyFile::Delete);
}

} // namespace qz::parsers::hearing
