#pragma once
#include "main/send/core/WriterRegistry.h"
#include "main/send/frame/ItemPipeline.h"

namespace qz::send {
// The file outputs to other systems (WOLF, SIMAZU, MEDICOM, YUYAMA, OTHER, PSC ...), one file each.
void RegisterFileOutWriters(WriterRegistry& r);

SendResultCode WOLFEdit(SendContext& ctx);
SendResultCode SimazuEdit(SendContext& ctx);
SendResultCode MedicomEdit(SendContext& ctx);
// The two ASTRO XML layouts, chosen by the key Format.
SendResultCode AstroEdit(SendContext& ctx);
SendResultCode AstroEdit2(SendContext& ctx);
// The three YUYAMA layouts; the result detail sends only the items it has ticked (`filter`), the
// dispatcher every item. `writer` names the writer in the log lines.
SendResultCode YuyamaEdit(SendContext& ctx, const ItemFilter& filter = {}, const char* writer = "YuyamaEdit");
SendResultCode YuyamaEdit2(SendContext& ctx, const ItemFilter& filter = {}, const char* writer = "YuyamaEdit2");
SendResultCode YuyamaEdit3(SendContext& ctx, const ItemFilter& filter = {}, const char* writer = "YuyamaEdit3");
SendResultCode OtherEdit(SendContext& ctx);
SendResultCode OtherEdit2(SendContext& ctx);
SendResultCode OtherEdit3(SendContext& ctx);
SendResultCode PSCEdit(SendContext& ctx);
SendResultCode WOLF2Edit(SendContext& ctx);
SendResultCode HITACHIEdit2(SendContext& ctx);
SendResultCode DRSEdit(SendContext& ctx);
SendResultCode SECOMEdit(SendContext& ctx);
SendResultCode MNESEdit(SendContext& ctx);
SendResultCode SECOMOWELEdit(SendContext& ctx);
SendResultCode DopanetEdit(SendContext& ctx);
SendResultCode AICLINICEdit(SendContext& ctx);
SendResultCode NDSoftEdit(SendContext& ctx);
SendResultCode FALCOEdit(SendContext& ctx);
} // namespace qz::send
