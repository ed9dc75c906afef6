#include "main/send/dyna/DynaWriters.h"

namespace qz::send {

void RegisterDynaWriters(WriterRegistry& r)
{
    r.Add("DynaEdit", DynaEdit);
    // The database targets fail their own steps as an open error.
    r.Add("DynaEdit2", DynaEdit2, code::DynaOpenError);
    r.Add("DynaEdit3", DynaEdit3, code::DynaOpenError);
    r.Add("DynaEdit4", DynaEdit4, code::DynaOpenError);
}

} // namespace qz::send
