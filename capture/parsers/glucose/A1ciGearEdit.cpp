// A1c iGear S, Quick S and Quick K (1540, 1541): ASTM records in the block files of a reception,
// values outside the measuring range written as the analyser's limits. The date and time are the
// reception's; each result keeps the patient of the P record before it, and each patient's sample
// goes over in a file of its own. A result record that cannot be read is refused alone.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/glucose/GlucoseCommon.h"
#include "capture/parsers/glucose/GlucoseParsers.h"

namespace qz::parsers::glucose {

namespace {

struct Item {
    std::string name, value, unit, flag;
    std::string patient; // of the P record before it
    int sample;          // its sample (SampleMarks)
};

} // namespace

void A1ciGearEdit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.SetPatientId("");
    run.OpenResultFile();
    std::vector<Item> items;
    SampleMarks marks;
    for (const chemistry::Block& block :
         chemistry::JoinEtbReads(run, chemistry::ReadBlocks(run, 0, run.Input().blockCount, "txt"))) {
        for (const std::string& text : block.lines) {
            if (text.empty())
                continue;
            // The frame's tail (ETX and checksum) stays in the line the port read up to ETB: it is
            // no part of the record's last field.
            const AstmRecord r = chemistry::LineRecord(text.substr(0, text.find('\x03')));
            auto field = [&](std::size_t i) { return r.Field(i); };
            const char type = r.type;
            const std::vector<std::string>& f = r.fields;
            if (type == 'H') {
                if (f.size() < 14) {
                    RefuseBlocks(run, 0, run.Input().blockCount, "ヘッダーレコード不足 -- ");
                    return;
                }
                run.line.KensaYmd = Left(f[13], 8);
                run.line.KensaHm = Mid(f[13], 9, 6);
            } else if (type == 'P') {
                const std::string id = f.size() < 3 ? std::string() : Trim(RemoveAll(f[2], "^"));
                run.line.KanjyaId = id.empty() ? "0" : id; // kept as sent, leading zeros too
                run.ApplyCommandLinePatient();
                marks.Patient();
            } else if (type == 'R') {
                const std::vector<std::string> test = Components(field(3), '^');
                if (f.size() >= 3 && test.size() < 5) {
                    run.Malformed(text, "結果レコード異常 -- ");
                    continue;
                }
                std::string flag = Trim(field(7));
                if (flag == "N")
                    flag.clear();
                items.push_back({f.size() >= 3 ? Trim(RemoveAll(test[4], "%")) : std::string(), Trim(field(4)),
                                 Trim(field(5)), flag, run.line.KanjyaId, marks.Number()});
                if (items.size() == 1 && f.size() >= 13) {
                    run.line.KensaYmd = Left(f[12], 8);
                    run.line.KensaHm = Mid(f[12], 9, 6);
                }
            }
        }
    }
    for (const Item& it : items) {
        run.line.KanjyaId = it.patient;
        run.Sample(std::to_string(it.sample));
        run.line.KensaName = it.name;
        run.line.KensaCd = it.name == "HbA1c" ? "1540010" : it.name;
        run.line.Tani = it.unit;
        run.line.IjyoFlg = it.flag == "H" || it.flag == "L" ? it.flag : "";
        std::string value = it.value;
        if (value == "0.0" && run.line.IjyoFlg == "H")
            value = "12.6%以上";
        else if (value == "0.0" && run.line.IjyoFlg == "L")
            value = "4.2%以下";
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::glucose
