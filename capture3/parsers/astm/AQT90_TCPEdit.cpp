// AQT90 immunoassay analyser over TCP (2321): the pieces of one message joined and cut at CR; the
// records are read as the serial link's (item codes 2320xxx), the patient ID normalised.
#include "capture/parsers/chemistry/ChemistryParsers.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "capture3/parsers/NetRecords.h"

namespace qz::capture3 {

namespace {

// The fields this analyser's values are read from lose every blank, not only those around them
// (patient "12 34" is 1234, a value "< 0.5" is "<0.5"): P field 3; O field 7; R fields 3, 4, 6
// and 11 (counted from the record type as field 0).
std::string WithoutBlanks(const std::string& record)
{
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
        const std::size_t bar = record.find('|', from);
        fields.push_back(record.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    const char type = fields[0].empty() ? '\0' : fields[0].back();
    std::vector<std::size_t> read;
    if (type == 'P') read = {3};
    else if (type == 'O') read = {7};
    else if (type == 'R') read = {3, 4, 6, 11};
    for (std::size_t n : read)
        if (n < fields.size()) std::erase(fields[n], ' ');
    std::string out = fields[0];
    for (std::size_t i = 1; i < fields.size(); ++i) out += "|" + fields[i];
    return out;
}

} // namespace

void AQT90_TCPEdit(ParseRun& run)
{
    const std::vector<std::string>& pieces = run.Input().records;
    std::string text;
    bool anyRecord = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        run.RawSaveWithRunStamp(pieces[i], static_cast<int>(i));
        text += pieces[i];
        anyRecord = anyRecord || pieces[i].find('|') != std::string::npos;
    }
    // The link also calls on a lone EOT after the terminator's piece: nothing to write then.
    if (!anyRecord)
        return;
    std::vector<std::string> lines = SplitRecords(text);
    for (std::string& line : lines) line = WithoutBlanks(line);
    qz::parsers::chemistry::AQT90Records(run, lines, true);
}

} // namespace qz::capture3
