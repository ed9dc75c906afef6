#include "capture2/parsers/Ostrel2Astm.h"

#include "capture/parsers/AstmBlocks.h"
#include "capture2/parsers/Capture2Parsers.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

namespace qz::capture2 {

using qz::parsers::AstmAssembler;
using qz::parsers::AstmRecord;
using qz::parsers::ParseRun;

namespace {

// Calls `take` with each physical line of a transmission: a line ends at CR or LF, and STX starts
// a frame wherever it stands (neither is ever the second byte of a Shift_JIS character). An LF
// inside a frame ends nothing: ASTM records end at CR, and the record is read whole, the LF where
// it stood (qz::parsers::WithoutLineFeedsInFrames).
template <class Take>
void ForEachLine(const std::string& bytes, Take take)
{
    const std::string text = qz::parsers::WithoutLineFeedsInFrames(bytes);
    std::string line;
    bool inFrame = false;
    auto end = [&] {
        if (!line.empty())
            take(line);
        line.clear();
    };
    for (char c : text) {
        if (c == '\x03' || c == '\x17')
            inFrame = false;
        if (c == '\r' || (c == '\n' && !inFrame)) {
            end();
        } else {
            if (c == '\x02') {
                end();
                inFrame = true;
            }
            line += c;
        }
    }
    end();
}

} // namespace

std::vector<AstmRecord> AstmRecordsOf(const std::string& text)
{
    std::vector<AstmRecord> records;
    AstmAssembler assembler;
    AstmRecord rec;
    ForEachLine(text, [&](const std::string& line) {
        if (assembler.Feed(line, rec))
            records.push_back(rec);
    });
    return records;
}

bool CutResult(const AstmRecord& rec) { return rec.type == 'R' && rec.Count() <= 5; }

std::vector<AstmRecord> ReadTransmission(ParseRun& run, bool stopAtGap, RawCopies copies)
{
    std::string joined;
    // A cut result record and the text of the blocks that hold it, until a block completes it.
    std::string heldRecord, heldBlocks;
    for (int n = 1; n < run.Input().blockCount; ++n) {
        const std::filesystem::path file = Ostrel2BlockFile(run, n);
        std::string bytes;
        if (!qz::ReadFileBytes(file, bytes)) {
            if (stopAtGap)
                break;
            continue;
        }
        if (copies == RawCopies::Blocks)
            run.RawSaveFile(file, n, "txt");
        // The writer's own line end goes: the pieces join as they were received.
        if (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0)
            bytes.resize(bytes.size() - 2);
        joined += bytes;
        if (copies == RawCopies::Records) {
            // The block's lines joined make its record text, a cut result's with the block before.
            heldBlocks += qz::ReplaceAll(qz::ReplaceAll(bytes, "\r", ""), "\n", "");
            const std::vector<AstmRecord> own = AstmRecordsOf(bytes);
            const std::string record = heldRecord + (own.empty() ? std::string() : qz::parsers::RecordText(own.front()));
            const std::vector<AstmRecord> whole = AstmRecordsOf(record);
            if (!own.empty() && !whole.empty() && CutResult(whole.front())) {
                heldRecord = record;
                continue;
            }
            // The text is saved as it came; one that is not Shift_JIS text is copied as its block.
            if (const std::optional<std::string> text = qz::FromCp932Strict(heldBlocks))
                run.RawSaveWithRunStamp(*text, n);
            else
                run.RawSaveFile(file, n, "txt");
            heldRecord.clear();
            heldBlocks.clear();
        }
    }
    std::vector<AstmRecord> records;
    // A record whose continuation never came is kept raw with a log line by the run.
    AstmAssembler assembler(run);
    AstmRecord rec;
    ForEachLine(joined, [&](const std::string& line) {
        // Each line is decoded on its own, every byte checked: a frame holding a byte that is not
        // Shift_JIS is refused, never read with the byte guessed, and the records that hang on it
        // (the results of a refused patient or order) go with it.
        const std::optional<std::string> text = run.CheckedLine(line);
        if (text && assembler.Feed(*text, rec))
            records.push_back(rec);
    });
    return records;
}

std::string Component(const std::string& field, std::size_t n)
{
    const std::vector<std::string> parts = qz::Split(field, '^');
    return n < parts.size() ? parts[n] : std::string();
}

} // namespace qz::capture2
