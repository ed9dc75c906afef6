#pragma once
// A results database (DbTest) with a patient drop folder and the import engine over it; `tick`
// runs one set twice, as two timer ticks (the first sees the files, the second takes them).
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "main/patients/kinds/PatientImport.h"
#include "tests/base/database/DbFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::test {

class PatientTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        in = dir.root() / "patients";
        std::filesystem::create_directories(in);
        env.results = [this]() -> qz::sql::Database& { return db; };
        env.log = [this](const std::string& m) { logs.push_back(m); };
        env.dataFolder = dir.dataFolder();
        env.quarantine = dir.dataFolder() / "Quarantine" / "Patient";
        env.clock = [] { return std::chrono::system_clock::from_time_t(LocalTime(2024, 5, 6, 7, 8, 9)); };
        import = std::make_unique<qz::patients::PatientImport>(env);
    }

    // A file of UTF-8 lines, written as CP932 with CR LF.
    void put(const std::string& name, const std::vector<std::string>& lines)
    {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        putBytes(name, qz::ToCp932(text));
    }
    void putBytes(const std::string& name, const std::string& bytes) { qz::WriteFileAtomic(in / name, bytes); }
    bool present(const std::string& name) const { return std::filesystem::exists(in / name); }

    qz::patients::PatientReadResult once(const std::string& kind, const std::string& file = "", bool animal = false)
    {
        return import->Read({kind, in, file, animal});
    }
    qz::patients::PatientReadResult tick(const std::string& kind, const std::string& file = "", bool animal = false)
    {
        once(kind, file, animal);
        return once(kind, file, animal);
    }
    // Patients as "ID|SHIMEI|SHIMEIKANA|SEX|BIRTHYMD|KOMOKU08", in ID order.
    std::vector<std::string> patients(const std::string& columns = "KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU08")
    {
        return rows("SELECT " + columns + " FROM T_KANJYA ORDER BY KANJYAID");
    }

    std::filesystem::path in;
    qz::patients::PatientImportEnv env;
    std::unique_ptr<qz::patients::PatientImport> import;
    std::vector<std::string> logs;
};

} // namespace qz::test
