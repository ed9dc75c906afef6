#pragma once
// The ways an instrument may send an XML document in UTF-16, for the tests of every reader of
// documents from outside: both byte orders, with the byte-order mark or without it (the document
// then begins with its declaration), and one whose bytes are not UTF-16 (a surrogate half alone).
#include <string>
#include <vector>

#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

namespace qz::test {

struct Utf16Form {
    const char* what;
    const char* code;
    std::string mark;
    bool lie;  // "A7" in the document is followed by a surrogate half alone
};

inline const std::vector<Utf16Form>& Utf16Forms()
{
    static const std::vector<Utf16Form> forms{
        {"little-endian with its mark", "UTF-16LE", "\xFF\xFE", false},
        {"big-endian with its mark", "UTF-16BE", "\xFE\xFF", false},
        {"little-endian without a mark", "UTF-16LE", "", false},
        {"a surrogate half alone", "UTF-16LE", "\xFF\xFE", true},
    };
    return forms;
}

// `utf8` (a document holding "A7" where the lie goes) written in the form.
inline std::string InUtf16(const std::string& utf8, const Utf16Form& form)
{
    const std::string bytes = form.mark + *ConvertText(utf8, "UTF-8", form.code);
    return form.lie ? ReplaceAll(bytes, *ConvertText("A7", "UTF-8", form.code), std::string("A\0" "7\0\0\xD8", 6))
                    : bytes;
}

} // namespace qz::test
