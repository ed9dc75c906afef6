// ARKRAY AE-4020/4021/4022 over TCP (1091): the chunks of a reception cut into records and read as
// the serial link's (item codes 1090xxx), one result file per message.
#include "capture/parsers/urine/AE4020Item.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "capture3/parsers/NetRecords.h"

namespace qz::capture3 {

void AE4020_TCPEdit(ParseRun& run)
{
    const std::vector<std::string>& pieces = run.Input().records;
    std::vector<std::string> records;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        run.RawSaveWithRunStamp(pieces[i], static_cast<int>(i));
        for (std::string& r : SplitRecords(pieces[i]))
            if (r.find('|') != std::string::npos)
                records.push_back(std::move(r));
    }
    qz::parsers::urine::AE4020Records(run, records);
}

} // namespace qz::capture3
