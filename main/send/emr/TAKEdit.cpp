// TAK: the PlanetNext record with the date before the patient ID, right-aligned values and one
// file per day.
#include "main/send/emr/EmrWriters.h"
#include "main/send/emr/PlanetNextFormat.h"

namespace qz::send {

SendResultCode TAKEdit(SendContext& ctx) { return PlanetNextRecords(ctx, PlanetNextVariant::Tak); }

} // namespace qz::send
