#pragma once
// The rapid-test readers, glucose meters and small analysers of Ostrel, one routine per model.
#include "capture/parsers/ParseFrame.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers {
class ImportCycle;
}

namespace qz::parsers::rapidtest {

void SL4720Edit(ParseRun& run);        // 1180, block files
void GA09Edit(ParseRun& run);          // 2050
void SF5510Edit(ParseRun& run);        // 2410, block files
void CholestechLDXEdit(ParseRun& run); // 2680
void SmartGeneEdit(ParseRun& run);     // 2660
void EurolyserCubeEdit(ParseRun& run); // 2900
void RapidTesterEdit(ParseRun& run);   // 2930
void ImmunoReaderEdit(ParseRun& run);  // 2940, 2950, 3090
void ImmunoReader2Edit(ParseRun& run); // 2960, 3100
void MeqnetEdit(ParseRun& run);        // 2200, link folder
void PG7320Edit(ParseRun& run);        // 2610, link folder
void StatStripCT3Edit(ParseRun& run);  // 2300, link folder
void StatStripXP3Edit(ParseRun& run);  // 2310, link folder
void AGEsSensorEdit(ParseRun& run);    // 2790, link folder
void GlutestMint2Edit(ParseRun& run);  // 2860, link folder
void ImmunoAG1Edit(ParseRun& run);     // 2370, link folder
void VeritorEdit(ParseRun& run);       // 2470, link folder
void KensaKanriEdit(ParseRun& run);    // 2190, link folder
void ImmunoReader_LANEdit(ParseRun& run); // 2980, link folder
void SMASEdit(ParseRun& run);          // 3080, link folder

// How a per-line CSV import treats its link folder.
struct CsvImport {
    EmptyFile empty = EmptyFile::HandOver; // a reading that wrote no line
    bool createFolder = false;             // a missing link folder is made
    bool namesAtEnd = false;               // every file's closing line names the reading read last
    // Why a line is no reading the import can take ("" when it is one, or a line it passes over):
    // such a line is refused alone, kept raw with an error line, and the other lines go over.
    std::function<std::string(const std::string&)> refuse;
    bool quietWhenMissing = false;         // a missing link folder ends the tick without a word
    // A line the format passes over as the file's heading ("" when it is one): above the first
    // reading it is passed over; below one it is no heading but a line of another kind, kept raw and
    // said with its reason (no error line), and the other lines go over.
    std::function<std::string(const std::string&)> heading;
    // Each reading that gave a line is registered ("登録完了"), once the file's results are bound
    // to go over and before their closing lines.
    bool registerReadings = false;
};

// One tick of a per-line CSV import: every "*.csv" (any case) directly in the link folder, raw-saved,
// each non-empty line handed to `reading`; the results of a file go over together, then the file
// is removed. A file that cannot be read is reported and tried again at the next tick; one that is
// not Shift_JIS text is set aside with the reason.
void ImportCsvLines(ParseRun& run, const std::function<void(const std::string&)>& reading, const CsvImport& how);

// The raw copy of a link-folder input under `number` and `extension` (named as `copyName` says),
// then its lines as text (empty ones dropped unless `keepEmpty`). False when the file cannot be
// read: reported by the cycle, and the file stays for a later tick.
bool TakeInput(ParseRun& run, ImportCycle& cycle, const std::filesystem::path& file, int number,
               std::string_view extension, std::vector<std::string>& lines, bool keepEmpty = false,
               ParseRun::RawNumber copyName = ParseRun::RawNumber::AfterStamp);

// A patient ID as these readers clean it: trimmed, empty "0", a number without its leading zeros.
std::string CleanId(const std::string& id);

} // namespace qz::parsers::rapidtest
