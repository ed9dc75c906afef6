// Racco: the MindTalk records with a request number, the kana name and the mark "O".
#include "main/send/emr/EmrWriters.h"
#include "main/send/emr/MindTalkFormat.h"

namespace qz::send {

SendResultCode RACCOEdit(SendContext& ctx) { return MindTalkRecords(ctx, MindTalkVariant::Racco); }

} // namespace qz::send
