#include "capture/parsers/AstmBlocks.h"

#include "capture/common/ProcessNames.h"
#include "capture/common/BlockFile.h"
#include "capture/parsers/ValueRules.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/TextLines.h"

namespace qz::parsers {

namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';
constexpr char kEtb = '\x17';
const std::string kNone;

} // namespace

const std::string& AstmRecord::Field(std::size_t n) const
{
    return n >= 1 && n <= fields.size() ? fields[n - 1] : kNone;
}

std::filesystem::path AstmBlockPath(const CaptureContext& ctx, int n)
{
    const std::string name = "c" + ctx.Code4();
    const std::filesystem::path folder =
        std::filesystem::path(ctx.baseFolder) / capture::ProcessName(ctx, capture::Kept::BlockFolder, name);
    return capture::BlockFilePath(folder, name, std::to_string(n), "txt");
}

std::vector<std::string> ReadBlockLines(const std::filesystem::path& file, ParseRun& run)
{
    std::string bytes;
    if (!ReadFileBytes(file, bytes))
        return {};
    return BlockLines(bytes, run);
}

std::string FramesApart(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    bool ended = false;  // a frame's ETX stands on the line so far
    for (char c : bytes) {
        if (c == '\r' || c == '\n')
            ended = false;
        else if (c == kEtx)
            ended = true;
        else if (c == kStx && ended) {
            out += "\r\n";
            ended = false;
        }
        out += c;
    }
    return out;
}

std::vector<std::string> BlockLines(std::string_view bytes, ParseRun& run)
{
    // CR LF, a lone CR (a record's end on the line) and a lone LF (a file saved on another system)
    // each end a line. Neither byte is ever the second byte of a Shift_JIS character, so the bytes
    // are split first and each line decoded on its own, every byte checked: a line holding a byte
    // that is not Shift_JIS is refused alone, never read with the byte guessed.
    // A record that hangs on a refused one (the results of a refused patient or order) is taken
    // with it, in this file or the next.
    // An LF inside a frame (between its STX and its ETX or ETB) ends nothing: ASTM records end at
    // CR, and the frame's record is read whole, the LF where it stood (WithoutLineFeedsInFrames).
    std::vector<std::string> lines;
    ForEachFramedLine(FramesApart(WithoutLineFeedsInFrames(bytes)), [&](std::string_view line) {
        if (std::optional<std::string> text = run.CheckedLine(line))
            lines.push_back(std::move(*text));
    });
    return lines;
}

std::vector<std::string> BlockLinesUnchecked(const std::filesystem::path& file)
{
    std::string bytes;
    if (!ReadFileBytes(file, bytes))
        return {};
    return TextLines(FromCp932(bytes));
}

AstmAssembler::~AstmAssembler()
{
    try {
        DropPending();
    } catch (...) {
        // Telling of a cut record must not end the program.
    }
}

void AstmAssembler::DropPending()
{
    if (!waiting_)
        return;
    waiting_ = false;
    ++cut_;
    lastCut_ = pending_;
    if (run_)
        run_->Unfinished(pending_);
    pending_.clear();
}

bool AstmAssembler::Feed(const std::string& line, AstmRecord& record)
{
    std::string text = line;
    // Only the next frame continues a record cut at ETB; anything else (an EOT, a record without
    // frame) means its continuation never came.
    if (waiting_ && !text.empty() && text.find(kStx) == std::string::npos && text[0] != kEtx)
        DropPending();
    // A line of the reception dropped since (a refused continuation, or what hangs on it): the
    // record's own continuation never came.
    if (waiting_ && run_ && run_->LinesDropped() != droppedAt_)
        DropPending();
    if (!text.empty() && text[0] == kStx) {
        text.erase(0, 1);
        if (!text.empty() && text[0] >= '0' && text[0] <= '7')
            text.erase(0, 1);
    } else if (!text.empty() && text[0] == kEtx) {
        return false; // frame tail: ETX and checksum
    }
    std::size_t etb = text.find(kEtb);
    if (etb != std::string::npos) {
        pending_ += text.substr(0, etb);
        waiting_ = true;
        if (run_)
            droppedAt_ = run_->LinesDropped();
        return false;
    }
    std::size_t etx = text.find(kEtx);
    if (etx != std::string::npos) {
        text.erase(etx);
        if (!text.empty() && text.back() == '\r')
            text.pop_back(); // the record's own end, before ETX in a whole frame
    }
    text = pending_ + text;
    pending_.clear();
    waiting_ = false;
    record.fields = Split(text, '|');
    const std::string& first = record.fields.front();
    record.type = first.empty() ? '\0' : first.back();
    return true;
}

std::string RecordText(const AstmRecord& record)
{
    std::string text;
    for (std::size_t i = 0; i < record.fields.size(); ++i)
        text += (i ? "|" : "") + record.fields[i];
    return text;
}

namespace {
int Level(std::string_view type) { return capture::RecordLevel(std::string(type) + "|"); }
} // namespace

void RefusedRecords::Refuse(ParseRun& run, const AstmRecord& record, const std::string& why)
{
    Refuse(run, record.type, why + ": " + RecordText(record));
}

bool RefusedRecords::Takes(const AstmRecord& record) { return Takes(record.type); }

void RefusedRecords::Refuse(ParseRun& run, std::string_view type, const std::string& reason)
{
    run.Refused(reason);
    held_ = Level(type);
}

bool RefusedRecords::Takes(std::string_view type)
{
    const int level = Level(type);
    if (held_ >= 0 && level != capture::kHangs && level != capture::kNoRecord && level <= held_)
        held_ = -1;
    return held_ >= 0;
}

std::vector<std::string> Components(const std::string& field, char separator)
{
    return Split(field, separator);
}

} // namespace qz::parsers
