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
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::hor01 {

// Cuts a byte stream into whole documents at the root element's closing tag ("</XXX.HOR01>"). A
// document split over several arrivals comes out once, when its end has come; several documents in
// one arrival come out one by one. Bytes are never cut inside a character: only at a tag's end.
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
    std::string buffer_;
    std::size_t scanned_ = 0;  // where the search for the next closing tag goes on
    bool overflowed_ = false;
};

// True when the document holds the start tag of the root element its closing tag names
// ("<OBS.HOR01" for "</OBS.HOR01>"): a closing tag alone is no document.
bool HasRootStart(std::string_view document);

// The deepest nesting of elements in a document (start tags not closed at once, "<?", "<!" and
// "/>" aside), counted up to `cap` and no further.
int NestingDepth(std::string_view document, int cap);

// Removes every CR LF pair (a lone CR or LF stays).
std::string StripCrLf(std::string_view text);

enum class Kind { Dst, Cal, Qcl, Obs, Rgt, End, Other };

// The first marker found, tested in the order DST, CAL, QCL, OBS, RGT, END, decides; the marker is
// the header's end tag directly followed by the segment's start tag ("</HDR><OBS>"), anywhere in the
// message. CR LF pairs are removed before the test.
Kind Classify(std::string_view message);

// The nine-line acknowledgement document, each line ended by CR LF; `settm` is the time element's
// value as the calling program writes it.
std::string AckFrame(std::string_view settm);
// The refusal document: the same nine parts with "N12" as the answer type, as one line without any
// CR LF.
std::string RefusalFrame(std::string_view settm);

// A value element "<NAME V="value"/>" of a document: the value between the quotes of the first
// element of exactly this name (so "<PIDX" is not "<PID"), blanks trimmed. Empty when the document
// has no such element.
std::string ValueElement(std::string_view document, std::string_view name);

// The documents of a message that holds several of one kind, each from its start tag "<NAME>" to and
// with its closing tag "</NAME>" (e.g. "OBS.HOR01"). Text between documents, pieces without a start
// tag and text after the last closing tag are no documents and are dropped.
std::vector<std::string> SplitDocuments(std::string_view message, std::string_view rootName);

} // namespace qz::hor01
