#pragma once
#include "main/send/core/WriterRegistry.h"
#include "main/send/frame/ItemPipeline.h"

namespace qz::send {
// QZ_BASEEDIT, QZ_BASEEDIT2 (link files of the linked patient-record product) and QZ_BASEEDIT2675
// (the image instruments' files).
void RegisterLinkWriters(WriterRegistry& r);
} // namespace qz::send

namespace qz::send {
SendResultCode QZ_BASEEDIT(SendContext& ctx);
SendResultCode QZ_BASEEDIT2(SendContext& ctx);
// The image instruments' files into the product's attachment folder.
SendResultCode QZ_BASEEDIT2675(SendContext& ctx);
// The link file of the items a result detail window ticked (`ticked`), for the detail send.
SendResultCode QZ_BASEEDITMeisai(SendContext& ctx, const ItemFilter& ticked);
} // namespace qz::send
