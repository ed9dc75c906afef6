#pragma once
// The glucose analyser's XML messages ("Hor01Message"): each message is one document whose root
// element is named "<KIND>.HOR01", e.g. <OBS.HOR01> ... </OBS.HOR01>.
//
// Usage:
//   qz::hor01::Framer framer;
//   for (std::string& msg : framer.Feed(bytesJustReceived)) handle(msg);
//   if (framer.Overflowed()) { log; close the connection; }
//   Kind k = Classify(msg);                       // by the header/segment marker
//   std::string ack = AckFrame("2026/12/17 10:20:30");   // the caller formats the time its own way
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::hor01 {

// How a document's bytes carry its characters, as far as framing needs to know: single bytes that
// read ASCII as itself (UTF-8, Shift_JIS, EUC-JP, ...), or UTF-16 code units, told by the document's
// start: its byte-order mark, or "<?" in UTF-16 without one (the same rule the decoder reads by).
enum class Form { Bytes, Utf16Le, Utf16Be };
Form FormOf(std::string_view document);

// A document's markup as single bytes, for finding its tags: a UTF-16 document's code units below
// 0x80 as those bytes and every other unit (its byte-order mark too) as 0x80, so that no tag is
// found inside a character; a single-byte document as it is. Never the document's text: that is
// decoded by its encoding (DecodeXml).
std::string Markup(std::string_view document);
// The markup of the whole code units of a `form` document's `bytes` from `from` (even) on, appended
// to `out`: a reader that gathers a document piece by piece reads each piece once.
void AppendMarkup(std::string_view bytes, std::size_t from, Form form, std::string& out);
// How many bytes at the start of `bytes` are blanks between documents: single bytes, and after a
// UTF-16 document (`after` its form) first the blank code units of its byte order (its line end).
std::size_t LeadingBlanks(std::string_view bytes, Form after);

// Cuts a byte stream into whole documents at the root element's closing tag ("</XXX.HOR01>"). A
// document split over several arrivals comes out once, when its end has come; several documents in
// one arrival come out one by one. Bytes are never cut inside a character: only at a tag's end. A
// document sent in UTF-16 (FormOf its first bytes) is framed in its code units and comes out as the
// bytes it came in, for its decoder.
class Framer {
public:
    static constexpr std::size_t kDefaultLimit = 1024 * 1024;
    explicit Framer(std::size_t limit = kDefaultLimit) : limit_(limit) {}
    // Documents of another family named the same way, e.g. ".R01>" for "</ACK.R01>"; a "#" stands
    // for any digit, so ".R##>" takes every version of the family ("</OBS.R02>" too).
    Framer(std::size_t limit, std::string rootEnd) : limit_(limit), rootEnd_(std::move(rootEnd)) {}

    // Appends the bytes and returns every document completed by them, in order. Blanks and line
    // breaks between documents are dropped.
    std::vector<std::string> Feed(std::string_view bytes);
    // True once more than `limit` bytes have gathered without a closing tag: the stream does not
    // frame. The buffered bytes stay readable through Pending() for the log; Feed returns nothing
    // more until Reset().
    bool Overflowed() const { return overflowed_; }
    // Bytes received and not yet part of a document (blanks between documents excluded).
    const std::string& Pending() const { return buffer_; }
    void Reset();

private:
    std::size_t limit_;
    std::string rootEnd_ = ".HOR01>";
    // Where the closing tag of the document at the buffer's start ends, one past; npos: not yet.
    std::size_t FindEnd();
    void DropLeadingBlanks();

    std::string buffer_;
    std::size_t scanned_ = 0;  // where the search for the next closing tag goes on (in markup_ for UTF-16)
    bool decided_ = false;     // form_ is known (the document's first four bytes have come)
    Form form_ = Form::Bytes;
    Form lastForm_ = Form::Bytes;  // of the document that came last: its blanks may follow it
    std::string markup_;       // Markup() of the buffer's whole code units, for a UTF-16 document
    bool overflowed_ = false;
};

// True when the document holds the start tag of the root element its closing tag names
// ("<OBS.HOR01" for "</OBS.HOR01>"): a closing tag alone is no document. Read in its Markup().
bool HasRootStart(std::string_view document);

// The deepest nesting of elements in a document (start tags not closed at once, "<?", "<!" and
// "/>" aside), counted up to `cap` and no further.
int NestingDepth(std::string_view document, int cap);

// Removes every CR LF pair (a lone CR or LF stays).
std::string StripCrLf(std::string_view text);

enum class Kind { Dst, Cal, Qcl, Obs, Rgt, End, Other };

// The first marker found, tested in the order DST, CAL, QCL, OBS, RGT, END, decides; the marker is
// the header's end tag directly followed by the segment's start tag ("</HDR><OBS>"), anywhere in the
// message. CR LF pairs are removed before the test. Read in its Markup().
Kind Classify(std::string_view message);

// The nine-line acknowledgement document, each line ended by CR LF; `settm` is the time element's
// value as the calling program writes it.
std::string AckFrame(std::string_view settm);
// The refusal document: the same nine parts with "N12" as the answer type, as one line without any
// CR LF.
std::string RefusalFrame(std::string_view settm);

// A value element "<NAME V="value"/>" of a document: the value between the quotes of the first
// element of exactly this name (so "<PIDX" is not "<PID"), its references read, blanks trimmed. Empty when the document
// has no such element.
std::string ValueElement(std::string_view document, std::string_view name);
// The same value as the document writes it, its references unread; nullopt when the document has
// no such element.
std::optional<std::string_view> WrittenValueElement(std::string_view document, std::string_view name);

// The documents of a message that holds several of one kind, each from its start tag "<NAME>" to and
// with its closing tag "</NAME>" (e.g. "OBS.HOR01"). Text between documents, pieces without a start
// tag and text after the last closing tag are no documents and are dropped.
std::vector<std::string> SplitDocuments(std::string_view message, std::string_view rootName);

} // namespace qz::hor01
