#pragma once
// The link families' engines; MakeLink (Link.h) picks one by instrument code from its one table.
// The framed ASTM family reads its members' differences from its own table of models, and returns
// null for a code that table does not hold.
#include "capture3/link/LinkBase.h"

namespace qz::capture3 {

// 2100, 2450, 2321, 2600, 1091, 1762, 0521 (framed).
std::unique_ptr<Link> MakeAstmLink(const LinkEnv& env);
// 2490 (a message ends at its terminator record).
std::unique_ptr<Link> MakeTerminatedAstmLink(const LinkEnv& env);
// 1101 (a message ends at a quiet time).
std::unique_ptr<Link> MakeLt130Link(const LinkEnv& env);
// 2360 (a message ends at its FS).
std::unique_ptr<Link> MakeBiolisLink(const LinkEnv& env);
// 2590 (framed by VT .. FS).
std::unique_ptr<Link> MakeMekLink(const LinkEnv& env);
// 2550.
std::unique_ptr<Link> MakePoctLink(const LinkEnv& env);
// 1740.
std::unique_ptr<Link> MakeHorLink(const LinkEnv& env);
// 3130.
std::unique_ptr<Link> MakeSpiroLink(const LinkEnv& env);
// 3140.
std::unique_ptr<Link> MakeSpotLink(const LinkEnv& env);

// Quiet time that ends a message of a protocol without an end mark of its own.
inline constexpr std::int64_t kQuietEndMs = 3000;

// How a quiet-time link keeps a message: the readers (2970, 3110) log each arrival and keep it as a
// block file of its own without its CR LF pairs; 1101 logs the message once and writes no block.
// The parser always gets the message as it came.
struct QuietRule {
    bool blocksPerArrival;
    bool stripCrLf;  // from the block files
    // What begins a message, so that two messages inside one quiet time are read apart.
    enum class Start { Lt130Head, Hl7Header } start;
};
std::unique_ptr<Link> MakeQuietLink(const LinkEnv& env, QuietRule rule);

// Whether an HL7 message header stands at `at` of `text` by its form: "MSH", the field separator
// "|" and the message's encoding characters (four or five marks, no letter or digit) up to the next
// separator. Where no segment begins (a sender that cut its message short inside a segment and
// began anew) only the form tells a header from a field whose value ends in "MSH"; a header right
// behind an escape sequence (a text that holds an escaped line end, then a quoted header) is text.
bool Hl7HeaderForm(std::string_view text, std::size_t at);
// A header inside a segment that begins a message: the segment it stands in was cut short by a
// sender that began anew. Every header a sender makes names its message type (MSH-9, a field it
// must fill); a text that quotes the beginning of one ("echo MSH|^~\&|MEK-9100|NK" in a note)
// begins no message, and the message it stands in goes on.
bool Hl7HeaderCutsSegment(std::string_view text, std::size_t at);

} // namespace qz::capture3
