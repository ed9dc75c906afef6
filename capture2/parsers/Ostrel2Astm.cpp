#include "capture2/parsers/Ostrel2Astm.h"

#include "capture2/parsers/Capture2Parsers.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

namespace qz::capture2 {

using qz::parsers::AstmAssembler;
using qz::parsers::AstmRecord;
using qz::parsers::ParseRun;

std::vector<AstmRecord> AstmRecordsOf(const std::string& text)
{
    std::vector<AstmRecord> records;
    AstmAssembler assembler;
    AstmRecord rec;
    std::string line;
    auto feed = [&] {
        if (!line.empty() && assembler.Feed(line, rec))
            records.push_back(rec);
        line.clear();
    };
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            feed();
        } else {
            if (c == '\x02')
                feed();
            line += c;
        }
    }
    feed();
    return records;
}

std::vector<AstmRecord> ReadTransmission(ParseRun& run)
{
    std::string joined;
    for (int n = 1; n < run.Input().blockCount; ++n) {
        const std::filesystem::path file = Ostrel2BlockFile(run, n);
        std::string bytes;
        if (!qz::ReadFileBytes(file, bytes))
            continue;
        run.RawSaveFile(file, n, "txt");
        // The writer's own line end goes: the pieces join as they were received.
        if (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0)
            bytes.resize(bytes.size() - 2);
        joined += bytes;
    }
    return AstmRecordsOf(qz::FromCp932(joined));
}

std::string Component(const std::string& field, std::size_t n)
{
    const std::vector<std::string> parts = qz::Split(field, '^');
    return n < parts.size() ? parts[n] : std::string();
}

std::string RecordText(const AstmRecord& record)
{
    std::string out;
    for (std::size_t i = 0; i < record.fields.size(); ++i)
        out += (i ? "|" : "") + record.fields[i];
    return out;
}

} // namespace qz::capture2
