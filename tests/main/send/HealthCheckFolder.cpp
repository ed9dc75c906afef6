#include "tests/main/send/HealthCheckFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "main/foundation/AtomicFile.h"
#include "main/foundation/Sqlite.h"
#include "main/send/healthcheck/HealthCheckWriters.h"

extern char** environ;

namespace fs = std::filesystem;

namespace qz::send::test {

void WriteSchemaStandIns(const fs::path& dataFolder)
{
    const fs::path xsd = dataFolder / "XSD";
    fs::create_directories(xsd);
    const std::string stub = "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>\n";
    for (const char* name : {"cc08_V08.xsd", "co08_V08.xsd", "hc08_V08.xsd", "su08_V08.xsd", "datatypes_hcgv08.xsd",
                             "datatypes-base_hcgv08.xsd", "narrativeBlock_hcgv08.xsd", "voc_hcgv08.xsd"})
        qz::WriteFileAtomic(xsd / name, stub);
    qz::WriteFileAtomic(xsd / "ix08_V08.xsd", std::string("<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/"
                                                          "2001/XMLSchema\" targetNamespace=\"") +
                                                  kIndexNamespace + "\"/>\n");
    qz::WriteFileAtomic(xsd / "su08_V08.xml", "<?xml version=\"1.0\"?>\n<summary/>\n");
}

std::string CheckSubmission(const fs::path& runFolder, const std::vector<std::string>& examDates,
                            const std::vector<fs::path>& csvFiles)
{
    // The system's interpreter, where the Debian python3-lxml package is installed.
    std::vector<std::string> args = {"/usr/bin/python3", QZ_HEALTHCHECK_CHECKER, runFolder.string()};
    args.insert(args.end(), examDates.begin(), examDates.end());
    if (!csvFiles.empty()) args.push_back("--csv");
    for (const auto& f : csvFiles) args.push_back(f.string());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const fs::path report = runFolder.parent_path() / "check_report.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return "python3 could not be started";
    int status = 0;
    waitpid(pid, &status, 0);
    std::string text;
    qz::ReadFileBytes(report, text);
    fs::remove(report);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    return text.empty() ? "checker failed" : text;
}

Kenshin3Bench::Kenshin3Bench()
{
    out = fx.EnableTarget("Kenshin3");
    for (auto [k, v] : {std::pair{"KikanCD", "1310000001"}, {"HokenNo", "06139999"}, {"SeikyuKikanName", "健診クリニック"},
                        {"SeikyuKikanTEL", "03-1234-5678"}, {"SeikyuKikanYUBIN", "100-0002"},
                        {"SeikyuKikanADD", "東京都千代田区1-1"}})
        fx.settings.Set("Kenshin3", k, v);
    fx.settings.Set("User", "AppPath", fx.temp.dataFolder().string());
    WriteSchemaStandIns(fx.temp.dataFolder());
}

void Kenshin3Bench::Patient(const std::string& id, const std::string& birth, const std::string& kind,
                            const std::string& insurer)
{
    fx.AddPatient(id, "山田花子", "ﾔﾏﾀﾞ ﾊﾅｺ", "2", birth);
    qz::sql::Statement st(fx.db, "UPDATE T_KANJYA SET KOMOKU03 = '記号&1', KOMOKU04 = '123', KOMOKU05 = ?, "
                                 "KOMOKU07 = '100-0001', KOMOKU08 = '東京都<千代田区>', KOMOKU14 = ? WHERE KANJYAID = ?");
    st.bindAll(insurer, kind, id);
    st.run();
}

void Kenshin3Bench::Record(const std::string& key, const std::string& id, const std::string& date, const std::string& status)
{
    fx.AddHeader(key, "9060", id, date, status);
}

SendResultCode Kenshin3Bench::Send(const std::string& key)
{
    SendContext ctx{fx.env, key, "9060", "", "", "2"};
    return Kenshin3Edit(ctx);
}

std::vector<fs::path> Kenshin3Bench::RunFolders() const
{
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(out)) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    return folders;
}

} // namespace qz::send::test
