#pragma once
// A reception that holds several samples hands each over in a result file of its own: the main
// program files a result file under one patient, date and sample, so a later sample's lines in the
// same file would be stored under another sample's. The frame itself starts a file at every change
// of patient or date (ParseRun::WriteItem); SampleFiles parts the samples of one patient too.
//
//   SampleFiles files(run);          // after run.OpenResultFile()
//   files.Line(sampleKey);           // before each line written
//   files.ErrorLine();               // before an error line
#include "capture/parsers/ParseFrame.h"

#include <optional>
#include <string>
#include <utility>

namespace qz::parsers {

class SampleFiles {
public:
    explicit SampleFiles(ParseRun& run) : run_(run) {}

    // Before a line of the sample `key`: a new result file when the open one holds lines of
    // another sample (or an error line).
    void Line(std::string key)
    {
        if (current_ && *current_ != key)
            run_.OpenResultFile();
        current_ = std::move(key);
    }

    // Before an error line: it goes in a file of its own when the open one holds lines, since the
    // main program stores nothing of a file before its error line.
    void ErrorLine()
    {
        if (current_)
            run_.OpenResultFile();
        current_ = std::string(1, '\0'); // no sample's key: whatever follows starts a file
    }

private:
    ParseRun& run_;
    std::optional<std::string> current_;
};

} // namespace qz::parsers
