// Arkray SPOTCHEM IM immunoassay analyser (0710): one comma record with two measurement blocks,
// each with its date, patient and up to three items.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

std::string ItemCode(const std::string& name)
{
    if (name == "CRP")
        return "0710010";
    if (name == "HBA1C")
        return "0710020";
    if (name == "ASO")
        return "0710030";
    if (name == "HB")
        return "0710040";
    return name;
}

// "0000" is the instrument's placeholder for no value; a value of other digits stays as sent.
std::string Value(const std::string& sent)
{
    return sent.size() >= 4 && sent.find_first_not_of('0') == std::string::npos ? std::string() : sent;
}

// The items of the block whose date is field `date`.
void WriteBlock(ParseRun& run, const std::vector<std::string>& f, std::size_t date)
{
    run.line.KensaYmd = RemoveAll(f[date], "-");
    run.line.KensaHm = "000000";
    run.line.KentaiNo = "000000";
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t name = date + 8 + 5 * k;
        run.line.KensaName = Upper(f[name]);
        if (run.line.KensaName.empty())
            continue;
        run.line.KensaCd = ItemCode(run.line.KensaName);
        run.line.Tani = f[name + 3];
        run.line.IjyoFlg.clear();
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.Comment.clear();
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(Value(f[name + 2])));
        run.WriteItem();
    }
}

// Fields of a whole record: block B's third item ends at field 53.
constexpr std::size_t kFields = 53;

} // namespace

void SI3511Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.Defaults();
    run.OpenResultFile();
    if (run.EndIfNoData(record))
        return;
    // Fields numbered from 1.
    std::vector<std::string> f{""};
    for (const std::string& field : Split(record, ','))
        f.push_back(f.size() == 1 ? field : Trim(field));
    const std::size_t sent = f.size() - 1;
    f.resize(std::max<std::size_t>(f.size(), 54));
    const std::string model = Right(f[1], 7);
    if (model != "SI-3511" && model != "SI-3510") {
        // This instrument's refusal carries a blank before the slot's name.
        run.WriteErrorLine("検査機器が違います。" + model, {}, ", ");
        run.HandOver();
        return;
    }
    if (sent < kFields) {
        // A cut record would hand over a block without its items or patient as if it were whole.
        run.Malformed(record, "フィールド数が不足しています: " + std::to_string(sent));
        run.HandOver();
        return;
    }
    if (!RemoveAll(f[9], "-").empty()) {
        run.SetPatientId(f[12]);
        WriteBlock(run, f, 9);
        if (f[12] != f[35]) {
            // Another patient's block goes into a file of its own.
            if (!f[40].empty() || !f[45].empty() || !f[50].empty())
                run.OpenResultFile();
            run.SetPatientId(f[35]);
        }
    } else {
        run.SetPatientId(f[35]);
    }
    WriteBlock(run, f, 32);
    run.HandOver();
}

} // namespace qz::parsers::chemistry
