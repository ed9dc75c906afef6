#pragma once
// Ostrel2's order CSV import: order files that an ordering system drops below the slot's order
// folder become rows of T_ORDER in the order database, for the analyser's order queries.
//
// Usage (on the receive worker, between two messages, never inside an exchange):
//   OrderImport import(ctx, [&]() -> qz::sql::Database& { return orderDb; });
//   if (OrderFileFind(1, folder) == 1)                   // when the loop's OrderPolling looks
//       import.Run(*OrderImportOf("OrderGet1650"), folder);
//
// One file is one transaction: it is read once it is stable, its lines are stored together and
// only then is it archived and deleted; a file that cannot be stored stays for a later pass.
#include "base/orders/OrderRows.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; }
namespace qz::capture { struct CaptureContext; }
namespace qz::orders { class OrderReaders; }

namespace qz::capture2 {

struct OrderTest;

// One member of the import: which instrument's files, in which order folder, through which test
// table, listed in which work file of the data folder.
struct OrderImportMember {
    std::string_view routine;    // "OrderGet1650"
    std::string_view code;       // instrument code of the test table
    std::string_view folderKey;  // "OrderPath" or "OrderPath2" of the slot's section
    std::string_view pattern;    // "1650*.csv"
    std::string_view workFile;   // "WkOrder1650.txt"
};
inline constexpr OrderImportMember kOrderImports[] = {
    {"OrderGet1650", "1650", "OrderPath", "1650*.csv", "WkOrder1650.txt"},
    {"OrderGet1190", "1190", "OrderPath", "1190*.csv", "WkOrder1190.txt"},
    {"OrderGet0980", "0980", "OrderPath", "0980*.csv", "WkOrder0980.txt"},
    {"OrderGet1660", "1660", "OrderPath", "1660*.csv", "WkOrder1660.txt"},
    {"OrderGet1660_2", "1660", "OrderPath2", "1660*.csv", "WkOrder1660_2.txt"},
    {"OrderGet1730", "1730", "OrderPath", "1730*.csv", "WkOrder1730.txt"},
};
const OrderImportMember* OrderImportOf(std::string_view routine);

// 1 when `folder` itself holds an ordinary, not hidden file named "*.csv" (kind 1), "*.txt"
// (kind 2) or "*uke.txt" (kind 3), extensions without regard to case; 0 otherwise, also for a
// missing folder or another kind.
int OrderFileFind(int kind, const std::filesystem::path& folder);

// One order line as it goes to T_ORDER, or why it cannot: fields 0-20 by position (14 is not
// stored), test names from field 40 on through the table; `found` counts every name found,
// `codes` keeps the first 79 of them.
struct OrderLine {
    qz::orders::OrderRow row;
    int found = 0;
    std::string problem;  // "" when the line is an order
    std::vector<std::string> unknown;  // test names the table does not have, in line order
};
OrderLine OrderLineRow(std::string_view line, const std::vector<OrderTest>& table);

class OrderImport {
public:
    // `orderDb` gives the run's connection to the order database (it may throw when the database
    // cannot be opened: the files then wait for a later pass).
    OrderImport(const qz::capture::CaptureContext& ctx, std::function<qz::sql::Database&()> orderDb);
    ~OrderImport();

    // One pass of `member` over `folder`: the number of order lines stored.
    int Run(const OrderImportMember& member, const std::filesystem::path& folder);

private:
    const qz::capture::CaptureContext& ctx_;
    std::unique_ptr<qz::orders::OrderReaders> readers_;
};

} // namespace qz::capture2
