#include "capture/receive/LastFrameKeep.h"

#include "capture/common/KeepStep.h"
#include "capture/common/ResendMemory.h"

#include "base/foundation/Sha256.h"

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
                           const std::function<Stored()>& keep, BlockStore* store, capture::CutLines* cut)
{
    before_ = std::move(before);
    const Stored stored = KeepOnce(ctx, records, keep, Ending::Open, store, &identities_, false, cut);
    settled_ = stored != Stored::Refused;
    answeredMs_.reset();
    return stored;
}

void LastFrameKeep::Ended(const capture::CaptureContext& ctx, std::int64_t nowMs)
{
    // The EOT within the sender's wait for the last frame's answer: it had that answer.
    if (settled_ && answeredMs_ && nowMs - *answeredMs_ < kSenderAnswerWaitMs) capture::SettleKept(ctx, identities_);
    identities_.clear();
    answeredMs_.reset();
}

void LastFrameKeep::Followed(const capture::CaptureContext& ctx)
{
    if (settled_) capture::SettleKept(ctx, identities_);
    identities_.clear();
    answeredMs_.reset();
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
    store.TakeBack(back.blocks, back.pending);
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

AstmSamples FrameSamples(const std::vector<std::string>& records, bool chained)
{
    AstmSamples out;
    // Chained, a frame's identity is its text chained to the identity of the frame before it: the
    // transmission sent again from its start repeats each frame at its place, while two equal
    // frames of one transmission (two strips without a time, all negative) stay two samples.
    std::string before;
    for (std::size_t entry = 0; entry < records.size(); ++entry) {
        // The whole block: such frames carry no frame number for RecordText to pass over.
        std::string_view text = records[entry];
        const auto around = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
        while (!text.empty() && around(text.back())) text.remove_suffix(1);
        while (!text.empty() && around(text.front())) text.remove_prefix(1);
        if (!CarriesText(text)) continue;
        if (chained)
            before = capture::MessageIdentity({}, before + '\x1e' + std::string(text));
        out.identities.push_back(chained ? before : capture::MessageIdentity({}, text));
        out.first.push_back(entry);
        out.last.push_back(entry + 1);
    }
    return out;
}

SampleKind SampleKindOf(const Reception& r)
{
    return !r.framesAreSamples ? SampleKind::Astm : r.resendMarked ? SampleKind::Frames : SampleKind::Blocks;
}

AstmSamples SamplesOf(const std::vector<std::string>& records, SampleKind kind)
{
    return kind == SampleKind::Astm ? AstmSampleIdentities(records) : FrameSamples(records, kind == SampleKind::Frames);
}

namespace {

// What the message held up to the end of each entry, for a cut there to be known by: a chain of
// its record texts (entries without one, an ENQ or an EOT, add nothing), empty before the first.
// The resend of a cut transmission begins with the same frames, and so with the same chain.
std::vector<std::string> Beginnings(const std::vector<std::string>& records)
{
    std::vector<std::string> out(records.size());
    std::string chain;
    for (std::size_t e = 0; e < records.size(); ++e) {
        const std::string_view text = RecordText(records[e]);
        if (!text.empty()) {
            chain.push_back('\n');
            chain.append(text);
            chain = qz::Sha256Hex(chain);
        }
        if (!chain.empty()) out[e] = "cut#" + chain;
    }
    return out;
}

} // namespace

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

std::string AstmMessagePatient(const std::vector<std::string>& records)
{
    // The first patient record's patient IDs (practice, laboratory, third), else the first order's
    // specimen ID: the first of them given, without its components.
    std::string found;
    const auto first = [](std::string_view record, std::initializer_list<std::size_t> fields) {
        for (const std::size_t n : fields) {
            std::string_view v = Field(record, n, record[1]);
            v = v.substr(0, v.find('^'));
            while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
            while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
            if (!v.empty()) return std::string(v);
        }
        return std::string();
    };
    bool patientSeen = false;
    ForEachRecord(records, [&](std::size_t, std::string_view r) {
        if (!found.empty()) return;
        const char type = RecordType(r);
        if (type == 'P' && !patientSeen) {
            patientSeen = true;
            found = first(r, {3, 4, 5});
        } else if (type == 'O') {
            found = first(r, {3});
        }
    });
    return found;
}

namespace {

// What the memory makes of a message just kept (`message` its identity, `all` what it stands for).
// The sender had every answer in time: nothing of it is a resend any more. Otherwise the message
// and its samples are remembered, the answer being the kept one whether or not the memory could
// be written.
void Remember(const capture::CaptureContext& ctx, const std::vector<std::string>& all, Ending ending,
              std::string_view message, std::string_view patient)
{
    switch (ending) {
    case Ending::Open: capture::RememberKept(ctx, all, patient); break;
    case Ending::Normal: capture::SettleKept(ctx, all); break;
    case Ending::AnsweredEnd: capture::SettleNotingKeptBoth(ctx, all, message, patient); break;
    }
}

} // namespace

Stored KeepOnce(const capture::CaptureContext& ctx, const std::string& identity, const std::function<Stored()>& keep,
                Ending ending, std::string_view patient)
{
    if (identity.empty())
        return keep();
    // The instrument may not have got the answer to a message kept already and sent it again: it
    // is answered as accepted, and its results are not handed over a second time.
    if (capture::KnownResend(ctx, identity)) {
        if (ending != Ending::Open) capture::SettleKept(ctx, {identity});
        return Stored::Kept;
    }
    const Stored stored = keep();
    if (stored == Stored::Kept) Remember(ctx, {identity}, ending, identity, patient);
    return stored;
}

namespace {

// Empties the entries of the samples `which` leaves out that no sample kept touches too.
void LeaveOut(std::vector<std::string>& records, const AstmSamples& samples, const std::vector<bool>& out,
              BlockStore* store)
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
                    if (store) store->Write(static_cast<int>(e), {});  // the parser reads no block twice
                }
}

