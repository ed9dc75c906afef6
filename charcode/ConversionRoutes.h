#pragma once
// The two interchangeable conversion routes between text and the bytes of a code. The stream
// route names a code by its charset name, the code-page route by its Windows code page number;
// the code-page route has no EUC-JP. Both give no bytes / the empty text when a conversion fails.
#include "charcode/CharTypes.h"

#include <string>

namespace morvik {

// Stream route (charset names "Shift_JIS", "ISO-2022-JP", "EUC-JP", "UTF-7", "UTF-8").
Bytes AdosFromUnicode(const std::string& charset, const Text& text);
Text AdosToUnicode(const std::string& charset, const Bytes& bytes);

Bytes AdosFromUnicodeSjis(const Text& text);
Bytes AdosFromUnicodeJis(const Text& text);
Bytes AdosFromUnicodeEuc(const Text& text);
Bytes AdosFromUnicodeUtf7(const Text& text);
Bytes AdosFromUnicodeUtf8(const Text& text);
Text AdosToUnicodeSjis(const Bytes& bytes);
Text AdosToUnicodeJis(const Bytes& bytes);
Text AdosToUnicodeEuc(const Bytes& bytes);
Text AdosToUnicodeUtf7(const Bytes& bytes);
Text AdosToUnicodeUtf8(const Bytes& bytes);

// Code-page route (932, 50221, 65000, 65001).
Bytes WcmbFromUnicode(int codePage, const Text& text);
Text WcmbToUnicode(int codePage, const Bytes& bytes);

Bytes WcmbFromUnicodeSjis(const Text& text);
Bytes WcmbFromUnicodeJis(const Text& text);
Bytes WcmbFromUnicodeUtf7(const Text& text);
Bytes WcmbFromUnicodeUtf8(const Text& text);
Text WcmbToUnicodeSjis(const Bytes& bytes);
Text WcmbToUnicodeJis(const Bytes& bytes);
Text WcmbToUnicodeUtf7(const Bytes& bytes);
Text WcmbToUnicodeUtf8(const Bytes& bytes);

// The code-page route converts no EUC-JP: the message goes to `sink` (when given) and the result
// is empty.
inline constexpr const char* kEucUnsupportedMessage = "EUCはサポートされていません";
Bytes WcmbFromUnicodeEuc(const Text& text, MessageSink* sink);
Text WcmbToUnicodeEuc(const Bytes& bytes, MessageSink* sink);

} // namespace morvik
