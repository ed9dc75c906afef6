#pragma once
// The record writer that MindTalk and Racco share; Racco adds a request number, the kana name and
// its own mark rule.
#include "main/send/core/SendEnvironment.h"
#include "main/send/core/SendResult.h"

namespace qz::send {

enum class MindTalkVariant { MindTalk, Racco };
SendResultCode MindTalkRecords(SendContext& ctx, MindTalkVariant variant);

} // namespace qz::send
