#pragma once
// The readers of the order folders (order links 1, 2, 3, 5, 6, 7, 8, 9, 10 and 11), run by the
// main timer for a slot's order link. Every link goes through one order-file pass: a file is
// taken only once it is stable (same size and time at two ticks in a row), its rows are stored
// in one transaction together with the file's identity, an archive copy is made in OLog, and only
// then is the file deleted. A file that cannot be stored stays (logged once); a file whose
// identity is already stored is removed without storing it again; a busy or missing database
// leaves the files for a later tick. What differs between the links is a row of the link table.
#include "main/orders/OrderRows.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace qz { class SettingsTable; class ArchiveCopier; }

namespace qz::orders {

struct OrderSlot {
    std::string mcd, name, orderPt, orderPt2, orderXs, orderPathRosyu;
};

// What the readers take from the settings, read by the caller at each tick.
struct OrderSetup {
    std::array<OrderSlot, 11> slotTable{};  // 1..10
    bool barOrderOut = false;           // BarCode/BarOrderOut "1"
    std::filesystem::path dataFolder;
    std::filesystem::path kanjaFile;    // patient hand-over file of order link 5; empty: none
    std::filesystem::path dynaOutPath;  // pass-on folder of order link 10; empty: none
    // Order-code maps (empty tables when a map is not loaded).
    const qz::SettingsTable* toshiba = nullptr;
    const qz::SettingsTable* hitachi = nullptr;
    const qz::SettingsTable* yuyama = nullptr;
    const qz::SettingsTable* dyna = nullptr;
    const qz::SettingsTable* racco = nullptr;
};

struct OrderEnv {
    std::function<qz::sql::Database&()> results;
    // Opens the order database; throws when it cannot be opened. Closed again after each call.
    std::function<qz::sql::Database&()> openOrderDb;
    std::function<void()> closeOrderDb;
    std::function<void(const std::string&)> log;
    std::function<void(const Label&)> printLabel;
    std::function<std::chrono::system_clock::time_point()> clock;  // empty: the system clock
};

struct OrderReadResult {
    int stored = 0;          // orders (rows, headers or cancels) stored
    std::string statusText;  // for the status bar, "" when nothing to show
};

class OrderReaders {
public:
    explicit OrderReaders(OrderEnv env);
    ~OrderReaders();

    // Reads the order folder of one slot's order link (`kind` "1".."11", `link` "1" or "2").
    OrderReadResult Read(std::string_view kind, int slot, const std::filesystem::path& folder, std::string_view link,
                         const OrderSetup& setup);

    struct Context;
    struct Outcome {
        int stored = 0;
        bool keep = false;    // leave the file (why: the log text)
        std::string why;
        std::string status;   // status-bar text
    };

private:
    std::chrono::system_clock::time_point Now() const;
    void LogOnce(const std::string& key, const std::string& message);

    OrderEnv env_;
    std::unique_ptr<qz::ArchiveCopier> archive_;
    // Size and modification time of each listed file at the previous call, per folder.
    std::map<std::string, std::map<std::string, std::pair<std::uintmax_t, std::int64_t>>> seen_;
    std::set<std::string> logged_;
};

// The veterinary work request of instrument code 1410: one XML document for the patient in
// `folder`, named "<ID as ten digits>_<YYYYMMDDHHMMSS>.xml". Returns "" when written, else the
// message to show (the capture program is then not started).
inline constexpr const char* kXmlFolderMissing = "XMLファイルを出力するフォルダが指定されていません。";
std::string OrderXmlWorkRequest(qz::sql::Database& results, std::string_view kanjyaId,
                                const std::filesystem::path& folder, std::chrono::system_clock::time_point now,
                                std::filesystem::path* written = nullptr);
// The document itself (without the byte-order mark).
std::string WorkRequestXml(std::string_view kanjyaId, std::string_view kana, std::string_view species,
                           std::string_view animalSex, std::chrono::system_clock::time_point now);

} // namespace qz::orders
