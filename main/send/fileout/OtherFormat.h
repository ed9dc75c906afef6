#pragma once
// The sixteen-field line that the three OTHER formats share; the second selects items by a fixed
// list of codes and dates with slashes, the third widens the patient ID and names the file by it.
#include "main/send/core/SendEnvironment.h"
#include "main/send/core/SendResult.h"

namespace qz::send {

enum class OtherVariant { Plain, Listed, WideId };
SendResultCode OtherRecords(SendContext& ctx, OtherVariant variant);

} // namespace qz::send
