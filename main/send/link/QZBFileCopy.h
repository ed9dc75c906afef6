#pragma once
// Copies a result's attachment (audiogram, report, image...) into the linked product's folders
// under a name that carries the patient ID, the time, a running number, the exam date and the kind
// of test, then calls the page that takes such files in.
#include <string>

#include "main/send/core/SendEnvironment.h"
#include "main/send/core/SendResult.h"

namespace qz::send {

struct FileCopyOutcome {
    SendResultCode code = 0;     // 0, 17 (folder, source or copy failed) or 9 (page not answered)
    std::string destination;     // the file written, empty when none
    std::string page;            // the page called, empty when none
    std::string problem;         // what went wrong, for the caller's log line
};

// The suffix and separator of the attachment name for an instrument; empty suffix when the
// instrument has no attachment name. Pure, for the naming rules.
struct AttachmentName {
    std::string separator = "~";
    std::string suffix;
    bool ok = false;
};
AttachmentName AttachmentNameFor(std::string_view instrument, std::string_view sourceFileName,
                                 std::string_view sourcePath, std::string_view extension);

// "YYYYMMDD" or "YYYY/MM/DD" -> "YYYY_MM_DD"; other lengths unchanged.
std::string AttachmentDate(std::string_view examDate);

// Whether the product's pages may be called: the check is switched off (key ApacheCheck of section
// User "1") or the local web server answers.
bool LinkedServerUp(const SendContext& ctx);
// Starts the instrument slot's notification sound (its Wav "1", the file its WavFile), not waited for.
void PlaySlotSound(const SendContext& ctx, const std::string& slot);

FileCopyOutcome QZBFileCopy(SendContext& ctx, std::string_view examDate, std::string_view patientId,
                            std::string_view sourcePath, std::string_view folder, std::string_view extension);

} // namespace qz::send
