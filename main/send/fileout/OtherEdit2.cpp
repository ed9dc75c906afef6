// OTHER, second format: only the listed item codes, the date with slashes.
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/fileout/OtherFormat.h"

namespace qz::send {

SendResultCode OtherEdit2(SendContext& ctx) { return OtherRecords(ctx, OtherVariant::Listed); }

} // namespace qz::send
