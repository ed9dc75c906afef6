#pragma once
// The eye-device parsers and link-folder imports of Ostrel.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::eye {

// JOIA refraction, keratometry and tonometry files of the TONOREF, ARK, TRK, TL-7, OPD and HandyRef
// family (2210, 2630, 2640, 2700, 2750, 2920).
void KensaDataEdit2210(ParseRun& run);
// The same files from the MR-6000 (2670), with its corneal thickness and its own model gate.
void MR6000Edit(ParseRun& run);
// CT-800A / CT-800 tonometer files (2530).
void CT800AEdit(ParseRun& run);
// AR-330 autorefractometer files (2650); OneEar chooses the naked-eye or the corrected item set.
void AR330Edit(ParseRun& run);
// HandyRef-K images (2920, after its XML files): moved beside the side files, listed per patient
// and day under 2925.
void HandyRefKImageEdit(ParseRun& run);

// NIDEK lensmeter XML files: eight lens items or one carrier line, and the lens side file.
void LM1800Edit(ParseRun& run);   // 2340 JOIA form (LM-1800 and LM-7P)
void LM1800_2Edit(ParseRun& run); // 2341 form without prefixes (LM-1800), items under 2340
void LM7PEdit(ParseRun& run);     // 3060 JOIA or NIDEK form as EyeFormat says

// Serial eye devices of the second group.
void FM600Edit(ParseRun& run);  // 2440 laser flare meter: summary or graph data
void NV350Edit(ParseRun& run);  // 2540 visual acuity tester, two-letter keys
void NV300Edit(ParseRun& run);  // 3050 visual acuity tester, one-letter keys, sample number

// Tomey bracketed-key CSV files and the ORA-G3 XML files in link folders.
void TL7000Edit(ParseRun& run);     // 2690 lensmeter values, images under 2695
void MR6000_CSVEdit(ParseRun& run); // 2675 image and report export of the MR-6000
void FT1000Edit(ParseRun& run);     // 2710 tonometer
void RT7000Edit(ParseRun& run);     // 2720 ref-topographer: items, DIA items, chart, images under 2725
void ORAG3Edit(ParseRun& run);      // 2890 IOPg per eye

} // namespace qz::parsers::eye
