#include "capture/receive/LastFrameKeep.h"

#include "capture/common/ResendMemory.h"

#include <algorithm>

namespace qz::receive {

namespace {

constexpr char kStx = 0x02, kEot = 0x04, kEnq = 0x05;

// The record text of a received block: a frame without its STX, frame number, end byte and
// checksum, a line as it is; line ends around it left out. ENQ and EOT carry none.
std::string_view RecordText(std::string_view block)
{
    if (!block.empty() && block[0] == kStx) {
        block.remove_prefix(std::min<std::size_t>(2, block.size()));
        const std::size_t end = block.find_last_of(std::string_view("\x03\x17", 2));
        if (end != std::string_view::npos) block = block.substr(0, end);
    }
    while (!block.empty() && (block.back() == '\r' || block.back() == '\n')) block.remove_suffix(1);
    while (!block.empty() && (block.front() == '\r' || block.front() == '\n')) block.remove_prefix(1);
    if (block.size() == 1 && (block[0] == kEnq || block[0] == kEot)) return {};
    return block;
}

// Field n (1-based, "H" being field 1) of a record split at its field delimiter.
std::string_view Field(std::string_view record, std::size_t n, char delimiter)
{
    std::size_t at = 0;
    for (std::size_t i = 1; i < n; ++i) {
        at = record.find(delimiter, at);
        if (at == std::string_view::npos) return {};
        ++at;
    }
    const std::size_t end = record.find(delimiter, at);
    return record.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

} // namespace

Stored LastFrameKeep::Keep(const capture::CaptureContext& ctx, Held before, const std::vector<std::string>& records,
                           const std::function<Stored()>& keep)
{
    before_ = std::move(before);
    const Stored stored = KeepOnce(ctx, AstmMessageIdentity(records), keep);
    settled_ = stored != Stored::Refused;
    return stored;
}

const LastFrameKeep::Held& LastFrameKeep::Rollback()
{
    settled_ = false;
    return before_;
}

void LastFrameKeep::Rollback(const Held& back, Reception& out, BlockStore& store)
{
    out.records.resize(static_cast<std::size_t>(back.blocks) + 1);
    out.undecoded.resize(std::min(out.undecoded.size(), back.undecoded));
    out.stored = Stored::Later;
    out.unfinished = back.pending;
    out.keptRaw = false;  // what comes again after the refusal is new
    if (!back.storeFailed)
        store.ResetFailed();  // the two blocks are written again with the frame
}

bool LastFrameKeep::IsRepeat(const FrameSequence& frames, const AstmUnit& unit)
{
    return unit.kind == AstmUnit::Kind::Frame && IsRepeat(frames, unit.frameNumber, unit.valid);
}

bool LastFrameKeep::IsRepeat(const FrameSequence& frames, int frameNumber, bool valid)
{
    FrameSequence probe = frames;
    return valid && probe.Take(frameNumber) == FrameVerdict::Repeat;
}

std::string AstmMessageIdentity(const std::vector<std::string>& records)
{
    std::string protocolId;
    std::string content;
    bool header = false;
    for (const std::string& block : records) {
        const std::string_view text = RecordText(block);
        if (text.empty()) continue;
        // A frame's text may hold several records, one a line.
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find_first_of("\r\n", at);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view record = text.substr(at, end - at);
            at = end + 1;
            if (record.empty()) continue;
            content.append(record).push_back('\r');
            if (header || record.size() < 2 || record[0] != 'H') continue;
            header = true;
            // The header's control ID (field 3) and its date and time of message (field 14).
            const char delimiter = record[1];
            protocolId = std::string(Field(record, 3, delimiter)) + "^" + std::string(Field(record, 14, delimiter));
        }
    }
    if (content.empty())
        return {};  // no record: nothing that could go over twice
    return capture::MessageIdentity(protocolId == "^" ? std::string() : protocolId, content);
}

Stored KeepOnce(const capture::CaptureContext& ctx, const std::string& identity, const std::function<Stored()>& keep)
{
    if (identity.empty())
        return keep();
    capture::ResendMemory memory(capture::ResendMemoryFile(ctx));
    if (memory.Kept(identity)) {
        // The instrument did not get the answer to a message kept already and sent it again: it
        // is answered as accepted, and its results are not handed over a second time.
        LogLine(ctx, capture::kResentLine);
        return Stored::Kept;
    }
    const Stored stored = keep();
    if (stored != Stored::Kept || memory.Remember(identity))
        return stored;
    LogLine(ctx, "受信済みの記録を保存できないため受信を拒否しました(" + memory.File().filename().string() + ") -- ");
    return Stored::Refused;
}

bool AcceptMessageOnce(ReceiveCall& call, BlockStore* store)
{
    if (!call.keep)
        return AcceptMessage(call, store);
    call.out.stored = KeepOnce(call.ctx, AstmMessageIdentity(call.out.records), [&] {
        AcceptMessage(call, store);
        return call.out.stored;
    });
    return call.out.stored != Stored::Refused;
}

} // namespace qz::receive
