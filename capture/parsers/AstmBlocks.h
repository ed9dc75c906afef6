#pragma once
// ASTM E1394 records as the block-file receive stages leave them: one read per file
// "c<code>_<n>.txt" in the folder "c<code>" of the data folder. A frame read there still carries its
// STX and frame number, and its tail (ETX and checksum) follows as a line of its own. A record sent
// over several frames (intermediate frames end in ETB) is joined again before it is parsed.
#include "capture/common/FramedText.h"
#include "capture/parsers/ParseFrame.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers {

struct AstmRecord {
    char type = '\0';                // last character of field 1
    std::vector<std::string> fields; // fields[0] is field 1 (the record type field)
    // Field n (1-based, as ASTM E1394 counts); empty when the record has fewer fields.
    const std::string& Field(std::size_t n) const;
    std::size_t Count() const { return fields.size(); }
};

// The record's fields joined again by "|", as it came without its frame (for a refusal's log line).
std::string RecordText(const AstmRecord& record);

// A record the parser cannot read (a field it reads is missing) is refused with what hangs on it:
// every record below it up to the next record of its level or higher (RecordGate.h gives the
// levels), so that nothing of its sample is read under another patient or order.
class RefusedRecords {
public:
    // Refuses `record` (the reception kept raw, a log line of `why` and the record, an error file
    // of its own) and holds what hangs on it.
    void Refuse(ParseRun& run, const AstmRecord& record, const std::string& why);
    // Whether `record` goes with a record refused before it (and is not read).
    bool Takes(const AstmRecord& record);
    // The same for a record known by its type letter or HL7 segment name alone, read by a reader
    // of its own: `reason` is the whole log text.
    void Refuse(ParseRun& run, std::string_view type, const std::string& reason);
    bool Takes(std::string_view type);
    void Refuse(ParseRun& run, char type, const std::string& reason) { Refuse(run, {&type, 1}, reason); }
    bool Takes(char type) { return Takes({&type, 1}); }
    // A record cut before a field that the reading keeps from the record before it: refused as
    // Refuse says only when `held` (a record before it gave that field a value, which would be
    // another sample's). With nothing held, as for the first such record of a reception, it takes
    // nothing and is read. True when it was refused.
    // `record` is an AstmRecord or, as for Refuse, a type letter with `why` the whole log text.
    template <class Record>
    bool RefuseIfHeld(ParseRun& run, const Record& record, bool held, const std::string& why)
    {
        if (held)
            Refuse(run, record, why);
        return held;
    }
    // A result that would go over under a sample number, date or patient that a record of another
    // sample gave (`held`) is refused as Refuse says only when it gives a line: one that writes no
    // line (no value, a quality-control run, an item not listed: `givesLine` false, as the reading
    // decides) takes nothing of that sample and goes by as the reading passes it over. True when it
    // was refused.
    template <class Record>
    bool RefuseIfItWouldTake(ParseRun& run, const Record& record, bool held, bool givesLine, const std::string& why)
    {
        return RefuseIfHeld(run, record, held && givesLine, why);
    }

private:
    int held_ = -1; // level of the refused record; -1: none
};

// Path of block file n of the context's instrument code.
std::filesystem::path AstmBlockPath(const CaptureContext& ctx, int n);
// The lines of one block file as text, split at CR LF, CR or LF (not at an LF inside a frame:
// ForEachFramedLine); empty when it is missing. Each
// line is decoded from CP932 with every byte checked (run.CheckedLine): one that does not decode is
// refused (the reception kept raw, a log line, an error file) and left out of the list, and so are
// the records that hang on it.
std::vector<std::string> ReadBlockLines(const std::filesystem::path& file, ParseRun& run);
// The same for bytes already read.
std::vector<std::string> BlockLines(std::string_view bytes, ParseRun& run);
// An LF inside a frame stays in its line; the line-end LFs go (capture::WithoutLineFeedsInFrames).
using capture::ForEachFramedLine;
using capture::WithoutLineFeedsInFrames;
// `bytes` with a line end before every STX that follows a frame's ETX on the same line: a sender
// that runs ahead of the answers sends its next frame at once, a read up to ETB or a line end keeps
// both in one block, and each frame is a record of its own.
std::string FramesApart(std::string_view bytes);
// The same lines with a byte that does not decode guessed (U+FFFD), for what is never stored: a
// raw copy, a look for a mark before the reading proper.
std::vector<std::string> BlockLinesUnchecked(const std::filesystem::path& file);

// Turns the physical lines of a reception into records: STX and frame number dropped, frame tails
// skipped, ETB continuations joined. A continuation is the next frame (a line with STX): a record
// whose continuation never came (another line follows, an EOT, or the reception ends) is never
// joined to what follows nor read; with a run, it is kept raw with a log line.
class AstmAssembler {
public:
    AstmAssembler() = default;
    explicit AstmAssembler(ParseRun& run) : run_(&run) {}
    AstmAssembler(const AstmAssembler&) = delete;
    AstmAssembler& operator=(const AstmAssembler&) = delete;
    // A record still waiting for its continuation at the end is told then.
    ~AstmAssembler();
    // Returns true and fills `record` when `line` completes a record.
    bool Feed(const std::string& line, AstmRecord& record);
    // The end of the reception: a record still waiting for its continuation is told now, before
    // the results are written, rather than when the assembler goes.
    void Finish() { DropPending(); }
    // Records whose continuation never came, so far: a reader whose results hang on a record
    // knows by it that one of them was cut.
    std::size_t CutRecords() const { return cut_; }
    // The text that came of the record cut last (its type letter first): what hangs on it
    // depends on what it was.
    const std::string& LastCut() const { return lastCut_; }

private:
    void DropPending();
    std::size_t cut_ = 0;
    std::string lastCut_;
    std::string pending_;
    bool waiting_ = false; // pending_ ended at ETB: the next frame continues it
    ParseRun* run_ = nullptr;
    std::size_t droppedAt_ = 0; // the run's dropped lines when the record in progress began waiting
};

// Components of a field.
std::vector<std::string> Components(const std::string& field, char separator);

} // namespace qz::parsers
