/*
 * Runs one outgoing message over a PortLink in two phases: ENQ until it is acknowledged, then the
 * prepared frames one at a time. Every send is followed by one blocking read of a single reply
 * byte, which decides whether to go on, repeat or end. The link sends and supplies the clock while
 * the ByteReader reads, so both must stand on the same port. No state outlives a call: the frame
 * number and the attempt counts are local.
 */
#include "capture/receive/AstmSender.h"

#include <algorithm>

namespace qz::receive {

using serial::WaitResult;

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kEot = 0x04, kEnq = 0x05, kAck = 0x06, kNak = 0x15, kEtb = 0x17;

enum class Reply { Ack, Nak, Enq, Eot, None, Stopped, PortLost };

// The reader takes an absolute deadline, so the wait is added to the link's current time. The
// observer gets the raw byte before it is classified, so a garbled reply shows up there although
// the caller only sees Nak.
Reply ReadReply(ByteReader& in, PortLink& link, std::int64_t waitMs, const SendObserver* observer)
{
    unsigned char b = 0;
    const WaitResult r = in.Next(b, link.NowMs() + waitMs);
    if (r == WaitResult::Stopped)
        return Reply::Stopped;
    if (r == WaitResult::PortLost)
        return Reply::PortLost;
    if (r == WaitResult::Idle)
        return Reply::None;
    if (observer && observer->received)
        observer->received(std::string(1, static_cast<char>(b)));
    switch (static_cast<char>(b)) {
    case kAck: return Reply::Ack;
    case kEnq: return Reply::Enq;
    case kEot: return Reply::Eot;
    default: return Reply::Nak;  // NAK, and any other character counts as one
    }
}

// Call only with Stopped or PortLost: any other reply would come out as PortLost.
SendOutcome Ended(Reply r)
{
    return r == Reply::Stopped ? SendOutcome::Stopped : SendOutcome::PortLost;
}

// Ends the message with EOT and reports `o` (or how the EOT failed; a peer that reads nothing
// does not take it either, and `o` stands).
SendOutcome Terminate(PortLink& link, SendOutcome o)
{
    const WaitResult r = link.Send(std::string(1, kEot));
    if (r == WaitResult::Stopped)
        return SendOutcome::Stopped;
    return r == WaitResult::Ok || r == WaitResult::Idle ? o : SendOutcome::PortLost;
}

// A send that did not go: a peer that reads nothing gives no reply; the port is still there.
SendOutcome Unsent(WaitResult w)
{
    if (w == WaitResult::Stopped)
        return SendOutcome::Stopped;
    return w == WaitResult::Idle ? SendOutcome::NoReply : SendOutcome::PortLost;
}

} // namespace

const char* ToString(SendOutcome o)
{
    switch (o) {
    case SendOutcome::Sent: return "Sent";
    case SendOutcome::Contention: return "Contention";
    case SendOutcome::Refused: return "Refused";
    case SendOutcome::NoReply: return "NoReply";
    case SendOutcome::Stopped: return "Stopped";
    case SendOutcome::PortLost: return "PortLost";
    }
    return "?";
}

std::string AstmFrame(int number, std::string_view text, bool last)
{
    std::string body;
    body.reserve(text.size() + 2);
    // Taken modulo 8, so 7 gives '7' and 8 gives '0'. The digit goes into the body because the
    // checksum covers it, while STX stays outside.
    body.push_back(static_cast<char>('0' + (number % 8)));
    body.append(text);
    body.push_back(last ? kEtx : kEtb);
    std::string frame(1, kStx);
    frame += body;
    frame += AstmChecksum(body);
    frame += "\r\n";
    return frame;
}

// With first and next at 240, a record of 500 bytes gives frames of 240, 240 and 20. An empty
// record still gives one empty frame, so out.back() is valid.
std::vector<OutFrame> SplitRecord(std::string_view record, std::size_t first, std::size_t next, bool lastEndsEtx)
{
    std::vector<OutFrame> out;
    // A size of 0 would remove nothing from the record and loop forever, so at least one byte is
    // taken.
    std::size_t size = std::max<std::size_t>(first, 1);
    do {
        const std::size_t n = std::min(size, record.size());
        out.push_back({std::string(record.substr(0, n)), false});
        record.remove_prefix(n);
        size = std::max<std::size_t>(next, 1);
    } while (!record.empty());
    out.back().last = lastEndsEtx;
    return out;
}

SendOutcome SendAstmMessage(PortLink& link, ByteReader& in, const std::vector<OutFrame>& frames,
                            const SendTimers& timers, const SendObserver* observer)
{
    // Establishment: ENQ until the analyser acknowledges it.
    for (int attempt = 1;; ++attempt) {
        const WaitResult w = link.Send(std::string(1, kEnq));
        if (w != WaitResult::Ok)
            return Unsent(w);
        if (attempt == 1 && observer && observer->enqSent)
            observer->enqSent();
        const Reply r = ReadReply(in, link, timers.replyMs, observer);
        if (r == Reply::Ack)
            break;
        if (r == Reply::Stopped || r == Reply::PortLost)
            return Ended(r);
        if (r == Reply::Enq) {
            in.Unget();  // the analyser's message comes first
            return SendOutcome::Contention;
        }
        if (r == Reply::None)
            return Terminate(link, SendOutcome::NoReply);
        // A NAK, an EOT or an unknown byte gets here. With six attempts the sixth refusal ends the
        // message without another pause.
        if (attempt >= timers.attempts)
            return Terminate(link, SendOutcome::Refused);
        if (link.Pause(timers.enqRetryMs) == WaitResult::Stopped)
            return SendOutcome::Stopped;
    }

    // Transfer: each frame until it is acknowledged.
    int number = 1;
    for (const OutFrame& f : frames) {
        // Built once outside the retry loop, so a repeat carries the same number and bytes.
        const std::string bytes = AstmFrame(number, f.text, f.last);
        for (int attempt = 1;; ++attempt) {
            const WaitResult w = link.Send(bytes);
            if (w != WaitResult::Ok)
                return Unsent(w);
            if (observer && observer->sent)
                observer->sent(number % 8, f);
            const Reply r = ReadReply(in, link, timers.replyMs, observer);
            // EOT in place of ACK asks the sender to stop soon; the frame arrived all the same.
            if (r == Reply::Ack || r == Reply::Eot)
                break;
            if (r == Reply::Stopped || r == Reply::PortLost)
                return Ended(r);
            if (r == Reply::None)
                return Terminate(link, SendOutcome::NoReply);
            // An ENQ received here counts as a refusal too; contention is recognised only during
            // establishment.
            if (attempt >= timers.attempts)
                return Terminate(link, SendOutcome::Refused);
        }
        number = (number + 1) % 8;
    }
    // An empty frame list also gets here, as ENQ followed directly by EOT, and gives Sent.
    return Terminate(link, SendOutcome::Sent);
}

} // namespace qz::receive
