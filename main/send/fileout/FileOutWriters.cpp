#include "main/send/fileout/FileOutWriters.h"

namespace qz::send {

void RegisterFileOutWriters(WriterRegistry& r)
{
    r.Add("WOLFEdit", WOLFEdit);
    r.Add("PSCEdit", PSCEdit);
}

} // namespace qz::send
