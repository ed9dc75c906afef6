#pragma once
// The linked product's patient lists in its data folder: name.csv, the whole register, taken in
// when it changed since the copy kept in the data folder; uke.csv (its reception) and
// recent_namel.csv (recently registered patients), taken away from the product, stored and handed
// on to the instruments that read patient files. Each file is stored in one transaction; a file
// whose rows could not be stored is kept for the next run.
#include "main/patients/linked/InstrumentPatientFiles.h"
#include "main/patients/linked/LinkedProduct.h"
#include "base/foundation/ClaimedFiles.h"
#include "base/foundation/Files.h"
#include "base/foundation/ReadyFiles.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::patients {

// What each of the product's lists looked like at the previous run: the product may still be
// writing a list, so one is taken only once its size and time stayed the same from one run to the
// next. The short lists taken from the product are held there (under a hidden name beside them)
// until they stayed as they were read: a product on another machine of a share may still be
// writing one. Kept from run to run (the setup's copies share it).
struct ListMemory {
    std::map<std::string, qz::ReadyFiles> lists;
    qz::HeldFiles held;
};

struct ListSetup {
    std::filesystem::path productData;   // the product's data folder; empty: not located
    std::filesystem::path localFolder;   // the program's data folder
    bool animal = false;                 // User/Animal "1"
    std::vector<InstrumentSlot> instruments;   // the ten instrument slots
    LinkedLog log;
    std::shared_ptr<ListMemory> memory = std::make_shared<ListMemory>();
    // When a list is whole (qz::ReadyFiles), on `seconds` (empty: the system's steady clock).
    qz::ReadyFiles::Rules ready;
    std::function<std::int64_t()> seconds;
};

// What a run did: patients stored, and whether a file is left for a later run.
struct ListRun {
    int stored = 0;
    bool failed = false;
    bool waiting = false;   // a list was still changing: taken once it stays the same
    bool setAside = false;  // a list held bytes that are not Shift_JIS: nothing of it was stored,
                            // it went (a short list) or a copy of it went (the register) into
                            // Quarantine/Patient of the data folder, with a log line
};

// The register: imported only when the product's file differs from the local copy in size or
// time (deleting the copy forces a full import) and has stayed the same since the previous run;
// the copy is renewed after the rows are stored. A register seen changing is `waiting`: the caller
// runs this again later (the next poll of the short lists) rather than waiting for the next start.
ListRun NameCsvRead(qz::sql::Database& db, const ListSetup& setup);
// The reception list and the recently registered patients: once unchanged since the previous run,
// copied to the data folder and the product's file held until it stays as it was read (with a
// quiet time; removed at once without one), stored, the patients handed on to the instruments,
// then the local file removed. What the product wrote into its file after the read comes back
// under the list's name and is taken as a list of its own, with a log line.
ListRun UkeCsvRead(qz::sql::Database& db, const ListSetup& setup, InstrumentPatientFiles& files);
ListRun RecentNameCsvRead(qz::sql::Database& db, const ListSetup& setup, InstrumentPatientFiles& files);

// The lists' birth dates: "1980/1/5" and "1980-1-5" become "19800105"; anything else stays.
std::string ListBirthDate(std::string_view field);
// The lists' sex words: trimmed, "." removed, 男/男性 and the male animal words "1", 女/女性 and the
// female animal words "2"; `seiEmpty` turns a lone "性" into "". Other text stays.
std::string ListSexWord(std::string_view field, bool seiEmpty);

} // namespace qz::patients
