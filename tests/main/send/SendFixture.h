#pragma once
// A results database in a temporary folder, settings and tables in memory, a fixed clock and a
// captured log: everything a send needs, with helpers to store headers and items.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/foundation/Sqlite.h"
#include "main/send/core/SendEnvironment.h"
#include "main/send/values/SendTables.h"
#include "tests/support/TempDataDir.h"

namespace qz::send::test {

struct Item {
    std::string code, name, value, ijyo = "", from = "", to = "", tani = "", option = "";
};

class SendFixture {
public:
    SendFixture();

    void AddHeader(const std::string& key, const std::string& kiki, const std::string& patientId,
                   const std::string& ymd, const std::string& status = "", const std::string& sex = "",
                   const std::string& hm = "101500");
    void SetHeader(const std::string& key, const std::string& column, const std::string& value);
    void SetHeaderNull(const std::string& key, const std::string& column);
    void AddItems(const std::string& key, const std::vector<Item>& items);
    // Sets a column of the item at `index` (1 for the first AddItems gave).
    void SetItem(const std::string& key, int index, const std::string& column, const std::string& value);
    void AddPatient(const std::string& id, const std::string& name, const std::string& kana,
                    const std::string& sex, const std::string& birth = "19800101");

    // Runs the automatic send of `key` (marked pending) and stops it at its first `step` as a kill
    // would: nothing after that step is made or stored. false when the send never got there.
    bool SendStoppedAt(const std::string& key, SendStep step);

    // Switches a target on and gives it a fresh output folder under `key`.
    std::filesystem::path EnableTarget(const std::string& section, const std::string& key = "Path");
    // A folder below the temporary data folder, created.
    std::filesystem::path Folder(const std::string& name);
    // CP932 bytes of a file, decoded to UTF-8.
    std::string ReadText(const std::filesystem::path& p) const;
    std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& dir) const;
    // The one file a writer left in `dir` (fails the test when there is not exactly one).
    std::filesystem::path OnlyFile(const std::filesystem::path& dir) const;
    // Raw bytes of a file.
    static std::string Bytes(const std::filesystem::path& p);
    // The lines of a text, each without its CR LF.
    static std::vector<std::string> CrLfLines(const std::string& text);

    qz::test::TempDataDir temp;
    qz::sql::Database db;
    MapSettings settings;
    SendTables tables;
    SendCounters counters;
    std::vector<std::string> log;
    std::vector<std::chrono::milliseconds> slept;   // the send's pauses, none of them waited
    SendEnvironment env;
};

// Pages of the linked product as the tests want them to behave.
class FakePages : public LocalPages {
public:
    PageOutcome Call(const std::string& page) override
    {
        calls.push_back(page);
        return outcome;
    }
    bool ServerRunning() override { return running; }
    std::vector<std::string> calls;
    PageOutcome outcome = PageOutcome::Done;
    bool running = true;
};

// The linked product's side of a send, for the link writers' tests: QZ_Base on with its own
// PathLabo folder, the fake pages, and the send's pauses and sounds recorded.
struct LinkedProductStandIn {
    explicit LinkedProductStandIn(SendFixture& fx);
    LinkedProductStandIn(const LinkedProductStandIn&) = delete;
    FakePages pages;
    std::filesystem::path labo;
    std::vector<std::chrono::milliseconds> slept;
    std::vector<std::string> sounds;
};

// Answers the re-send question and records it as "title|message".
class ResendAnswer : public ResendPrompt {
public:
    explicit ResendAnswer(bool ok) : ok_(ok) {}
    bool ConfirmResend(const std::string& message, const std::string& title) override
    {
        asked.push_back(title + "|" + message);
        return ok_;
    }
    std::vector<std::string> asked;
private:
    bool ok_;
};

// A reference master row with the columns the writers' tests set.
TableRow MasterRow(std::string code, std::string name, std::string from, std::string to, std::string output = "0",
                   std::string outName = "", std::string unit = "", std::string instrument = "", std::string kind = "");

// A line of `fields` as written (escapes already in them), each in double quotes, joined by ",",
// ended by CR LF.
std::string QuotedLine(const std::vector<std::string>& fields);

// 2026-03-04 09:08:07 local time.
std::chrono::system_clock::time_point FixedTime();

} // namespace qz::send::test
