// Tosoh AIA-900 and AIA-360 immunoassay analysers (1160, 1480): ASTM-style records in block files,
// fields counted from 0; a second result of a test is coded after the test before it. Each
// sample's results go over in a result file of their own.
#include "capture/parsers/AstmBlocks.h"
#include "capture/common/ProcessNames.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"
#include "capture/parsers/chemistry/AiaResults.h"

#include <map>
#include <tuple>
#include <utility>

namespace qz::parsers::chemistry {

namespace {

void ReadRange(const std::string& field, AiaRow& row)
{
    const std::size_t to = field.find("to");
    if (to == std::string::npos)
        return;
    row.low = Trim(field.substr(0, to));
    std::string rest = field.substr(to + 2);
    row.high = Trim(rest.substr(0, rest.find("to")));
}

void ReadFlag(const std::string& sent, bool markA, AiaRow& row)
{
    if (sent == "L" || sent == "LL") {
        row.flag = "L";
    } else if (sent == "H" || sent == "HH") {
        row.flag = "H";
    } else if (sent == "<" || sent == ">") {
        row.flag = sent == "<" ? "L" : "H";
        row.comment = "測定レンジ外";
    } else if (sent == "A" && markA) {
        row.flag = "A";
        row.comment = "測定異常";
    }
}

// A sample is dated by its first results (sequence "1"): every line of the sample, those read
// before them included, takes the date and time of the sample's last one; a sample without one
// takes the reception's last.
void DateByLastFirstResult(std::vector<AiaRow>& rows)
{
    std::map<int, std::pair<std::string, std::string>> ofOrder;
    std::pair<std::string, std::string> last;
    for (const AiaRow& r : rows)
        if (r.sequence == "1")
            ofOrder[r.order] = last = {r.ymd, r.hm};
    for (AiaRow& r : rows) {
        const auto own = ofOrder.find(r.order);
        std::tie(r.ymd, r.hm) = own != ofOrder.end() ? own->second : last;
    }
}

} // namespace

AiaRow ReadAiaResult(const AstmRecord& rec, bool markA)
{
    // Fields counted from 0: field k is rec.Field(k + 1).
    AiaRow row;
    row.sequence = Trim(rec.Field(2));
    row.test = Trim(RemoveAll(RemoveAll(RemoveAll(rec.Field(3), "^"), "\\"), "&"));
    row.value = Trim(rec.Field(4));
    row.unit = Trim(rec.Field(5));
    ReadRange(rec.Field(6), row);
    ReadFlag(Trim(rec.Field(7)), markA, row);
    return row;
}

void WriteAiaRows(ParseRun& run, const std::vector<AiaRow>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AiaRow& r = rows[i];
        if (r.sequence != "2") {
            run.line.KensaName = r.test;
            run.line.KensaCd = r.test + "0";
        } else if (i == 0) {
            run.line.KensaCd = r.test + "1";
            run.line.KensaName = r.test + "001";
        } else {
            run.line.KensaCd = rows[i - 1].test + "1";
            run.line.KensaName = r.test + rows[i - 1].test;
        }
        run.Sample(r.patient + '\n' + std::to_string(r.order));
        run.line.KanjyaId = r.patient;
        run.line.KensaYmd = r.ymd;
        run.line.KensaHm = r.hm;
        run.line.Tani = r.unit;
        run.line.KijyunFrom = r.low;
        run.line.KijyunTo = r.high;
        run.line.Comment = r.comment;
        std::string value = r.value;
        if (r.flag == "A") {
            run.line.IjyoFlg.clear();
            value += "(測定異常)";
        } else {
            run.line.IjyoFlg = r.flag;
        }
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
}

void AIA900Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.line.KentaiNo.clear();
    run.SetPatientId(""); // until an order record names the specimen
    run.OpenResultFile();
    // Both models' receptions lie in the AIA-900's folder.
    const std::filesystem::path folder = run.Input().folder.empty()
                                             ? std::filesystem::path(run.Ctx().baseFolder) /
                                                   capture::ProcessName(run.Ctx(), capture::Kept::BlockFolder, "c1160")
                                             : run.Input().folder;

    std::vector<AiaRow> rows;
    AstmAssembler assembler(run);
    int order = 0;
    // A record cut short is refused with what hangs on it: a header with its whole message, an
    // order record with its results.
    bool headerRefused = false, orderRefused = false;
    for (int n = 1; n <= run.Input().blockCount - 1; ++n) {
        const std::filesystem::path file = BlockFileIn(folder, n);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            continue; // a gap in the series: the other blocks are still read
        run.RawSaveFile(file, n, "txt");
        for (const std::string& line : ReadBlockLines(file, run)) {
            AstmRecord rec;
            if (!assembler.Feed(line, rec))
                continue;
            // Fields counted from 0: field k is rec.Field(k + 1).
            if (rec.type == 'H') {
                headerRefused = rec.Count() < 5;
                orderRefused = false;
                if (headerRefused) {
                    run.Refused("ヘッダーレコード不足 -- " + line);
                    continue;
                }
            }
            if (headerRefused)
                continue;
            if (rec.type == 'L' || rec.type == 'P')
                orderRefused = false;
            if (rec.type == 'H' && Left(rec.Field(5), 4) != "AIA-") {
                run.WriteErrorLine("検査機器エラー。str=" + Trim(Left(rec.Field(5), 7)));
                run.HandOver();
                return;
            }
            if (rec.type == 'O') {
                ++order;
                orderRefused = rec.Count() < 3;
                if (orderRefused) {
                    run.Refused("オーダーレコード不足 -- " + line);
                    continue;
                }
                run.SetPatientId(RemoveAll(Trim(RemoveAll(rec.Field(3), "-")), "^"));
            } else if (rec.type == 'R') {
                if (orderRefused)
                    continue;
                // A result needs its fields up to the flag, and up to the date when it is the
                // first result of its test.
                if (rec.Count() < 7 || (Trim(rec.Field(2)) == "1" && rec.Count() < 13)) {
                    run.Refused("結果レコード不足 -- " + line);
                    continue;
                }
                AiaRow row = ReadAiaResult(rec, true);
                if (row.sequence == "1") {
                    row.ymd = Trim(Left(rec.Field(13), 8));
                    row.hm = Trim(Right(rec.Field(13), 6));
                }
                row.patient = run.line.KanjyaId;
                row.order = order;
                rows.push_back(std::move(row));
            }
        }
    }

    DateByLastFirstResult(rows);
    WriteAiaRows(run, rows);
    run.HandOver();
}

} // namespace qz::parsers::chemistry
