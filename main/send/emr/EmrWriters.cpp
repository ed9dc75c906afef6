#include "main/send/emr/EmrWriters.h"

namespace qz::send {

void RegisterEmrWriters(WriterRegistry& r)
{
    r.Add("OMLEdit", OMLEdit);
    r.Add("iDheartEdit", iDheartEdit);
    r.Add("QUALISEdit", QUALISEdit);
    r.Add("QUALISEdit2", QUALISEdit2);
    r.Add("DSKarteEdit", DSKarteEdit);
    r.Add("IPPOEdit", IPPOEdit);
}

} // namespace qz::send
