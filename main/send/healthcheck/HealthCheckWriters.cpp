#include "main/send/healthcheck/HealthCheckWriters.h"

namespace qz::send {

void RegisterHealthCheckWriters(WriterRegistry& r)
{
    r.Add("Kenshin2Edit", Kenshin2Edit);
}

} // namespace qz::send
