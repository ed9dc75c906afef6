#include "capture/parsers/bloodgas/AstmInput.h"

#include "capture/common/CaptureLog.h"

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
    AstmAssembler assembler;
    AstmRecord record;
    for (int n = from; n <= to; ++n) {
        const std::filesystem::path file = run.BlockFile(n);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            continue;
        if (!extension.empty())
            run.RawSaveFile(file, n, extension);
        for (const std::string& line : ReadBlockLines(file))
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
    AstmAssembler assembler;
    AstmRecord record;
    const auto& frames = run.Input().records;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SaveFrame(run, frames[k], static_cast<int>(k));
        if (FeedFrameLine(assembler, frames[k], record))
            records.push_back(record);
    }
    return records;
}

} // namespace qz::parsers
