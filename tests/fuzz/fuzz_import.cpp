// The result import on a real database file: the input's first byte picks the slot's settings,
// the rest is the bytes of one result file. Whatever the bytes, a scan two minutes after the first
// has taken the file out of the hand-over folder (stored, set aside or dropped), and a file stored
// once is never stored again.
#include "base/foundation/AtomicFile.h"
#include "main/mainwindow/ResultImport.h"
#include "tests/fuzz/FuzzDatabase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fs = std::filesystem;
using namespace qz::mainwindow;

namespace {

struct World : qz::fuzz::FuzzDatabase {
    ImportConfig config;
    World()
    {
        config.handOver = root / "in";
        config.asideFolder = root / "aside";
    }
};

const ImportSlot kSlots[] = {
    {"1900", "0", "0", "1", "0"}, {"1900", "2", "0", "1", "0"}, {"1900", "5", "0", "1", "0"},
    {"1900", "6", "0", "1", "0"}, {"1900", "1", "3", "1", "0"}, {"2360", "0", "0", "1", "0"},
    {"9050", "0", "0", "1", "0"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World w;
    if (size == 0) return 0;
    const ImportSlot& slot = kSlots[data[0] % std::size(kSlots)];
    w.config.slotTable[1] = slot;
    std::error_code ec;
    fs::remove_all(w.config.handOver, ec);
    fs::remove_all(w.config.asideFolder, ec);
    fs::create_directories(w.config.handOver);
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const fs::path file = w.config.handOver / (slot.mcd + "-1-2026121610150000001~QZB.csv");

    ImportHooks hooks;
    hooks.log = [](const std::string&) {};
    ResultImporter importer(w.db, hooks);
    if (!qz::WriteFileAtomic(file, bytes)) return 0;
    // The first scan sees the file; one two minutes later takes it, by then even a file whose
    // format's end never came.
    w.config.now = 1000;
    importer.Run(w.config);
    w.config.now += 120;
    ImportSummary first = importer.Run(w.config);
    if (fs::exists(file) || first.waiting != 0) std::abort();  // nothing may stay behind
    if (first.stored == 1) {
        qz::WriteFileAtomic(file, bytes);
        w.config.now += 120;
        importer.Run(w.config);
        w.config.now += 120;
        ImportSummary again = importer.Run(w.config);
        // The same file put back after it was taken is another arrival: stored again, and gone.
        if (again.stored != 1 || fs::exists(file)) std::abort();
    }
    return 0;
}
