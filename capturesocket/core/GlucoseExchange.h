#pragma once
// The glucose analyser's exchange above the connections: the result messages of the current
// transmission and the parse that turns them into result files, handed over when the closing
// message comes. One per program, so a connection that closes in the middle of a transmission
// loses nothing. A result message is made durable before it is acknowledged: its result files are
// written into the work folder, from where the closing message hands them over, or the next
// start's work-folder recovery should the program stop before that message. Once its files are
// durable the message is remembered in the slot's resend memory, before its answer: an analyser
// that did not get the answer sends the message again (alone, with its closing message, or after
// a stop, at the next start), and the copy is acknowledged without adding anything.
//
// Usage:
//   GlucoseExchange exchange(ctx);                  // ctx.mcd "1740" switches it on
//   Kind k = exchange.Take(message);                // an OBS message is kept
//   ... before its answer goes:      ok = exchange.Secure();
//   ... before the closing answer:   if (k == Kind::End) exchange.RunParse();
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/common/CaptureContext.h"
#include "capture/common/ResendMemory.h"
#include "capture/common/ResultRecord.h"
#include "base/hor01/Hor01.h"

namespace qz::socketcap {

// The deepest element nesting a result message may have (its documents have four levels); one
// nested deeper goes to the error line unread.
inline constexpr int kMaxNesting = 32;

// The records of one result message (UTF-8): one per OBS document.
std::vector<capture::ResultRecord> ParseObsMessage(const capture::CaptureContext& ctx, std::string_view message);

class GlucoseExchange {
public:
    explicit GlucoseExchange(capture::CaptureContext& ctx) : ctx_(ctx) {}
    // True when the instrument code is the glucose analyser's: only then messages are answered.
    bool Enabled() const;
    // Classifies the message (received bytes) and keeps a result message, unless it is one kept
    // already (remembered, or waiting in this transmission): that is a resend, said, not kept, and
    // classified as a message of no kept kind (acknowledged as such).
    hor01::Kind Take(std::string_view message);
    // Writes the result files of the oldest kept message not yet written into the work folder
    // (each synced), then remembers the message: its answer is due. A memory that cannot be
    // written is said, and the result is kept all the same. False when its files could not be
    // written: they are taken back, it is kept raw, and the closing message of the transmission
    // will be refused.
    bool Secure();
    // Secures what is left, then hands every written file over and forgets the messages. A file that
    // cannot be handed over is reported with its message kept as raw data, and the rest goes on.
    // False when any result could not be handed over, or one could not be secured: the closing
    // message is then refused. What was secured and acknowledged goes over even then (the
    // analyser's resend of it is known), the rest is kept raw for the resend to bring again.
    bool RunParse();
    // The closing answer of a transmission that RunParse took whole went out: every message of it
    // was answered, so the same result later is another measurement (kept, and said when it comes
    // within the retry time, since a lost closing answer looks the same).
    void Settle();
    const std::vector<std::string>& Kept() const { return obs_; }
    // Result files in the work folder that wait for their closing message.
    std::size_t Waiting() const { return written_.size(); }
    // The instrument code as a number, for raw-data names.
    int Code() const;
    // The next running number of a raw save (1 to 9999, then 1 again), so saves in one second keep
    // apart.
    int NextRawNumber() { return rawNumber_ = rawNumber_ % 9999 + 1; }

private:
    // What a message's raw copy is made of, once it has been read.
    struct Copy {
        std::string text, stamp;
        int number = 0;
        bool kept = false;  // made once
        bool twin = false;  // equal to a result of a transmission settled within the retry time
        std::string identity;  // in the resend memory once its files are durable
    };
    struct Written {
        std::filesystem::path work;
        std::size_t message;  // index into obs_, for its raw copy on failure
    };
    // Writes the result files of one message into the work folder through the parse frame (each
    // record's, or the error line where it cannot be read) and notes them as written; false when
    // they could not be made durable there (none is left).
    bool WriteFiles(std::size_t m);
    bool SecureNext();
    void KeepRaw(std::size_t m);
    void Forget();

    capture::CaptureContext& ctx_;
    std::vector<std::string> obs_;
    std::vector<Copy> copies_;      // one per message of obs_
    std::vector<Written> written_;  // the files in the work folder, in order
    std::size_t secured_ = 0;       // obs_[0, secured_) have their files written
    bool failed_ = false;           // a message of the transmission could not be kept
    std::vector<std::string> transmission_;  // identities of the results taken or resent in it
    std::vector<std::string> closing_;       // those of the transmission RunParse took whole
    std::map<std::string, std::int64_t, std::less<>> settled_;  // settled identity: when (seconds)
    int rawNumber_ = 0;
    // The slot's, read at its first use: the context names the slot only once the program started.
};

} // namespace qz::socketcap
