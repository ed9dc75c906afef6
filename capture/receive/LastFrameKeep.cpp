#include "capture/receive/LastFrameKeep.h"

#include "capture/common/ResendMemory.h"

#include <algorithm>
#include <cctype>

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
    // Line ends around it, and the NUL some receivers put behind each block, are no part of it.
    const auto around = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
    while (!block.empty() && around(block.back())) block.remove_suffix(1);
    while (!block.empty() && around(block.front())) block.remove_prefix(1);
    // Control bytes alone (an ENQ, an EOT, or a late EOT read with the next ENQ) hold no record.
    if (!CarriesText(block)) return {};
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
    std::vector<std::string> copy = records;  // `keep` reads its own: nothing of them can be left out
    return Keep(ctx, std::move(before), copy, keep);
}

Stored LastFrameKeep::Keep(const capture::CaptureContext& ctx, Held before, std::vector<std::string>& records,
                           const std::function<Stored()>& keep, BlockStore* store)
{
    before_ = std::move(before);
    const Stored stored = KeepOnce(ctx, records, keep, false, store);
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

namespace {

// Each record of `records` (a block may hold several, one a line) with the entry it stands in.
template <class F>
void ForEachRecord(const std::vector<std::string>& records, F&& each)
{
    for (std::size_t entry = 0; entry < records.size(); ++entry) {
        const std::string_view text = RecordText(records[entry]);
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find_first_of("\r\n", at);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view record = text.substr(at, end - at);
            at = end + 1;
            if (!record.empty()) each(entry, record);
        }
    }
}

// The record's type letter where it is one ("P|1||..."), else 0.
char RecordType(std::string_view record)
{
    if (record.size() < 2 || std::isalnum(static_cast<unsigned char>(record[1]))) return 0;
    return record[0];
}

// The header's control ID (field 3) and its date and time of message (field 14).
std::string HeaderId(std::string_view header)
{
    const char delimiter = header[1];
    const std::string id = std::string(Field(header, 3, delimiter)) + "^" + std::string(Field(header, 14, delimiter));
    return id == "^" ? std::string() : id;
}

} // namespace

AstmSamples FrameSamples(const std::vector<std::string>& records)
{
    AstmSamples out;
    for (std::size_t entry = 0; entry < records.size(); ++entry) {
        // The whole block: such frames carry no frame number for RecordText to pass over.
        std::string_view text = records[entry];
        const auto around = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
        while (!text.empty() && around(text.back())) text.remove_suffix(1);
        while (!text.empty() && around(text.front())) text.remove_prefix(1);
        if (!CarriesText(text)) continue;
        out.identities.push_back(capture::MessageIdentity({}, text));
        out.first.push_back(entry);
        out.last.push_back(entry + 1);
    }
    return out;
}

AstmSamples SamplesOf(const std::vector<std::string>& records, bool framesAreSamples)
{
    return framesAreSamples ? FrameSamples(records) : AstmSampleIdentities(records);
}

AstmSamples AstmSampleIdentities(const std::vector<std::string>& records)
{
    // A message without patient records has its orders as its samples; one without orders either
    // (an analyser that sends each sample as one data record, its values in it) its data records.
    bool patients = false, orders = false;
    ForEachRecord(records, [&](std::size_t, std::string_view r) {
        patients = patients || RecordType(r) == 'P';
        orders = orders || RecordType(r) == 'O';
    });
    const char opens = patients ? 'P' : orders ? 'O' : 'D';
    AstmSamples out;
    std::string headerId, header, content;
    bool headed = false;       // the message began with its header: the rest is no noise
    bool inSample = false;     // a sample is open
    bool results = false;      // it holds a result record: something to go over
    std::size_t first = 0, lastEntry = 0;  // the entries of the open sample's first and latest record
    const auto close = [&] {
        if (inSample && results) {
            out.identities.push_back(capture::MessageIdentity(headerId, header + content));
            out.first.push_back(first);
            out.last.push_back(lastEntry + 1);
        }
        inSample = results = false;
        content.clear();
    };
    bool any = false;
    ForEachRecord(records, [&](std::size_t entry, std::string_view r) {
        const char type = RecordType(r);
        if (!any) headed = type == 'H';
        any = true;
        if (!headed) return;
        if (type == 'H' || type == 'L' || type == opens) close();
        if (type == 'H') {
            headerId = HeaderId(r);
            header = std::string(r) + '\r';
        } else if (type == opens) {
            inSample = true;
            first = out.lastOpened = entry;
        }
        if (inSample && type != 'L') {
            content.append(r).push_back('\r');
            lastEntry = entry;
            results = results || type == 'R' || (type == 'D' && opens == 'D');
        }
    });
    close();
    // A frame may close one sample and open the next: its entry then belongs to both, and is
    // emptied only with both.
    return out;
}

