#pragma once
// The record writer that PlanetNext and TAK share: TAK orders its head otherwise, leaves the
// reception key blank, right-aligns the values and keeps one file per day.
#include "main/send/core/SendEnvironment.h"
#include "main/send/core/SendResult.h"

namespace qz::send {

enum class PlanetNextVariant { PlanetNext, Tak };
SendResultCode PlanetNextRecords(SendContext& ctx, PlanetNextVariant variant);

} // namespace qz::send
