// AQT90 immunoassay analyser over TCP (2321): the pieces of one message joined and cut at CR; the
// records are read as the serial link's (item codes 2320xxx), the patient ID normalised.
#include "capture/parsers/chemistry/ChemistryParsers.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "capture3/parsers/NetRecords.h"

namespace qz::capture3 {

void AQT90_TCPEdit(ParseRun& run)
{
    const std::vector<std::string>& pieces = run.Input().records;
    std::string text;
    bool anyRecord = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        run.RawSave(pieces[i], static_cast<int>(i));
        text += pieces[i];
        anyRecord = anyRecord || pieces[i].find('|') != std::string::npos;
    }
    // The link also calls on a lone EOT after the terminator's piece: nothing to write then.
    if (!anyRecord)
        return;
    const std::vector<std::string> lines = SplitRecords(text);
    qz::parsers::chemistry::AQT90Records(run, lines, std::vector<int>(lines.size(), 1), true);
}

} // namespace qz::capture3
