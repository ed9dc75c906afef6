// Arkray AE-4020 / AE-4021 / AE-4022 (1090): ASTM records in the frames of a reception. "O" names
// the specimen, "R" carries an item's qualitative and quantitative result, "L" ends a message,
// whose results go into one result file.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/urine/AE4020Item.h"
#include "capture/parsers/urine/UrineParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

#include <utility>

namespace qz::parsers::urine {

namespace {

constexpr StripItem kItems[] = {
    {"GLU", "1090010", "", "GLU(定性)", "1090140"}, {"PRO", "1090020", "", "PRO(定性)", "1090150"},
    {"BIL", "1090030", "", "BIL(定性)", "1090160"}, {"URO", "1090040", "", "URO(定性)", "1090170"},
    {"PH", "1090050", "", "PH(定性)", "1090180"},   {"S.G.", "1090060", "", "S.G.(定性)", "1090190"},
    {"BLD", "1090070", "", "BLD(定性)", "1090200"}, {"KET", "1090080", "", "KET(定性)", "1090210"},
    {"NIT", "1090090", "", "NIT(定性)", "1090220"}, {"LEU", "1090100", "", "LEU(定性)", "1090230"},
    {"CRE", "1090110", "", "CRE(定性)", "1090240"}, {"ALB", "1090120", "", "ALB(定性)", "1090250"},
    {"P/C", "1090130", "", "P/C(定性)", "1090260"}, {"A/C", "1090270", "", "A/C(定性)", "1090280"},
    {"COLOR", "1090005"},
};

constexpr TextRow kQualitative[] = {{"NORMAL", "-"}, {"NEG.", "-"}};
constexpr TextRow kUroQualitative[] = {{"NORMAL", "+-"}, {"NEG.", "-"}};
const chemistry::FlagRow kMarks[] = {{"*", "", "H"}, {"!", "", "異常発色"}};

std::pair<std::string, std::string> Pair(const std::string& field, bool trimSingle)
{
    const std::vector<std::string> c = Components(field, '^');
    if (c.size() < 2)
        return {std::string(), trimSingle ? Trim(field) : std::string()};
    return {c[0], c[1]};
}

// Whether a row writes a line: a listed item with a quantitative value, or a qualitative one
// where the item has a qualitative line.
bool GivesLine(const AeRow& r)
{
    const StripItem* item = FindStrip(kItems, r.name);
    return item && (!Trim(r.quant).empty() || (item->qualCode && !Trim(r.qual).empty()));
}

} // namespace

void AE4020ItemEdit(ParseRun& run, const std::vector<AeRow>& rows)
{
    run.OpenResultFile();
    // Each specimen of a message goes over in a file of its own.
    for (const AeRow& r : rows) {
        const std::string sample = std::to_string(r.sample) + '\x1f' + r.ymd + r.hm;
        run.line.KanjyaId = r.kanjyaId;
        run.line.KensaYmd = r.ymd;
        run.line.KensaHm = r.hm;
        const StripItem* item = FindStrip(kItems, r.name);
        if (!item)
            continue;
        run.line.IjyoFlg.clear();
        run.line.Comment.clear();
        if (!Trim(r.quant).empty()) {
            run.Sample(sample);
            WriteStrip(run, item->code, item->name, r.quantUnit, QuantText(r.quant));
        }
        if (item->qualCode && !Trim(r.qual).empty()) {
            const std::string value = MapText(r.qual, r.name == "URO" ? std::span<const TextRow>(kUroQualitative)
                                                                      : std::span<const TextRow>(kQualitative));
            chemistry::FlagFromTable(run, Trim(r.flag), kMarks);
            run.Sample(sample);
            WriteStrip(run, item->qualCode, item->qualName, r.qualUnit, FullWidthSigns(value));
        }
    }
    run.HandOver();
}

void AE4020Edit(ParseRun& run)
{
    std::vector<std::string> records;
    for (const chemistry::Block& block : chemistry::JoinContinuedRecords(run, chemistry::ReadBlocks(run, 1, run.Input().blockCount, "txt")))
        records.insert(records.end(), block.lines.begin(), block.lines.end());
    AE4020Records(run, records);
}

void AE4020Records(ParseRun& run, const std::vector<std::string>& records)
{
    run.Defaults();
    // Results before any order record carry no patient: the command line's patient replaces the
    // one an order record names.
    std::vector<AeRow> rows;
    std::string kanjyaId, ymd, hm;
    SampleMarks marks;
    // A record without a field it is read by is refused (raw copy, log line, an error file of its
    // own): an order record takes its results with it, up to the next order, patient or message.
    bool orderRefused = false;
    // The date is read from a first result and the patient from an order, and both are held on:
    // a result of a later message without an order would take another sample's patient. It is
    // refused alone (raw copy, log line, an error file of its own). A result without a first result
    // of its own before it takes the date and time held, as every result after them in the
    // reception. Each message starts a sample, and so does each order after the first of its
    // message: what comes before a message's first order belongs to it.
    HeldSince held;
    RefusedRecords refusal; // its results are refused alone
    bool ordered = false;
    std::size_t messageAt = 0;  // the entry of the message's header
    for (std::size_t at = 0; at < records.size(); ++at) {
        const std::string& line = records[at];
        const CsvFields f(line, '|');
        const char type = f[0].empty() ? '\0' : f[0].back();
        if (type != 'R' && type != 'C' && type != 'M')
            orderRefused = false;
        if (orderRefused && (type == 'R' || type == 'C' || type == 'M'))
            continue;
        if ((type == 'O' && !f.Has(2)) || (type == 'R' && !f.Has(2))) {
            orderRefused = type == 'O';
            run.Refused(std::string(type == 'O' ? "オーダ" : "結果") + "レコードの項目数不正(" + std::to_string(f.Count()) +
                        "項目): " + line);
            continue;
        }
        if (type == 'H') {
            // A message whose terminator never came before the next one began is not taken: the
            // instrument began it again (a new ENQ within the reception) or broke it off. Nothing of
            // it was malformed: it is kept raw with its log line, and no error line goes over.
            if (!rows.empty()) {
                std::string cut;
                for (std::size_t i = messageAt; i < at; ++i)
                    cut += records[i] + "\r\n";
                run.Malformed(cut, "終端レコードのないメッセージのため受信データを保存しました", false);
            }
            messageAt = at;
            run.Defaults();
            rows.clear();
            held.Patient();
            ordered = false;
        } else if (type == 'O') {
            if (std::exchange(ordered, true))
                held.Patient();
            held.Ordered();
            std::string id = Components(RemoveAll(f[2], "-"), '^').front();
            if (id.empty()) {
                // An order record without a specimen names no patient: no "0" stands in.
                run.line.KanjyaId.clear();
                run.ApplyCommandLinePatient();
            } else {
                run.SetPatientIdAsCut(IsNumber(id) ? Trim(id) : id);
            }
            kanjyaId = run.line.KanjyaId;
            marks.Order();
        } else if (type == 'R') {
            const std::vector<std::string> test = Components(f[2], '^');
            if ((!test.back().empty() && !f.Has(6)) || (f[1] == "1" && !f.Has(11))) {
                run.Refused("結果レコードの項目数不正(" + std::to_string(f.Count()) + "項目): " + line);
                continue;
            }
            if (f[1] == "1") {
                const std::string when = Trim(f[11]);
                ymd = Left(when, 8);
                hm = Mid(when, 9, 4) + "00";
            }
            if (test.back().empty())
                continue;
            AeRow r;
            r.name = test.back();
            std::tie(r.qual, r.quant) = Pair(f[3], true);
            std::tie(r.qualUnit, r.quantUnit) = Pair(f[4], false);
            r.flag = f[6];
            // A result that writes no line takes nothing of another sample: it stays as it is.
            const bool givesLine = GivesLine(r);
            if (refusal.RefuseIfItWouldTake(run, 'R', held.OrderedBefore() && !run.CommandLinePatientApplies(), givesLine,
                                            "オーダレコードのない結果レコード: " + line))
                continue;
            r.kanjyaId = kanjyaId;
            r.ymd = ymd;
            r.hm = hm;
            r.sample = marks.Number();
            rows.push_back(std::move(r));
        } else if (type == 'L') {
            // A message is written once: a second terminator has nothing new to write.
            AE4020ItemEdit(run, rows);
            rows.clear();
        }
    }
    // Results the instrument sent without a terminator are written all the same.
    if (!rows.empty())
        AE4020ItemEdit(run, rows);
}

} // namespace qz::parsers::urine
