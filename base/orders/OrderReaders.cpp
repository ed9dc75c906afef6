/*
 * Holds the link table and turns one of its rows into the FileRule that the shared file pass runs.
 * Read finds the row by the link's kind, copies its pattern, list file, databases and reader
 * functions into a rule, and hands that to ReadFiles with the slot and folder. The environment
 * given at construction supplies the clock and the log, which the archive copier and LogOnce use.
 */
#include "base/orders/OrderReaders.h"

#include "base/foundation/Files.h"
#include "base/orders/LinkReading.h"

namespace fs = std::filesystem;

namespace qz::orders {

namespace {

using namespace links;

// ---- the link table ------------------------------------------------------------------------

enum Uses { kResults = 1, kOrders = 2 };

struct LinkRow {
    std::string_view kind;
    std::string_view pattern;
    std::string_view workList;
    bool workListBlankEnd;
    // Bits of Uses, tested one by one in Read: kResults | kOrders (1 + 2 = 3) sets both
    // usesResults and usesOrders.
    int uses;  // databases written
    bool identityInOrders;
    bool archive;
    Outcome (*read)(Context&);
    Outcome (*finish)(Context&);
    const char* doneLog;
};

const LinkRow kLinks[] = {
    {"1", "*.txt", "WkOrder.txt", false, kResults, false, true, ReadQualis, nullptr, nullptr},
    {"2", "*.txt", "WkOrder.txt", false, kResults, false, true, ReadIppo, nullptr, nullptr},
    {"3", "*.txt", "WkOrderR.txt", true, kResults, false, true, ReadQZBase, nullptr, nullptr},
    {"5", "*.csv", "WkOrder.txt", true, kResults, false, true, ReadKenshin, nullptr, nullptr},
    {"6", "irai*.dat", "WkOrderT.txt", true, kResults, false, true, ReadTosmec, nullptr, nullptr},
    {"7", "*.dat", "WkOrderH.txt", true, kResults, false, true, ReadHiSeed, nullptr, nullptr},
    {"8", "*.labo", "WkOrderR.txt", false, kOrders, true, false, ReadQZOrder, nullptr, nullptr},
    {"9", "*.txt", "WkOrderY.txt", true, kResults, false, true, ReadYuyama, nullptr, nullptr},
    {"10", "dynaorder*.txt", "WkOrderD.txt", false, kResults | kOrders, true, false, ReadDynamics, nullptr,
     "オーダデータ取得完了(OrderDyna) -- :"},
    {"11", "*.txt", "WkOrderRacco.txt", false, kResults | kOrders, true, true, ReadRacco, StoreRacco,
     "オーダデータ取得完了(OrderRacco) -- :"},
};

} // namespace

OrderReaders::OrderReaders(OrderEnv env) : env_(std::move(env))
{
    // The callback captures this and asks Now() at each call, so the copier follows env_.clock
    // like the readers do.
    archive_ = std::make_unique<qz::ArchiveCopier>(fs::path(), [this] { return Now(); });
}

// Defined here because the header only forward-declares ArchiveCopier, and unique_ptr needs the
// full type to delete it.
OrderReaders::~OrderReaders() = default;

std::chrono::system_clock::time_point OrderReaders::Now() const
{
    return env_.clock ? env_.clock() : std::chrono::system_clock::now();
}

void OrderReaders::LogOnce(const std::string& key, const std::string& message)
{
    // The message is part of the key, so a new message under the same key is still logged.
    if (logged_.insert(key + "\n" + message).second && env_.log) env_.log(message);
}

OrderReadResult OrderReaders::Read(std::string_view kind, int slot, const fs::path& folder, std::string_view link,
                                   const OrderSetup& setup)
{
    for (const LinkRow& r : kLinks)
        if (r.kind == kind) {
            FileRule rule;
            rule.pattern = std::string(r.pattern);
            rule.workList = std::string(r.workList);
            rule.workListBlankEnd = r.workListBlankEnd;
            rule.usesResults = (r.uses & kResults) != 0;
            rule.usesOrders = (r.uses & kOrders) != 0;
            rule.identityInOrders = r.identityInOrders;
            rule.archive = r.archive;
            rule.read = r.read;
            if (r.finish) rule.finish = r.finish;
            // A std::string must not be built from a null pointer, hence the empty text for links
            // without a message.
            rule.doneLog = r.doneLog ? r.doneLog : "";
            return ReadFiles(rule, slot, folder, link, setup);
        }
    // A kind without a row, such as "4", touches no file and returns zero counts.
    return {};
}

} // namespace qz::orders
