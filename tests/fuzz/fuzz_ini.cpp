// The settings-file reader and writer on arbitrary file bytes: look-ups, the whole-file read, an
// update, and the loader's editor on the same bytes.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/NtIni.h"
#include "tests/fuzz/FuzzFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    bool found = false;
    qz::ini::Lookup(bytes, "User", "AppPath", found);
    qz::ini::Entries(bytes);
    qz::ini::Unreadable(bytes);
    const std::string updated = qz::ini::Update(bytes, "User", "MCCnt", "3");
    // The update is found again, whatever the file held.
    if (qz::ini::Lookup(updated, "User", "MCCnt", found) != "3" || !found) std::abort();

    const auto folder = qz::fuzz::FreshFolder();
    if (!qz::WriteFileAtomic(folder / qz::NtIni::kFileName, bytes)) return 0;
    qz::NtIni ini(folder);
    ini.GetValue("MC1", "Mcd", "0000");
    ini.ReadAll();
    ini.WriteValue("MC2", "Name", "機器2");
    if (ini.GetValue("MC2", "Name", "") != "機器2") std::abort();
    return 0;
}
