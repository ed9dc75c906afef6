#include "capture2/orders/OrderImport.h"

#include "capture/common/CaptureContext.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/SettingsTable.h"
#include "capture2/orders/OrderTests.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Files.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "base/orders/OrderReaders.h"

#include <algorithm>
#include <cstdlib>

namespace fs = std::filesystem;

namespace qz::capture2 {
namespace {

using qz::orders::OrderReaders;

constexpr int kTestField = 40;   // test names from this field on
constexpr int kTestSlots = 79;   // codes a line keeps
constexpr const char* kBlankLine = "空行";  // no order, no data: passed over

} // namespace

const OrderImportMember* OrderImportOf(std::string_view routine)
{
    for (const OrderImportMember& m : kOrderImports)
        if (m.routine == routine) return &m;
    return nullptr;
}

int OrderFileFind(int kind, const fs::path& folder)
{
    const char* pattern = kind == 1 ? "*.csv" : kind == 2 ? "*.txt" : kind == 3 ? "*uke.txt" : nullptr;
    if (!pattern || folder.empty()) return 0;
    return qz::FileExistence(folder / pattern) ? 1 : 0;
}

OrderLine OrderLineRow(std::string_view line, const std::vector<OrderTest>& table)
{
    OrderLine out;
    std::vector<std::string> f = qz::Split(line, ',');
    for (std::string& v : f) v = qz::Trim(v);
    auto at = [&](std::size_t i) -> const std::string& {
        static const std::string kNone;
        return i < f.size() ? f[i] : kNone;
    };
    if (f.size() < 5 || at(0).empty() || at(1).empty() || at(3).empty() || at(4).empty()) {
        out.problem = line.find_first_not_of(' ') == std::string_view::npos ? kBlankLine : "キー項目なし";
        return out;
    }
    qz::orders::OrderRow& r = out.row;
    r.ymd = at(0), r.renban = at(1), r.hm = at(2), r.orderCd = at(3), r.kikiCd = at(4);
    r.name = at(5), r.kana = at(6), r.kanjyaId = at(7), r.sex = at(8), r.age = at(9), r.doctor = at(10);
    r.saiketuHm = at(11), r.sikyu = at(12), r.info = at(13);
    r.zairyo1 = at(15), r.zairyo2 = at(16), r.nyubi = at(17), r.kentai1 = at(18), r.kentai2 = at(19), r.nyou = at(20);
    for (std::size_t i = kTestField; i < f.size(); ++i) {
        std::string_view code = OrderTestCode(table, f[i]);
        if (code.empty()) {
            if (!f[i].empty()) out.unknown.push_back(f[i]);
            continue;
        }
        ++out.found;
        if (static_cast<int>(r.items.size()) < kTestSlots) r.items.emplace_back(code);
    }
    r.count = out.found;
    return out;
}

OrderImport::OrderImport(const qz::capture::CaptureContext& ctx, std::function<qz::sql::Database&()> orderDb)
    : ctx_(ctx)
{
    qz::orders::OrderEnv env;
    env.openOrderDb = std::move(orderDb);
    env.log = [this](const std::string& m) { qz::capture::LogPaneAndFile(ctx_, m, m); };
    // The slot's quiet time on the program's clock: an order file is read only once its writer is done.
    env.seconds = [this] { return ctx_.Now().Seconds(); };
    env.ready.quietSeconds = std::max(0, ctx_.settings.quietSeconds);
    env.ready.emptySeconds = qz::ReadyFiles::kEmptySeconds;
    readers_ = std::make_unique<OrderReaders>(std::move(env));
}

OrderImport::~OrderImport() = default;

int OrderImport::Run(const OrderImportMember& member, const fs::path& folder)
{
    const std::vector<OrderTest> table = OrderTestTableOf(member.code, ctx_.mcd);
    const fs::path data(ctx_.baseFolder);

    OrderReaders::FileRule rule;
    rule.pattern = std::string(member.pattern);
    rule.usesOrders = true;
    rule.identityInOrders = true;
    rule.archive = false;  // the order CSV files are deleted once stored, without a copy
    rule.workList = std::string(member.workFile);  // the files found, then an empty line
    rule.workListBlankEnd = true;
    rule.read = [&](OrderReaders::Context& c) {
        qz::orders::OrderWriter writer(*c.orders, qz::orders::SecondValues::Clear);
        OrderReaders::Outcome out;
        const std::string storedAt = ctx_.Now().Stamp();  // the file's lines are stored together
        const std::vector<std::string> lines = qz::capture::SplitTableLines(c.text);
        // The file is whole when it is read (its writer is done), so its last line is a line even
        // without its end; a test name cut short is no name of the table, and is said below.
        for (std::size_t n = 0; n < lines.size(); ++n) {
            OrderLine line = OrderLineRow(lines[n], table);
            const std::string why = "オーダ行が不正なため取込まない(" + line.problem + ") :" + c.file.string() + ":" +
                                    std::to_string(n + 1) + "行目";
            if (line.problem == kBlankLine) {
                c.log(why);
                continue;
            }
            if (!line.problem.empty()) {
                // The lines are orders of their own: one the import cannot take costs only itself,
                // and is kept as it came (the frame copies it to the quarantine).
                c.log(why);
                c.refused += qz::ToCp932(lines[n]) + "\r\n";
                continue;
            }
            // A test the analyser would not be asked for: said, so that the order can be put right.
            for (const std::string& name : line.unknown)
                c.log("検査項目表にない検査名のため送らない(" + name + ") :" + c.file.string() + ":" +
                      std::to_string(n + 1) + "行目");
            if (line.found > qz::orders::kItemColumns)
                c.log("検査項目が40を超えたため項目列なし :" + line.row.orderCd + ":" + std::to_string(line.found));
            line.row.kentaiCmt = storedAt;
            writer.Save(line.row);
            ++out.stored;
        }
        return out;
    };

    qz::orders::OrderSetup setup;
    setup.dataFolder = data;
    int slot = std::atoi(ctx_.slot.c_str());
    const qz::orders::OrderReadResult result = readers_->ReadFiles(rule, slot < 1 || slot > 10 ? 1 : slot, folder,
                                                                   ctx_.slot, setup);
    // Said only of files whose orders went in or that held nothing: a file kept (the order
    // database cannot be used, a store refused) is not done.
    if (result.taken > 0 || result.emptied > 0) qz::capture::LogMessage(ctx_, "オーダデータ取得完了(Edit) -- ");
    return result.stored;
}

} // namespace qz::capture2
