#include "main/send/fileout/FileOutWriters.h"

namespace qz::send {

void RegisterFileOutWriters(WriterRegistry& r)
{
    r.Add("WOLFEdit", WOLFEdit);
    r.Add("SimazuEdit", SimazuEdit);
    r.Add("YuyamaEdit", YuyamaEdit);
    r.Add("OtherEdit", OtherEdit);
    r.Add("OtherEdit2", OtherEdit2);
    r.Add("OtherEdit3", OtherEdit3);
    r.Add("PSCEdit", PSCEdit);
}

} // namespace qz::send
