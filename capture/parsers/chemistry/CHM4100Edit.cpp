// Nihon Kohden CHM-4100 (1370): ASTM records in block files; each result keeps the header, patient
// and order values in force when it was read, and each sample goes over in a result file of its own.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

std::string Component(const std::string& field, std::size_t n)
{
    std::vector<std::string> parts = Components(field, '^');
    return n < parts.size() ? parts[n] : std::string();
}

struct Result {
    ResultItem item;
    CurrentLine header; // patient, sample, date, time and extra in force
};

const FlagRow kFlags[] = {{"<", "L", ""}, {">", "H", ""}};

} // namespace

void CHM4100Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.SetPatientId("");
    run.OpenResultFile();
    std::vector<Result> results;
    // A result of a patient record without an order of its own would take the sample number and
    // date of another patient's order: it is refused alone.
    HeldSince held;
    AstmAssembler assembler(run);
    for (const Block& block : ReadBlocks(run, 0, run.Input().blockCount, "txt")) {
        for (const std::string& text : block.lines) {
            AstmRecord rec;
            if (text.empty() || !assembler.Feed(text, rec))
                continue;
            if (rec.type == 'H') {
                run.line.Extra = Component(rec.Field(5), 3);
            } else if (rec.type == 'P') {
                std::string id = RemoveAll(Trim(rec.Field(5)), "^");
                run.line.KanjyaId = id.empty() ? "0" : id;
                run.ApplyCommandLinePatient();
                held.Patient();
            } else if (rec.type == 'O') {
                held.Ordered();
                run.line.KentaiNo = SampleNo6(Component(rec.Field(3), 0));
                run.line.KensaYmd = Left(rec.Field(23), 8);
                run.line.KensaHm = Right(rec.Field(23), 6);
            } else if (rec.type == 'R') {
                if (held.OrderedBefore()) {
                    run.Refused("オーダーレコードのない結果レコード: " + RecordText(rec));
                    continue;
                }
                Result r;
                r.item.name = Trim(Component(rec.Field(3), 3));
                r.item.code = r.item.name == "CRP" ? "1370010" : r.item.name == "HbA1c" ? "1370020"
                              : r.item.name == "HCT" ? "1370030" : r.item.name;
                r.item.value = Trim(rec.Field(4));
                r.item.unit = Trim(Component(rec.Field(5), 0));
                const std::string range = rec.Field(6);
                if (!Trim(range).empty()) {
                    std::vector<std::string> bounds = Split(range, '-');
                    r.item.low = bounds[0];
                    r.item.high = bounds.size() > 1 ? bounds[1] : std::string();
                }
                r.item.flag = Trim(Component(rec.Field(7), 0));
                r.header = run.line;
                results.push_back(std::move(r));
            }
        }
    }
    for (const Result& r : results) {
        run.Sample(r.header.KanjyaId + '\n' + r.header.KentaiNo + '\n' + r.header.KensaYmd + r.header.KensaHm);
        run.line.KanjyaId = r.header.KanjyaId;
        run.line.KentaiNo = r.header.KentaiNo;
        run.line.KensaYmd = r.header.KensaYmd;
        run.line.KensaHm = r.header.KensaHm;
        run.line.Extra = r.header.Extra;
        WriteResultItem(run, r.item, kFlags, std::size(kFlags), false);
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
