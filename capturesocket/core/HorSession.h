#pragma once
// One link's engine: fed with the bytes of a connection (or the datagrams of a UDP peer), it cuts
// them into messages, writes the status lines and communication-log records, keeps result messages
// in the program's exchange and answers each message after a pause. Plain C++; the end point gives
// it a way to send, to close and to run something later.
//
// Usage (by an end point):
//   HorSession s(ctx, comLog, exchange, {send, close, later});
//   s.OnStream(bytes);      // TCP: framed by the documents' closing tags
//   s.OnDatagram(bytes);    // UDP: one datagram is one message
//   // `later(500, fn)` must run fn once after 500 ms on the same thread; answers then leave in the
//   // order the messages came.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "capture/common/CaptureContext.h"
#include "capturesocket/core/ComLog.h"
#include "capturesocket/core/GlucoseExchange.h"
#include "base/hor01/Hor01.h"

namespace qz::socketcap {

struct SessionHooks {
    // Writes bytes to the peer; false when they could not go (the link is gone).
    std::function<bool(const std::string&)> send;
    // Drops the link (a peer whose bytes never frame).
    std::function<void()> close;
    // Runs `fn` once after `ms` milliseconds, from the event loop.
    std::function<void(int ms, std::function<void()> fn)> later;
    // Told after each answer has gone (or failed), with the kind of message it answered; may be
    // empty.
    std::function<void(hor01::Kind)> answered;
    // Whether the link can still take an answer; empty: it can.
    std::function<bool()> linkUp;
};

// The status lines of the link's events: the message + the command line's patient ID and entry key.
void LinkStatus(const capture::CaptureContext& ctx, std::string_view message);

class HorSession {
public:
    static constexpr int kAnswerPauseMs = 500;
    static constexpr std::int32_t kSendCounterMax = 99999999;

    HorSession(capture::CaptureContext& ctx, const ComLog& log, GlucoseExchange& exchange, SessionHooks hooks,
               std::size_t frameLimit = hor01::Framer::kDefaultLimit);
    ~HorSession();
    HorSession(const HorSession&) = delete;
    HorSession& operator=(const HorSession&) = delete;

    void OnStream(std::string_view bytes);
    void OnDatagram(std::string_view bytes);
    // Link events: status lines and log records.
    void OnConnectionRequest();
    void OnConnected();
    void OnPeerClosed();
    // "A": the acknowledgement (status lines, frame); "N": the refusal; any other kind sends an
    // empty text. Records the send; false when it could not go out.
    bool Send(char kind);

    std::int32_t SendCounter() const { return sendCounter_; }
    std::int32_t Sequence() const { return sequence_; }
    std::size_t PendingAnswers() const { return pending_.size(); }
    // The link is about to close: every message waiting for its answer is answered now, without
    // the pause, so a closing message still hands its results over.
    void AnswerAllNow();
    // The last message answered closed its transmission, and none has come since.
    bool TransmissionEnded() const { return ended_ && pending_.empty(); }

private:
    void OnMessage(const std::string& message);
    // Bytes of no message: kept raw, and `line` written to the link log under `where`.
    void KeepStray(std::string_view bytes, const std::string& where, const std::string& line);
    void AnswerNext();
    void Answer(hor01::Kind kind);

    capture::CaptureContext& ctx_;
    const ComLog& log_;
    GlucoseExchange& exchange_;
    SessionHooks hooks_;
    hor01::Framer framer_;
    std::int32_t sendCounter_ = 0;
    std::int32_t sequence_ = 0;
    std::deque<hor01::Kind> pending_;
    bool ended_ = false;
    // Cleared when the session goes, so an answer timer that fires later does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace qz::socketcap
