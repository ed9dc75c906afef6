#pragma once
// The detail send: the items ticked in a result detail window, of one stored result, to the two
// targets that take single items (the linked patient-record product's link file and YUYAMA).
//
// It checks the record's header as the send does, asks before a second send, and runs the enabled
// detail writers under the record's own instrument code. Neither it nor its callers change the
// record's STATUS or send message.
#include <string>
#include <string_view>
#include <vector>

#include "main/send/DataSend.h"
#include "main/send/frame/ItemPipeline.h"

namespace qz::send {

// The items whose KENSACD is one of `codes` (exact text comparison).
ItemFilter TickedItems(std::vector<std::string> codes);

// The detail send of `itemCodes` of the record `keyNo`. The result is 0 only when every writer that
// ran succeeded, otherwise the first failure; 0 too when no target that takes single items is on
// (nothing is written). A declined re-send question gives 0 and writes nothing.
SendResultCode DataSendMeisai(SendEnvironment& env, std::string_view keyNo, const std::vector<std::string>& itemCodes);
// The same, with the writers that ran.
SendReport DataSendMeisaiReport(SendEnvironment& env, std::string_view keyNo,
                                const std::vector<std::string>& itemCodes);

// The YUYAMA layouts "0", "1" and "2" with the ticked items.
SendResultCode YuyamaEditMeisai(SendContext& ctx, const ItemFilter& ticked);
SendResultCode YuyamaEditMeisai2(SendContext& ctx, const ItemFilter& ticked);
SendResultCode YuyamaEditMeisai3(SendContext& ctx, const ItemFilter& ticked);

} // namespace qz::send
