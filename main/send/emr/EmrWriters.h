/*
 * Declares the record writers and the one function that enters them in a registry. Each writer
 * takes the context of a single send and reports its outcome as a result code, so code that holds
 * the registry can run any of them the same way.
 */
#pragma once
#include "main/send/core/WriterRegistry.h"

namespace qz::send {
// The electronic-record writers of this folder, one file each.
void RegisterEmrWriters(WriterRegistry& r);

// The shared signature is what lets RegisterEmrWriters pass every writer to the same Add call; a
// writer that needs another input has to get it through the context.
SendResultCode OMLEdit(SendContext& ctx);
SendResultCode iDheartEdit(SendContext& ctx);
SendResultCode QUALISEdit(SendContext& ctx);
SendResultCode QUALISEdit2(SendContext& ctx);
SendResultCode FujitsuEdit(SendContext& ctx);
SendResultCode DSKarteEdit(SendContext& ctx);
SendResultCode IPPOEdit(SendContext& ctx);
SendResultCode TOSHIBAEdit(SendContext& ctx);
SendResultCode TOSHIBAEdit2(SendContext& ctx);
SendResultCode WISEMANEDIT(SendContext& ctx);
SendResultCode MindTalkEdit(SendContext& ctx);
SendResultCode RACCOEdit(SendContext& ctx);
SendResultCode BMLEdit(SendContext& ctx);
SendResultCode HalopeEdit(SendContext& ctx);
SendResultCode KenshinEdit(SendContext& ctx);
SendResultCode DigiKarEdit(SendContext& ctx);
SendResultCode CliplaEdit(SendContext& ctx);
SendResultCode JDomeEdit(SendContext& ctx);
SendResultCode FkartetEdit(SendContext& ctx);
SendResultCode SimaChartEdit(SendContext& ctx);
SendResultCode HITACHIEdit(SendContext& ctx);
SendResultCode MovacalnetEdit(SendContext& ctx);
SendResultCode OpenDolphinEdit(SendContext& ctx);
SendResultCode LabotecEdit(SendContext& ctx);
SendResultCode PLANETNEXTEdit(SendContext& ctx);
SendResultCode TAKEdit(SendContext& ctx);
} // namespace qz::send
