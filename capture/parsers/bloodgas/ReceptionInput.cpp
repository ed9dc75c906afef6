#include "capture/parsers/bloodgas/ReceptionInput.h"

#include "capture/common/CaptureLog.h"
#include "capture/parsers/ValueRules.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <cstdlib>

namespace qz::parsers {

bool FeedFrameLine(AstmAssembler& assembler, const std::string& line, AstmRecord& record)
{
    const std::size_t stx = line.find('\x02');
    if (stx != std::string::npos && stx > 0)
        return assembler.Feed(line.substr(stx), record);
    if (stx == std::string::npos && line.find('|') == std::string::npos)
        return false; // a frame tail or an empty line: no record
    return assembler.Feed(line, record);
}

std::vector<AstmRecord> BlockRecords(ParseRun& run, int from, int to, std::string_view extension)
{
    std::vector<AstmRecord> records;
    AstmAssembler assembler(run);
    AstmRecord record;
    for (int n = from; n <= to; ++n) {
        const std::filesystem::path file = run.BlockFile(n);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            continue;
        if (!extension.empty())
            run.RawSaveFile(file, n, extension);
        for (const std::string& line : ReadBlockLines(file, run))
            if (FeedFrameLine(assembler, line, record))
                records.push_back(record);
    }
    return records;
}

void SaveFrame(ParseRun& run, const std::string& frame, int number)
{
    capture::DataSaveFileTxt(run.Ctx(), frame, std::atoi(run.Code().c_str()), run.Stamp(), number);
}

std::vector<AstmRecord> FrameRecords(ParseRun& run)
{
    std::vector<AstmRecord> records;
    AstmAssembler assembler(run);
    AstmRecord record;
    const auto& frames = run.Input().records;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SaveFrame(run, frames[k], static_cast<int>(k));
        if (FeedFrameLine(assembler, frames[k], record))
            records.push_back(record);
    }
    return records;
}

std::span<const chemistry::FlagRow> RangeAndCriticalFlags()
{
    static constexpr chemistry::FlagRow kFlags[] = {{"H", "H", ""},
                                                    {"L", "L", ""},
                                                    {"<", "L", "測定範囲以下"},
                                                    {">", "H", "測定範囲以上"},
                                                    {"LL", "L", "危険範囲下限値以下"},
                                                    {"HH", "H", "危険範囲上限値以上"}};
    return kFlags;
}

std::string PatientBeforeRecords(ParseRun& run)
{
    run.line.KanjyaId.clear();
    run.ApplyCommandLinePatient();
    const std::string patient = run.line.KanjyaId;
    // The log lines name the start value "0" until a patient record names one.
    if (run.line.KanjyaId.empty())
        run.line.KanjyaId = "0";
    return patient;
}

std::string PatientAsSent(ParseRun& run, const std::string& field)
{
    run.line.KanjyaId = Trim(field);
    run.ApplyCommandLinePatient();
    return run.line.KanjyaId;
}

void OrderDateTime(const AstmRecord& order, std::string& ymd, std::string& hm)
{
    if (order.Count() < 8)
        return;
    const std::string when = Trim(order.Field(8));
    ymd = qz::Left(when, 8);
    hm = qz::Right(when, 6);
}

std::optional<std::string> TestName(ParseRun& run, const AstmRecord& result)
{
    std::vector<std::string> test = Components(result.Field(3), '^');
    if (test.size() < 4) {
        // Its value names no test, and must not go over under another one: the record alone is
        // refused, the reception kept raw and an error line handed over beside the other results.
        run.Refused("検査名のない結果レコード: " + result.Field(3));
        return std::nullopt;
    }
    return test[3];
}

void RowIntoLine(ParseRun& run, const ResultRow& row)
{
    run.line.KensaName = row.name;
    run.line.Tani = row.unit;
    run.line.KensaYmd = row.ymd;
    run.line.KensaHm = row.hm;
    run.line.KanjyaId = row.patient;
    run.line.KentaiNo = row.sample.empty() ? row.sample : SampleNo6(row.sample);
    run.line.KijyunFrom.clear();
    run.line.KijyunTo.clear();
}

bool ReadLinkFile(ImportCycle& cycle, const std::filesystem::path& file, std::string& text)
{
    const std::optional<std::string> bytes = cycle.Read(file);
    if (!bytes)
        return false;
    CheckedText decoded = DecodeCp932(*bytes);
    if (!decoded.ok()) {
        cycle.Quarantine(file, "文字コード不正: " + decoded.error);
        return false;
    }
    text = std::move(decoded.text);
    return true;
}

} // namespace qz::parsers
