#include "main/send/dyna/DynaWriters.h"

namespace qz::send {

void RegisterDynaWriters(WriterRegistry& r)
{
    r.Add("DynaEdit", DynaEdit);
    r.Add("DynaEdit2", DynaEdit2);
    r.Add("DynaEdit3", DynaEdit3);
    r.Add("DynaEdit4", DynaEdit4);
}

} // namespace qz::send
