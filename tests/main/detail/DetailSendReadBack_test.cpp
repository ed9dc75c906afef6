// The detail window's send on a stored record: two of three items ticked reach the linked
// product's link file and the YUYAMA file, and nothing else does; both files are read back with
// Python's csv module as CP932, as a receiving system reads them.
#include "main/detail/FormDataEdit.h"
#include "main/send/detail/DataSendMeisai.h"
#include "tests/main/detail/DetailFixture.h"
#include "tests/main/send/SendFixture.h"
#include "tests/support/ReadText.h"

#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const char* kReader = R"PY(
import csv, sys
for name in sys.argv[1:]:
    with open(name, encoding='cp932', newline='') as f:
        rows = list(csv.reader(f))
    assert all(len(r) == 15 for r in rows), rows
    print(' '.join(r[4] + '=' + r[10] for r in rows))
)PY";

} // namespace

TEST(DetailSendRoad, TickedItemsReachTheLinkFileAndTheYuyamaFileOnly)
{
    qz::send::test::SendFixture fx;
    fx.AddPatient("123", "山田花子", "ﾔﾏﾀﾞ ﾊﾅｺ", "2");
    fx.AddHeader("00000001", "0120", "123", "20260304", "20", "", "091500");
    fx.AddItems("00000001", {{"C1", "GLU", "120.5"}, {"C2", "TP", "7.1"}, {"C3", "ALB", "4.4"}});
    fx.settings.Set("QZ_Base", "Output", "1");
    const fs::path labo = fx.Folder("labo");
    fx.settings.Set("QZ_Base", "PathLabo", labo.string());
    const fs::path yuyama = fx.EnableTarget("YUYAMA");

    qz::detail::test::FakePrompter prompter;
    qz::detail::FormDataEdit form(fx.db, qz::detail::DetailSettings{}, "00000001", &prompter,
                                  [&](const std::string& keyNo, const std::vector<std::string>& codes) {
                                      return qz::send::DataSendMeisai(fx.env, keyNo, codes);
                                  });
    auto* tree = form.findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    form.tickItem(0, true);
    form.tickItem(2, true);
    form.send();
    EXPECT_EQ(prompter.questions, (std::vector<std::string>{"2件のデータを出力します。"}));
    EXPECT_EQ(prompter.last(), "出力完了しました。") << (fx.log.empty() ? "" : fx.log.back());

    const fs::path link = fx.OnlyFile(labo), yuyamaFile = fx.OnlyFile(yuyama);
    const fs::path script = fx.temp.root() / "read.py", parsed = fx.temp.root() / "parsed.txt";
    std::ofstream(script) << kReader;
    const std::string cmd = "/usr/bin/python3 " + script.string() + " " + link.string() + " " + yuyamaFile.string() +
                            " > " + parsed.string() + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << qz::test::ReadCp932Text(parsed);
    EXPECT_EQ(qz::test::ReadCp932Text(parsed), "C1=120.5 C3=4.4\nC1=120.5 C3=4.4\n");
    // The detail send leaves the record's status alone.
    qz::sql::Statement st(fx.db, "SELECT STATUS FROM T_KENSAHEAD WHERE KEYNO = '00000001'");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "20");
}
