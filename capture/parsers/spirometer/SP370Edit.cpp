// SP-370 (1150) and SP-390Rhino (3120) spirometers on a serial line: a control block lists the
// examination's blocks (SpiroList.h). The SP-390Rhino also knows the "BP_hPa" record and the lung-age
// comment, writes the "LAGE" record and dumps its FVC curves byte by byte. Both refuse an
// examination without its subject block, whose patient every result line carries.
#include "capture/parsers/spirometer/SpirometerParsers.h"

#include "capture/parsers/spirometer/SpiroList.h"

namespace qz::parsers::spirometer {

void SP370Edit(ParseRun& run)
{
    static const ListInstrument kSp370{"c1150", {ListKeywords(false), false}, false, false, true};
    ListReceptionEdit(run, kSp370);
}

void SP390Edit(ParseRun& run)
{
    static const ListInstrument kSp390{"c3120", {ListKeywords(true), true, true}, true, true, true};
    ListReceptionEdit(run, kSp390);
}

} // namespace qz::parsers::spirometer
