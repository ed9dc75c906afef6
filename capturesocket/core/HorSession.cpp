#include "capturesocket/core/HorSession.h"

#include <charconv>
#include <cstdio>

#include "capture/common/CaptureLog.h"

namespace qz::socketcap {

namespace {

const std::string kSrc = "CSocket";

// Characters 2 to 9 as a number, when they are one.
bool SequenceOf(const std::string& message, std::int32_t& out) {
    if (message.size() < 9) return false;
    std::string_view digits(message.data() + 1, 8);
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    if (digits.empty()) return false;
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    out = v;
    return true;
}

// The answer's time element as this analyser reads it: "YYYY/MM/DD HH:MM:SS".
std::string Settm(const capture::LocalTime& t) {
    char settm[32];
    std::snprintf(settm, sizeof settm, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return settm;
}

} // namespace

void LinkStatus(const capture::CaptureContext& ctx, std::string_view message) {
    capture::CaptureContext c = ctx;
    c.curKanjyaId = ctx.patientId;
    c.curEntryKey = ctx.entryKey;
    capture::LogMessage(c, message, capture::PaneSpacing::Wide);
}

HorSession::HorSession(capture::CaptureContext& ctx, const ComLog& log, GlucoseExchange& exchange,
                       SessionHooks hooks, std::size_t frameLimit)
    : ctx_(ctx), log_(log), exchange_(exchange), hooks_(std::move(hooks)), framer_(frameLimit) {}

HorSession::~HorSession() {
    *alive_ = false;
    // The link ends under a message not finished yet (a stop, a newer connection of the peer): its
    // bytes are kept, not lost with the session.
    const std::string rest = framer_.Pending();
    if (rest.find_first_not_of(" \t\r\n") != std::string::npos)
        KeepStray(rest, ".msckControl_Close", std::to_string(rest.size()) + " bytes of an unfinished message kept at the link's end");
}

void HorSession::OnStream(std::string_view bytes) {
    std::size_t stray = 0;
    std::string strayBytes;
    for (const std::string& message : framer_.Feed(bytes)) {
        if (hor01::HasRootStart(message)) {
            // Text in front of the document's first tag belongs to no message: kept, logged once. A
            // UTF-16 document begins where the framer found its start.
            const std::size_t first = hor01::FormOf(message) == hor01::Form::Bytes ? message.find('<') : 0;
            if (message.find_first_not_of(" \t\r\n") < first) {
                KeepStray(std::string_view(message).substr(0, first), ".msckControl_DataArrival",
                          std::to_string(first) + " bytes in front of a message kept raw");
            }
            OnMessage(message.substr(first));
            continue;
        }
        // A closing tag without its document is no message: not answered, kept, logged once.
        if (strayBytes.size() < hor01::Framer::kDefaultLimit) strayBytes += message;
        ++stray;
    }
    if (stray) {
        KeepStray(strayBytes, ".msckControl_DataArrival",
                  std::to_string(stray) + " closing tags without their document dropped");
    }
    if (framer_.Overflowed()) {
        KeepStray(framer_.Pending(), ".msckControl_DataArrival",
                  std::to_string(framer_.Pending().size()) + " bytes without a message end: connection closed");
        framer_.Reset();
        if (hooks_.close) hooks_.close();
    }
}

void HorSession::KeepStray(std::string_view bytes, const std::string& where, const std::string& line) {
    // Through the bounded keeper every capture program shares: a peer that sends garbage gets one
    // copy a second and one line a minute, not one of each a piece.
    capture::KeepUntaken(ctx_, bytes, {}, [&](const std::filesystem::path&) {
        log_.Write(LogMode::Error, kSrc + where, line);
    });
}

void HorSession::OnDatagram(std::string_view bytes) {
    if (bytes.size() > hor01::Framer::kDefaultLimit) return;  // a UDP datagram is never that long
    OnMessage(std::string(bytes));
}

void HorSession::OnMessage(const std::string& message) {
    LinkStatus(ctx_, "データ受信 -- ");
    log_.Write(LogMode::Info, kSrc + ".msckControl_DataArrival",
               message + " prev sequence-->(" + std::to_string(sequence_) + ")");
    SequenceOf(message, sequence_);
    ended_ = false;
    if (!exchange_.Enabled()) return;
    // A message of no kind the exchange knows (a hello, a kind of its own) is acknowledged as every
    // message is; the record above keeps its bytes as they came.
    pending_.push_back(exchange_.Take(message));
    std::weak_ptr<bool> alive = alive_;
    if (hooks_.later)
        hooks_.later(kAnswerPauseMs, [this, alive] {
            if (auto a = alive.lock(); a && *a) AnswerNext();
        });
}

void HorSession::AnswerNext() {
    if (pending_.empty()) return;
    const hor01::Kind kind = pending_.front();
    pending_.pop_front();
    ended_ = kind == hor01::Kind::End;
    Answer(kind);
    if (hooks_.answered) hooks_.answered(kind);
}

void HorSession::AnswerAllNow() {
    while (!pending_.empty()) AnswerNext();
}

void HorSession::Answer(hor01::Kind kind) {
    if (kind == hor01::Kind::Obs) {
        // A result is kept durably before it is acknowledged; one that cannot be kept is refused.
        Send(exchange_.Secure() ? 'A' : 'N');
        return;
    }
    if (kind != hor01::Kind::End) {
        Send('A');
        return;
    }
    if (hooks_.linkUp && !hooks_.linkUp()) {
        // No answer can go: the results wait for the next closing message.
        log_.Write(LogMode::Error, kSrc + ".Send", "the answer could not be sent: the link is closed");
        return;
    }
    // The closing message is acknowledged only once its results are stored: results that could
    // not be kept are refused, so the analyser sends them again.
    if (exchange_.RunParse()) {
        // Settled only once the closing answer went: unsent, the analyser sends again, a resend.
        if (Send('A'))
            exchange_.Settle();
        else
            log_.Write(LogMode::Error, kSrc + ".Send", "the results were stored; their answer was not sent");
    } else {
        Send('N');
    }
}

bool HorSession::Send(char kind) {
    std::string text;
    if (kind == 'A') {
        text = hor01::AckFrame(Settm(ctx_.Now()));
        LinkStatus(ctx_, "データ送信(ACK) -- ");
    } else if (kind == 'N') {
        text = hor01::RefusalFrame(Settm(ctx_.Now()));
        LinkStatus(ctx_, "データ送信(NAK) -- ");
    }
    log_.Write(LogMode::Step, kSrc + ".Send", "start SendData");
    if (!hooks_.send || !hooks_.send(text)) {
        log_.Write(LogMode::Error, kSrc + ".Send", "the answer could not be sent: the link is closed");
        return false;
    }
    log_.Write(LogMode::Info, kSrc + ".Send", text);
    sendCounter_ = sendCounter_ >= kSendCounterMax ? 0 : sendCounter_ + 1;
    // The bytes are handed to the system in one go: their send is complete here. An empty text
    // puts nothing on the wire and completes nothing.
    if (!text.empty()) log_.Write(LogMode::Step, kSrc + ".msckControl_SendComplete", "event SendComplete");
    return true;
}

void HorSession::OnConnectionRequest() {
    LinkStatus(ctx_, "Socket接続要求 -- ");
    log_.Write(LogMode::Info, kSrc + ".msckControl_ConnectionRequest", "event ConnectionRequest");
}

void HorSession::OnConnected() { log_.Write(LogMode::Info, kSrc + ".msckControl_Connect", "event Connect"); }

void HorSession::OnPeerClosed() {
    LinkStatus(ctx_, "切断要求 -- ");
    log_.Write(LogMode::Info, kSrc + ".msckControl_Close", "event Close");
    const std::string rest = framer_.Pending();
    if (!rest.empty()) {
        // An unfinished message is no message; its bytes are kept, not lost.
        KeepStray(rest, ".msckControl_Close", std::to_string(rest.size()) + " bytes of an unfinished message dropped");
        framer_.Reset();
    }
}

} // namespace qz::socketcap