std::string AstmMessageIdentity(const std::vector<std::string>& records)
{
    std::string protocolId;
    std::string content;
    bool header = false;
    ForEachRecord(records, [&](std::size_t, std::string_view record) {
        content.append(record).push_back('\r');
        if (!header && RecordType(record) == 'H') {
            header = true;
            protocolId = HeaderId(record);
        }
    });
    if (content.empty())
        return {};  // no record: nothing that could go over twice
    return capture::MessageIdentity(protocolId, content);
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

namespace {

// Empties the entries of the samples `out` leaves out that no sample kept touches too; the block
// files in `store` of those that `blank` names (kept by an earlier exchange) too, so that a parser
// that reads the block files reads none of them twice. A repeat within the reception keeps its
// blocks: the parser takes the reception's messages apart itself.
void LeaveOut(std::vector<std::string>& records, const AstmSamples& samples, const std::vector<bool>& out,
              const std::vector<bool>& blank, BlockStore* store)
{
    std::vector<bool> touchedByKept(records.size(), false);
    for (std::size_t i = 0; i < samples.identities.size(); ++i)
        if (!out[i])
            for (std::size_t e = samples.first[i]; e < samples.last[i]; ++e) touchedByKept[e] = true;
    for (std::size_t i = 0; i < samples.identities.size(); ++i)
        if (out[i])
            for (std::size_t e = samples.first[i]; e < samples.last[i]; ++e)
                if (!touchedByKept[e]) {
                    records[e].clear();
                    if (store && blank[i]) store->Write(static_cast<int>(e), {});
                }
}

// Keeps the samples of `records` that were not kept already by `keep` and remembers them (with
// `message`, the whole message's identity, where given).
Stored KeepSamples(const capture::CaptureContext& ctx, std::vector<std::string>& records, const std::string& message,
                   BlockStore* store, bool framesAreSamples, const std::function<Stored()>& keep)
{
    capture::ResendMemory memory(capture::ResendMemoryFile(ctx));
    if (!message.empty() && memory.Kept(message)) {
        // The instrument did not get the answer to a message kept already and sent it again: it
        // is answered as accepted, and its results are not handed over a second time.
        LogLine(ctx, capture::kResentLine);
        return Stored::Kept;
    }
    const AstmSamples samples = SamplesOf(records, framesAreSamples);
    std::vector<bool> keptAlready(samples.identities.size(), false), keptBefore(samples.identities.size(), false);
    bool any = false, all = !samples.identities.empty();
    for (std::size_t i = 0; i < samples.identities.size(); ++i) {
        // A sample the same message gave already under the same header is the instrument's own
        // repeat (a transmission begun again within the reception): it goes over once.
        const auto earlier = samples.identities.begin() + static_cast<std::ptrdiff_t>(i);
        keptBefore[i] = memory.Kept(samples.identities[i]);
        keptAlready[i] = keptBefore[i] || std::find(samples.identities.begin(), earlier, samples.identities[i]) != earlier;
        any = any || keptAlready[i];
        all = all && keptAlready[i];
    }
    Stored stored = Stored::Kept;
    if (all) {
        LogLine(ctx, capture::kResentLine);  // every sample went over when the transmission was cut
    } else {
        // A cut keeps its samples as a message of their own: none of its blocks is read twice. A
        // whole message keeps the blocks of its own repeats for its parser to take apart.
        if (any) LeaveOut(records, samples, keptAlready, message.empty() ? keptAlready : keptBefore, store);
        stored = keep();
        if (stored != Stored::Kept) return stored;
    }
    bool remembered = message.empty() || memory.Remember(message);
    for (std::size_t i = 0; i < samples.identities.size(); ++i)
        if (!keptAlready[i] && !memory.Kept(samples.identities[i]))
            remembered = memory.Remember(samples.identities[i]) && remembered;
    if (remembered) return stored;
    LogLine(ctx, "受信済みの記録を保存できないため受信を拒否しました(" + memory.File().filename().string() + ") -- ");
    return Stored::Refused;
}

} // namespace

Stored KeepOnce(const capture::CaptureContext& ctx, std::vector<std::string>& records,
                const std::function<Stored()>& keep, bool framesAreSamples, BlockStore* store)
{
    const std::string identity = AstmMessageIdentity(records);
    if (identity.empty())
        return keep();
    return KeepSamples(ctx, records, identity, store, framesAreSamples, keep);
}

bool AcceptMessageOnce(ReceiveCall& call, BlockStore* store)
{
    if (!call.keep)
        return AcceptMessage(call, store);
    call.out.stored = KeepOnce(
        call.ctx, call.out.records,
        [&] {
            AcceptMessage(call, store);
            return call.out.stored;
        },
        call.out.framesAreSamples, store);
    return call.out.stored != Stored::Refused;
}

Stored KeepAcknowledged(const capture::CaptureContext& ctx, std::vector<std::string>& records,
                        std::string_view unfinished, BlockStore* store,
                        const std::function<Stored(const std::vector<std::string>&)>& keep, bool framesAreSamples)
{
    AstmSamples samples = SamplesOf(records, framesAreSamples);
    // A record without its end (frames continued with ETB, a frame broken off) leaves its sample
    // incomplete: that sample is kept raw, never parsed.
    if (!samples.identities.empty() && CarriesText(unfinished) && samples.first.back() == samples.lastOpened) {
        samples.identities.pop_back();
        samples.first.pop_back();
        samples.last.pop_back();
    }
    if (samples.identities.empty())
        return Stored::Later;
    // The message as far as its last complete sample, header and all: the samples go over as they
    // are; what came after them stays.
    std::vector<std::string> cut(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(samples.last.back()));
    const Stored stored = KeepSamples(ctx, cut, {}, store, framesAreSamples, [&] { return keep(cut); });
    if (stored != Stored::Kept)
        return stored;
    for (std::size_t i = 0; i < samples.identities.size(); ++i)
        for (std::size_t e = samples.first[i]; e < samples.last[i]; ++e) records[e].clear();
    return stored;
}

int OpenFollowingMessage(Reception& out, BlockStore& store, int firstBlock, bool openedWithEnq)
{
    Reception next;
    next.acknowledged = out.acknowledged;
    next.framedLineFeeds = out.framedLineFeeds;
    next.framesAreSamples = out.framesAreSamples;
    store.Recreate();  // a folder that cannot be made fails the blocks, and so the message at its end
    next.folder = store.Folder();
    out = std::move(next);
    if (!openedWithEnq)
        return firstBlock - 1;
    const std::string enq(1, kEnq);
    store.Write(firstBlock, enq);
    KeepRecord(out, firstBlock, enq);
    return firstBlock;
}

Stored KeepCut(ReceiveCall& call, BlockStore* store)
{
    Reception& out = call.out;
    if (!call.keep || !out.acknowledged || out.stored != Stored::Later || out.keptRaw)
        return Stored::Later;
    return KeepAcknowledgedCut(call.ctx, out, store, call.keep);
}

Stored KeepAcknowledgedCut(const capture::CaptureContext& ctx, Reception& out, BlockStore* store,
                           const std::function<Stored(const Reception&)>& keep)
{
    const auto keepCut = [&](const std::vector<std::string>& records) {
        Reception cut = out;
        cut.records = records;
        // A message the instrument ended has its EOT for a last block, and the parsers read the
        // blocks before it: the cut message ends as the instrument's own would.
        cut.records.emplace_back(1, kEot);
        cut.blockCount = static_cast<int>(cut.records.size()) - 1;
        cut.unfinished.clear();
        cut.cutShort = true;
        return keep(cut);
    };
    return KeepAcknowledged(ctx, out.records, out.unfinished, store, keepCut, out.framesAreSamples);
}

} // namespace qz::receive
