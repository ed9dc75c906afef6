/*
 * Sets up what Kenshin3Edit needs and wraps it in short calls: a patient row, a header that names
 * the patient by ID, then a send by the header's key. All calls work on the one fixture `fx`, and
 * RunFolders reads back what the sends left under `out`.
 */
#include "tests/main/send/HealthCheckFolder.h"

#include <algorithm>

#include "base/foundation/Sqlite.h"
#include "main/send/healthcheck/HealthCheckWriters.h"

namespace fs = std::filesystem;

namespace qz::send::test {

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
    // Changes the row AddPatient has just made, so that call must come first. The symbol and the
    // address hold &, < and >, which break an XML document if they are written unescaped.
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
    // A directory iterator gives no fixed order. Sorting puts a run ending in _1 before _2, so
    // tests can index runs by age; as text, _10 would come before _2.
    std::sort(folders.begin(), folders.end());
    return folders;
}

} // namespace qz::send::test
