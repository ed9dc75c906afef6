#pragma once
// The built-in sample reception of the developer test button: an ASTM reception of the HbA1c
// analyser of code 2910, 111 frames (ENQ, header, patient, order of sample 0014, the HbA1c result
// 9.0 %, the total area, electropherogram records), as the analyser sends them.
#include <string>
#include <vector>

#include "capture/common/CaptureContext.h"

namespace qz::shell {

std::vector<std::string> TestSampleFrames();

// The instrument code the sample comes from.
inline constexpr const char* kTestSampleCode = "2910";

// Marks that a test run puts into its result records, so that they cannot pass for a patient's:
// the instrument name field begins with this, and the entry key is this.
inline constexpr const char* kTestMark = "TEST";

// The folder under the data folder that receives a test run's result files (work and hand-over).
inline constexpr const char* kTestFolder = "QZ_Test";

// The context of a test button's parse: the marks above, and the test folder (made here) as work
// and hand-over folder, so that what a test parses never reaches a patient's record.
capture::CaptureContext TestRunContext(const capture::CaptureContext& ctx);

} // namespace qz::shell
