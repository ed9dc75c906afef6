#pragma once
// Value types shared by the detection, the conversion routes and the classes.
#include <cstdint>
#include <string>
#include <vector>

namespace morvik {

// An array of bytes in some character code.
using Bytes = std::vector<std::uint8_t>;
// The library's text: UTF-16 code units, as the classes' callers hand them over.
using Text = std::u16string;

// Shows the library's one user message (the code-page route has no EUC-JP). The library never
// opens a window itself: a program that wants the message shown passes a sink; without one the
// message is dropped and only the empty result remains.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ShowCritical(const std::string& utf8Text) = 0;
};

// UTF-16 text to UTF-8 and back, for callers that keep UTF-8 inside (a lone surrogate becomes "?", an invalid UTF-8 byte U+FFFD).
std::string ToUtf8(const Text& text);
Text FromUtf8(const std::string& utf8);

} // namespace morvik
