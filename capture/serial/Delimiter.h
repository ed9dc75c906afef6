#pragma once
// Record delimiters of the port module's record read: the accepted names and what each byte does to
// the record being read.
#include <string>
#include <string_view>

namespace qz::serial {

// Full-width letters to half-width, upper case, surrounding blanks removed; one of the nine names
// "CR" "LF" "CRLF" "LFCR" "ETX" "EOT" "DLE" "ETB" "GS", else "CR".
std::string NormaliseDelimiter(std::string_view name);

// Collects one record byte by byte under a delimiter name (any name besides CR, LF, CRLF and LFCR,
// the empty one too, drops CR and LF and ends on its own control byte, if it has one).
class RecordFramer {
public:
    explicit RecordFramer(std::string_view normalisedName);
    // Takes one byte; true when the record has ended (the ending byte is never kept).
    bool Feed(unsigned char byte);
    const std::string& Kept() const { return kept_; }
    // The byte the "keep delimiter" switch adds after a non-empty record: the first byte of a CR LF or
    // LF CR pair that ended it, otherwise NUL.
    char PadByte() const { return pairFirst_; }
    // True when the last Feed ended on the delimiter's own control byte (ETX for "ETX", ...).
    bool EndedOnControl() const { return endedOnControl_; }
    // The control byte that ends a record under this name (ETX for "ETX", ...); -1 for the CR and LF
    // names and for none.
    int ControlByte() const { return endByte_; }

private:
    enum class Kind { Cr, Lf, CrLf, LfCr, Other };
    Kind kind_;
    int endByte_ = -1;  // Other: the control byte that ends a record, -1 for none
    std::string kept_;
    char pairFirst_ = '\0';
    bool endedOnControl_ = false;
};

} // namespace qz::serial
