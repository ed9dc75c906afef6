#pragma once
// The text of E1381 frames as every reader takes it, receivers and parsers alike. An ASTM record
// ends at CR: an LF inside a frame (after its STX, before its ETX or ETB) ends nothing.
#include <functional>
#include <string>
#include <string_view>

namespace qz::capture {

// `bytes` without the LFs inside an E1381 frame that belong to a line end (behind a CR, or before
// a CR, LF, ETX or ETB). An LF inside the record's text ends nothing and stays where it stands, so
// that a reader sees it: in an identifier it refuses the record ("12" LF "34" is no patient's ID,
// and dropping it would make another's), from a value the result writer drops it.
std::string WithoutLineFeedsInFrames(std::string_view bytes);
// Calls `visit` with each line of `text`: a line ends at CR LF, CR, or an LF outside a frame.
void ForEachFramedLine(std::string_view text, const std::function<void(std::string_view)>& visit);

} // namespace qz::capture
