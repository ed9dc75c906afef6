#pragma once
// What one slot has kept, by message identity. An instrument that did not get its answer sends the
// same message again (ASTM: after its reply time-out, the whole transmission again; MLLP: the same
// control ID, perhaps on a new connection; POCT1-A: the same observation or conversation); the
// second copy must add nothing to what the main program stores. The member asks Kept() before it
// keeps a message and, once the message's result files are durable, Remember()s it before it
// answers: then a stop or a kill after the answer still knows the message at the next start.
//
// Usage:
//   ResendMemory memory(ResendMemoryFile(ctx));
//   const std::string id = MessageIdentity(controlId, message);
//   if (memory.Kept(id)) { log; answer accepted; }            // nothing of it goes over again
//   else { keep the results durably; if (!memory.Remember(id)) log it; answer accepted; }
//   (a result kept durably is kept: without its memory a resend goes over again, and the main
//   program's import knows that copy by its content)
#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

namespace qz::capture {

struct CaptureContext;

// The messages one slot has kept, by identity, so that a resend after a lost answer adds nothing.
// Durable: Remember() returns only once the identity is on disk (written atomically, synced), so a
// stop or a kill keeps it; bounded to the latest `capacity` identities (oldest dropped first).
class ResendMemory {
public:
    explicit ResendMemory(std::filesystem::path file, std::size_t capacity = 4096);
    bool Kept(std::string_view identity) const;
    bool Remember(std::string_view identity);  // false when it could not be made durable
    const std::filesystem::path& File() const;

private:
    bool Write(std::string* error) const;

    std::filesystem::path file_;
    std::size_t capacity_;
    std::deque<std::string> order_;         // oldest first
    std::unordered_set<std::string> kept_;
};

// The log line of a message taken as one kept already: answered as accepted, nothing handed over.
inline constexpr std::string_view kResentLine = "受信済みのメッセージが再送されたため出力しません -- ";

// The slot's memory file: <ctx.baseFolder>/Resend/<code>_<slot>.txt (one per slot).
std::filesystem::path ResendMemoryFile(const CaptureContext& ctx);

// A message's identity: its protocol's own identity (MSH-10, an ASTM header's control ID and time;
// may be empty, as for a POCT1-A observation, whose content is given without its header) joined
// with a SHA-256 of its content (line ends normalised),
// so that an instrument's counter that restarts never turns a new result into a resend.
std::string MessageIdentity(std::string_view protocolId, std::string_view content);

} // namespace qz::capture