// Keeps the samples of `records` that were not kept already by `keep` and remembers them (with
// `message`, the whole message's identity, where given) in one write; `identities` gets what the
// message stands for in the memory (for its settling at a normal end). A sample kept already is
// one its sender may not have had the answer for (a cut, a late EOT): the rest goes over.
// `cut` (where the caller's parse reads the message whole and withholds lines, ParseInput::cutLines)
// gets the cut this message is the resend of, whose samples then stay in the records for the parse
// to read them with the rest, and, where `isCut`, the identity the lines of this cut go under.
Stored KeepSamples(const capture::CaptureContext& ctx, std::vector<std::string>& records, const std::string& message,
                   BlockStore* store, const std::function<Stored()>& keep, Ending ending,
                   std::vector<std::string>* identities, SampleKind kind, capture::CutLines* cut = nullptr,
                   bool isCut = false)
{
    const AstmSamples samples = SamplesOf(records, kind);
    std::vector<std::string> all;
    if (!message.empty()) all.push_back(message);
    all.insert(all.end(), samples.identities.begin(), samples.identities.end());
    if (identities) *identities = all;
    const std::string patient = AstmMessagePatient(records);
    const capture::CaptureContext named = capture::NamingPatient(ctx, patient);
    if (!message.empty() && capture::KnownResend(ctx, message)) {
        if (ending != Ending::Open) capture::SettleKept(ctx, all);
        return Stored::Kept;
    }
    capture::ResendMemory& memory = capture::SlotMemory(ctx);
    // The entries up to `resentTo` went over with a cut of this message: the parse withholds their
    // lines, reading them with the rest.
    std::size_t resentTo = 0;
    if (cut) *cut = {};
    // Blocks of an exchange that marks no resend are never withheld: the same again may be another
    // measurement, kept both and said.
    if (cut && kind != SampleKind::Blocks) {
        const std::vector<std::string> beginnings = Beginnings(records);
        for (std::size_t e = beginnings.size(); e-- > 0;)
            if (memory.Kept(beginnings[e])) {
                cut->resentOf = beginnings[e];
                resentTo = e + 1;
                break;
            }
        for (std::size_t e = beginnings.size(); isCut && e-- > 0;)
            if (!beginnings[e].empty()) {
                cut->remembers = beginnings[e];
                break;
            }
        for (const std::string* id : {&cut->resentOf, &cut->remembers})
            if (!id->empty()) all.push_back(*id);
        if (identities) *identities = all;
    }
    std::vector<bool> keptAlready(samples.identities.size(), false), inMemory(samples.identities.size(), false);
    bool any = false, all_ = !samples.identities.empty(), keptBoth = false;
    for (std::size_t i = 0; i < samples.identities.size(); ++i) {
        // A sample the same message gave already under the same header is the instrument's own
        // repeat (a transmission begun again within the reception): it goes over once. Blocks of
        // their own text carry no header: two equal ones are two samples.
        const auto earlier = samples.identities.begin() + static_cast<std::ptrdiff_t>(i);
        const bool repeat = kind == SampleKind::Astm &&
                            std::find(samples.identities.begin(), earlier, samples.identities[i]) != earlier;
        bool known = memory.Kept(samples.identities[i]);
        // Blocks of an exchange that marks no resend: the same again may be another measurement.
        if (kind == SampleKind::Blocks) {
            keptBoth = keptBoth || known;
            known = false;
        }
        all_ = all_ && (known || repeat);
        // A sample that the cut of this message handed over stays for the parse, which withholds its
        // lines as it reads the message whole.
        inMemory[i] = known && samples.last[i] > resentTo;
        keptAlready[i] = inMemory[i] || repeat;
        any = any || keptAlready[i];
    }
    Stored stored = Stored::Kept;
    if (keptBoth) LogLine(named, capture::kKeptBothLine);
    if (all_) {
        LogLine(named, capture::kResentLine);  // every sample went over when the transmission was cut
    } else if (any) {
        // What went over before leaves the block files too; a repeat within the reception only its
        // records, since a parser that reads the blocks may take the first copy for no message (one
        // begun again before its end is kept raw).
        LeaveOut(records, samples, inMemory, store);
        LeaveOut(records, samples, keptAlready, nullptr);
    }
    if (!all_) {
        stored = keep();
        if (stored != Stored::Kept) return stored;
    }
    Remember(ctx, all, ending, message, patient);
    return stored;
}

} // namespace

