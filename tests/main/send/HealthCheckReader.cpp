/*
 * Writes placeholder schema files for a send to find, and checks a finished submission folder by
 * running a Python script in a child process. CheckSubmission turns the script's exit status and
 * printed output into one string, where empty means success, so a test can compare it with "" and
 * see the script's messages on failure.
 */
#include "tests/main/send/HealthCheckReader.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/foundation/AtomicFile.h"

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
    // These pointers reach into the strings of `args`, so `args` must be complete before this loop
    // and must outlive the spawn.
    for (auto& a : args) argv.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    // The report lies beside the run folder, so the script finds no foreign file in the folder it
    // checks.
    const fs::path report = runFolder.parent_path() / "check_report.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Runs after the open above, so errors such as a Python traceback land in the same report as
    // normal output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return "python3 could not be started";
    int status = 0;
    waitpid(pid, &status, 0);
    std::string text;
    qz::ReadFileBytes(report, text);
    // The parent is the folder that RunFolders lists, so a report left behind would count as a
    // run.
    fs::remove(report);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    // A script that fails or is killed without printing still gives a non-empty result, so it
    // can't pass for success.
    return text.empty() ? "checker failed" : text;
}

} // namespace qz::send::test
