#pragma once
// Delivers one stored result (a T_KENSAHEAD row and its items) to every output target the
// installation has switched on, in the fixed target order, and returns one result code.
//
// Callers: the main window's send button (send mode "2"), the automatic send after an import and
// the manual-entry windows (send mode "1"), the conversion form (mode "1", result ignored).
// The caller stores StatusForCode() and SendResultText() of the result (core/SendResult.h).
// Sends must not overlap: the caller guards against re-entry (one send at a time).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "main/send/core/SendEnvironment.h"
#include "main/send/core/SendResult.h"

namespace qz::send {

// One writer that ran during a send, with its code (for logs and tests).
struct WriterRun {
    std::string writer;
    SendResultCode code = 0;
};

struct SendReport {
    SendResultCode result = 0;
    std::vector<WriterRun> runs;
};

// The send. The result is 0 only when every writer that ran succeeded; otherwise the first failure.
// When no writer ran at all the result is code::NothingSent (negative): the record was not sent
// and its status stays as it was. A declined re-send question gives 0 (the record was sent before).
SendResultCode DataSend(SendEnvironment& env, std::string_view keyNo, std::string_view sendMode);

// The same, with the list of writers that ran.
SendReport DataSendReport(SendEnvironment& env, std::string_view keyNo, std::string_view sendMode);

// Runs one writer of a send under `name` and records its code in `report`, whose result keeps the
// first failure. A writer that throws counts as failed with `failure`, the code it gives a step of
// its own that failed, and the log says why in the failure's own words; one that
// answers 15 (not its instrument) as not run. Returns whether it counted as run.
bool RunSendWriter(SendContext& ctx, const std::string& name, const std::function<SendResultCode(SendContext&)>& fn,
                   SendReport& report, SendResultCode failure = code::NoFolder);

} // namespace qz::send