Stored KeepOnce(const capture::CaptureContext& ctx, std::vector<std::string>& records,
                const std::function<Stored()>& keep, Ending ending, BlockStore* store,
                std::vector<std::string>* identities, bool framesAreSamples, capture::CutLines* cut)
{
    const std::string identity = AstmMessageIdentity(records);
    if (identities) identities->clear();
    if (cut) *cut = {};
    if (identity.empty())
        return keep();
    return KeepSamples(ctx, records, identity, store, keep, ending, identities,
                       framesAreSamples ? SampleKind::Frames : SampleKind::Astm, cut);
}

bool AcceptMessageOnce(ReceiveCall& call, BlockStore* store, Ending ending)
{
    if (!call.keep)
        return AcceptMessage(call, store);
    call.out.stored = KeepOnce(call.ctx, call.out.records, [&] {
        AcceptMessage(call, store);
        return call.out.stored;
    }, ending, store, nullptr, call.out.framesAreSamples, &call.out.cutLines);
    return call.out.stored != Stored::Refused;
}

Stored KeepAcknowledged(const capture::CaptureContext& ctx, std::vector<std::string>& records,
                        std::string_view unfinished, BlockStore* store,
                        const std::function<Stored(const std::vector<std::string>&)>& keep, SampleKind kind,
                        capture::CutLines* cut)
{
    AstmSamples samples = SamplesOf(records, kind);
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
    std::vector<std::string> part(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(samples.last.back()));
    const Stored stored =
        KeepSamples(ctx, part, {}, store, [&] { return keep(part); }, Ending::Open, nullptr, kind, cut, true);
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
    next.resendMarked = out.resendMarked;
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
    capture::CutLines lines;
    const auto keepCut = [&](const std::vector<std::string>& records) {
        Reception cut = out;
        cut.records = records;
        cut.cutLines = lines;
        // A message the instrument ended has its EOT for a last block, and the parsers read the
        // blocks before it: the cut message ends as the instrument's own would.
        cut.records.emplace_back(1, kEot);
        cut.blockCount = static_cast<int>(cut.records.size()) - 1;
        cut.unfinished.clear();
        cut.cutShort = true;
        return keep(cut);
    };
    return KeepAcknowledged(ctx, out.records, out.unfinished, store, keepCut, SampleKindOf(out), &lines);
}

} // namespace qz::receive
