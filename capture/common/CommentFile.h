#pragma once
// Comment records whose character code varies from record to record, read back from their block
// file and decoded by the code the bytes show.
//
// Usage:
//   std::optional<std::string> c = CommentFileRead(ctx, ctx.mcd, ctx.slot, 3);
//   // reads <BaseFolder>/c<code>_<slot>/c<code>_3.txt; nullopt when missing or empty (logged)
#include <optional>
#include <string>
#include <string_view>

#include "capture/common/CaptureContext.h"

namespace qz::capture {

std::optional<std::string> CommentFileRead(const CaptureContext& ctx, std::string_view code,
                                           std::string_view slot, int n);

// Decodes bytes of unknown Japanese character code to UTF-8 (SJIS, JIS, EUC, UTF-16, UTF-7,
// UTF-8; a byte-order mark is dropped).
std::string DecodeDetected(std::string_view bytes);

} // namespace qz::capture
