/*
 * Binds the names Kenshin2Edit and Kenshin3Edit to the functions so named.
 */
#include "main/send/healthcheck/HealthCheckWriters.h"

namespace qz::send {

void RegisterHealthCheckWriters(WriterRegistry& r)
{
    r.Add("Kenshin2Edit", Kenshin2Edit);
    r.Add("Kenshin3Edit", Kenshin3Edit);
}

} // namespace qz::send
