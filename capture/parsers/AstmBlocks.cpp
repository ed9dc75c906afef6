#include "capture/parsers/AstmBlocks.h"

#include "capture/common/BlockFile.h"
#include "capture/parsers/ValueRules.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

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
    std::string name = "c" + ctx.Code4();
    return capture::BlockFilePath(std::filesystem::path(ctx.baseFolder) / name, name, std::to_string(n), "txt");
}

std::vector<std::string> ReadBlockLines(const std::filesystem::path& file)
{
    std::string bytes;
    if (!ReadFileBytes(file, bytes))
        return {};
    return BlockLines(bytes);
}

std::vector<std::string> BlockLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::string text = FromCp932(bytes);
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR LF, a lone CR (a record's end on the line) and a lone LF (a file saved on another
        // system) each end a line.
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(current);
            current.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += text[i];
        }
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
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

std::vector<std::string> Components(const std::string& field, char separator)
{
    return Split(field, separator);
}

} // namespace qz::parsers
