#pragma once
// Patient files for the instruments that read the patients of the day from a folder: one UTF-8
// XML file with an empty ".idx" marker for each slot of code 2160 (below the slot's InData), one
// quoted CP932 CSV line for each slot of code 2200 (in the slot's OrderPathRosyu).
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qz::patients {

struct InstrumentSlot {
    std::string mcd;                       // Mcd of the slot
    std::filesystem::path inData;          // InData (2160)
    std::filesystem::path orderPathRosyu;  // OrderPathRosyu (2200)
};

struct ListPatient {
    std::string id, name, kana, sex, birth;   // sex "1"/"2" or as the list had it; birth "YYYYMMDD" or ""
};

class InstrumentPatientFiles {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Log = std::function<void(const std::string&)>;
    explicit InstrumentPatientFiles(Clock clock = {}, Log log = {});

    // Writes the patient's file for every slot of code 2160 or 2200, in slot order. `recordNo` is
    // the patient's place in the list being read (from 1). A slot whose folder is missing or a file
    // that cannot be written is logged and passed over; the later slots still get their files.
    void Write(const std::vector<InstrumentSlot>& instruments, const ListPatient& p, int recordNo);

    // The XML numbers given so far in this program run.
    long xmlSequence() const { return xmlSeq_; }

private:
    void WriteXml(const std::filesystem::path& inData, const ListPatient& p);
    void WriteCsv(const std::filesystem::path& folder, const ListPatient& p, int recordNo);

    Clock clock_;
    Log log_;
    long xmlSeq_ = 0;
};

} // namespace qz::patients
