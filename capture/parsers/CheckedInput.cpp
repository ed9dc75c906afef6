// The received pieces as the parser reads them: every byte checked and decoded as the format's own
// word says, each record through the reception's gate, before any parser sees them.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/hl7/Hl7Message.h"

#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <optional>

namespace qz::parsers {

namespace {

// The character set an HL7 message header names (MSH-18), when `line` is one (behind the frame's
// VT or FS), upper-cased and trimmed; nullopt for a line that is no message header.
std::optional<std::string> HeaderCharset(std::string_view line)
{
    const std::size_t start = line.find_first_not_of("\x0b\x1c");
    if (start == std::string_view::npos || line.substr(start, 3) != "MSH" || line.size() < start + 4)
        return std::nullopt;
    // Of its repetitions the first names the character set of the message.
    const hl7::Hl7Segment header = hl7::HeaderSegment(line.substr(start));
    const std::string& charset = header.Field(18);
    const char repeat = header.Field(2).size() > 1 ? header.Field(2)[1] : '~';
    return Upper(Trim(charset.substr(0, charset.find(repeat))));
}

} // namespace

void AddCheckedRecord(ParseInput& input, std::string_view bytes)
{
    // The format's own word chooses the decode: an HL7 header's character set for the segments of
    // its message ("UNICODE UTF-8": UTF-8); the instruments' CP932 otherwise (an XML document is
    // AddCheckedDocument's). CR and LF are never part of a multi-byte character in either: the
    // piece is cut into its lines first, each decoded on its own with its line end.
    bool utf8 = false;
    std::string kept, keptBytes;
    bool removed = false, keptRecord = false;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        end = end == std::string_view::npos ? bytes.size() : end;
        const std::string_view body = bytes.substr(at, end - at);
        while (end < bytes.size() && (bytes[end] == '\r' || bytes[end] == '\n'))
            ++end;
        const std::string_view line = bytes.substr(at, end - at);
        at = end;
        if (const std::optional<std::string> charset = HeaderCharset(body))
            utf8 = *charset == "UNICODE UTF-8";
        CheckedText text = utf8 ? DecodeUtf8(line) : DecodeCp932(line);
        switch (input.gate.Next(body, text.ok())) {
        case RecordGate::Fate::Read:
            kept += text.text;
            keptBytes += line;
            keptRecord = keptRecord || input.gate.LastWasRecord();
            break;
        case RecordGate::Fate::Refused:
            if (!input.gate.LastWasRecord()) {
                // A line with no place in a record structure: the piece is refused whole.
                input.undecoded.push_back({std::string(bytes), "文字コード不正: " + text.error});
                return;
            }
            input.undecoded.push_back({std::string(line), "文字コード不正: " + text.error});
            removed = true;
            break;
        case RecordGate::Fate::Taken:
            // Only a refusal of this reception holds records: its entry is there.
            if (input.undecoded.empty())
                input.undecoded.push_back({std::string(), "文字コード不正"});
            input.undecoded.back().bytes += line;
            removed = true;
            break;
        }
    }
    if (!removed || keptRecord)
        input.records.push_back(std::move(kept));
    else
        input.undecoded.back().bytes += keptBytes; // frame marks of a record that went
}

void AddCheckedDocument(ParseInput& input, std::string_view bytes)
{
    // Blanks a link left in front of the document (the end of the message before) stand before its
    // declaration; they are the same in every encoding a document can come in over such a link.
    const std::size_t start = std::min(bytes.size(), bytes.find_first_not_of(" \t\r\n"));
    CheckedText text = DecodeXml(bytes.substr(start), XmlUndeclared::Utf8);
    if (text.ok())
        input.records.push_back(std::string(bytes.substr(0, start)) + text.text);
    else
        input.undecoded.push_back({std::string(bytes), "文字コード不正: " + text.error});
}

} // namespace qz::parsers
