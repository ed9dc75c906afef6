// The patient-file import on a real database file: the input's first byte picks the kind, the
// rest is the bytes of one file the other system dropped. Whatever the bytes, a tick two minutes
// after the first has taken the file out of the folder (its patients stored, or set aside in the
// quarantine): by then a file of no bytes, or one whose format's end never came, is taken as it is.
#include "base/foundation/AtomicFile.h"
#include "main/patients/kinds/KindTable.h"
#include "main/patients/kinds/PatientImport.h"
#include "tests/fuzz/FuzzDatabase.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fs = std::filesystem;
using namespace qz::patients;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static qz::fuzz::FuzzDatabase w;
    if (size == 0) return 0;
    const std::string kind = std::to_string(2 + data[0] % 14);
    const KindRow* row = FindKind(kind);
    if (row == nullptr) std::abort();
    const fs::path folder = w.root / "in";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);

    std::string ext(row->passes[0]);
    if (ext.empty() || ext == "*") ext = "txt";
    const std::string name = "patients." + ext;
    if (!qz::WriteFileAtomic(folder / name, std::string(reinterpret_cast<const char*>(data + 1), size - 1))) return 0;

    PatientImportEnv env;
    env.results = [] () -> qz::sql::Database& { return w.db; };
    env.log = [](const std::string&) {};
    env.dataFolder = w.root / "data";
    env.quarantine = w.root / "aside";
    env.clock = [] { return std::chrono::system_clock::time_point(std::chrono::hours(24 * 20800)); };
    std::int64_t now = 1000;
    env.seconds = [&now] { return now; };
    PatientImport import(env);
    PatientSet set;
    set.kind = kind;
    set.folder = folder;
    set.file = row->folderOnly ? "" : name;
    set.set = 1;
    import.Read(set);  // the first tick only sees the file
    now += 120;
    const PatientReadResult r = import.Read(set);
    if (r.waiting || fs::exists(folder / name)) std::abort();  // nothing may stay behind
    return 0;
}
