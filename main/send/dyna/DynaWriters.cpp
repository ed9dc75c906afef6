#include "main/send/dyna/DynaWriters.h"

namespace qz::send {

SendResultCode DynaEdit(SendContext& ctx);

void RegisterDynaWriters(WriterRegistry& r)
{
    r.Add("DynaEdit", DynaEdit);
}

} // namespace qz::send
