// OTHER, third format: the patient ID in eight digits, also at the head of the file name.
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/fileout/OtherFormat.h"

namespace qz::send {

SendResultCode OtherEdit3(SendContext& ctx) { return OtherRecords(ctx, OtherVariant::WideId); }

} // namespace qz::send
