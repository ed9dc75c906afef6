#include "capture/common/StartTables.h"
#include "capture2/parsers/ChemistryFrames.h"
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/parsers/PaneClosing.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace {

using qz::parsers::test::Harness;
using qz::parsers::test::Record;
using namespace qz::capture2;

// A result frame: patient at 15, MMDDYY at 33, HHMM at 39, the block count at 49, blocks from 52.
std::string Frame(const std::string& patient, const std::string& mmddyy, const std::string& hhmm,
                  const std::vector<std::string>& blocks, const char* count = nullptr)
{
    Record r(51);
    r.At(1, "\x02").At(2, ":").At(15, patient).At(33, mmddyy).At(39, hhmm);
    char n[8];
    std::snprintf(n, sizeof n, "%03zu", blocks.size());
    r.At(49, count ? count : n);
    std::string text = r.str();
    for (const std::string& b : blocks) text += b;
    return text;
}

void LoadTables(Harness& h) { *h.ctx.Process().tables = qz::capture::LoadStartTables(h.ctx); }

TEST(ChemistryFrames, ResultsOfThe7180WithTheBuiltInItems)
{
    Harness h("2140");
    LoadTables(h);
    h.Run(Hitachi7180Edit, {Frame("000123       ", "121626", "0930", {"  1   6.8 ", " 25   105H", " 99012.30h",
                                                                      " 27  <0.1@", " 37     0 ", " 46  ----*"})});
    const auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "20261216,093000,0,123,2140,Analyser,000000,2140010,TP,,,,,6.8,,HVM,,,");
    EXPECT_EQ(lines[1], "20261216,093000,0,123,2140,Analyser,000000,2140250,GLU,,,,,105,,HVM,,,第1標準液吸光度異常");
    EXPECT_EQ(h.Fields(2)[7], "未登録99");
    EXPECT_EQ(h.Fields(2)[8], "未登録99");
    EXPECT_EQ(h.Fields(2)[13], "12.30");
    EXPECT_EQ(h.Fields(2)[18], "h");
    EXPECT_EQ(h.Fields(3)[13], "＜0.1");
    EXPECT_EQ(h.Fields(3)[18], "偶発誤差［R－4 s］");
    // A measured zero stays; HPAb and 生食 take the codes the order answer uses.
    EXPECT_EQ(h.Fields(4)[13], "0");
    EXPECT_EQ(h.Fields(4)[7], "2140280");
    EXPECT_EQ(h.Fields(4)[8], "HPAb");
    EXPECT_EQ(h.Fields(5)[7], "2140290");
    EXPECT_EQ(h.Fields(5)[13], "----");
    EXPECT_EQ(h.Fields(5)[18], "編集済項目");
    bool unnamed = false;
    for (const std::string& l : h.pane) unnamed |= l == "検査名設定なし -- CD：99 2140-123-0:2026-12-16 10:20:30";
    EXPECT_TRUE(unnamed);
}

TEST(ChemistryFrames, EachFrameKeepsItsOwnPatientAndTime)
{
    Harness h("2140");
    LoadTables(h);
    h.Run(Hitachi7180Edit, {Frame("A1", "121626", "0930", {"  1   6.8 "}), "",
                            Frame("B2", "121726", "1015", {"  2   4.1 "}), Frame("C3", "121726", "1020", {})});
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0][0].substr(0, 22), "20261216,093000,0,A1,2");
    EXPECT_EQ(files[1][0].substr(0, 22), "20261217,101500,0,B2,2");
    // The files go over once the call is read whole: each closing line names the last frame's patient.
    EXPECT_EQ(qz::parsers::test::ClosingLinesOf(h.pane),
              std::vector<std::string>(2, "出力完了(Write) -- 2140-C3-0"));
}

TEST(ChemistryFrames, PatientIdRulesAndTheCommandLine)
{
    Harness h("2140");
    LoadTables(h);
    h.Run(Hitachi7180Edit, {Frame("             ", "121626", "0930", {"  1   6.8 "})});
    EXPECT_EQ(h.Fields(0)[3], "0");
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P77";
    h.Run(Hitachi7180Edit, {Frame("000123", "121626", "0930", {"  1   6.8 "})});
    EXPECT_EQ(h.Fields(0)[3], "P77");
}

// These parsers write field 3 as "0", not the command line's entry key; the program's own key is
// not changed by a reception, so what reads it afterwards (the next parse, the log lines) still
// has the command line's.
TEST(ChemistryFrames, FieldThreeIsZeroAndTheCommandLinesKeyStays)
{
    Harness h("2140");
    LoadTables(h);
    h.ctx.entryKey = "K9";
    h.Run(Hitachi7180Edit, {Frame("000123", "121626", "0930", {"  1   6.8 "})});
    EXPECT_EQ(h.Fields(0)[2], "0");
    EXPECT_EQ(h.ctx.entryKey, "K9");
}

TEST(ChemistryFrames, NoTestBlockGivesNoFile)
{
    Harness h("2140");
    LoadTables(h);
    auto report = h.Run(Hitachi7180Edit, {Frame("A1", "121626", "0930", {}), Frame("A1", "121626", "0930", {}, "ab ")});
    EXPECT_TRUE(report.handedOver.empty());
    EXPECT_TRUE(report.deletedEmpty);
    EXPECT_EQ(h.pane.back().rfind("Size=0のため出力なし -- 2140-A1-0:", 0), 0u);
}

TEST(ChemistryFrames, The3100ReadsItsOwnItemTable)
{
    Harness h("2990");
    LoadTables(h);  // no file: every test is unregistered, and the start says so
    EXPECT_EQ(h.pane.back(), "検査項目データなし --  2990:2026-12-16 10:20:30");
    h.Run(Hitachi3100Edit, {Frame("A1", "121626", "0930", {"  1   6.8 "})});
    EXPECT_EQ(h.Fields(0)[8], "未登録1");

    ASSERT_TRUE(qz::WriteFileAtomic(std::filesystem::path(h.ctx.baseFolder) / "QZ_KENSAKOMOKU2990.DAT",
                                    qz::ToCp932("'instrument,test,name,code\r\n2990,1,TP,2990010\r\n2990,1,XX,2990999\r\n"
                                                "2990,37,HPAb,2990280\r\n")));
    LoadTables(h);
    EXPECT_EQ(h.pane.back(), "検査項目データ受信 --  3 2990:2026-12-16 10:20:30");
    h.Run(Hitachi3100Edit, {Frame("A1", "121626", "0930", {"  1   6.8 ", " 37    12 "})});
    EXPECT_EQ(h.Fields(0)[7], "2990010");
    EXPECT_EQ(h.Fields(0)[8], "TP");
    EXPECT_EQ(h.Fields(1)[7], "2990280");
}

// Frames cut anywhere, or claiming more blocks than they hold, never stop the parsers.
TEST(ChemistryFrames, CutFramesAreReadAsFarAsTheyGo)
{
    Harness h("2140");
    LoadTables(h);
    const std::string whole = Frame("A1", "121626", "0930", {"  1   6.8 ", " 25   105H"}, "099");
    for (std::size_t n = 0; n <= whole.size(); n += 3) {
        auto report = h.Run(Hitachi7180Edit, {whole.substr(0, n), "\x02:" + std::string(n, '\xff')});
        EXPECT_FALSE(report.failed) << n;
    }
    h.Run(Hitachi7180Edit, {whole});
    EXPECT_EQ(h.Lines().size(), 99u);  // blocks past the frame's end are empty results

    // A frame as the loop hands it, with its ETX, claiming three blocks where it holds one: the
    // blocks it lacks have empty test numbers; no control byte reaches a line or the log.
    for (const auto& [code, routine] :
         {std::pair<std::string, qz::parsers::ParserRoutine>{"2140", Hitachi7180Edit}, {"2990", Hitachi3100Edit}}) {
        SCOPED_TRACE(code);
        Harness c(code);
        LoadTables(c);
        c.Run(routine, {Frame("A1", "121626", "0930", {"  1   6.8 "}, "003") + "\x03"});
        const std::vector<std::string> lines = c.Lines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(c.Fields(1)[8], "未登録");
        EXPECT_EQ(c.Fields(2)[8], "未登録");
        EXPECT_EQ(c.Fields(2)[13], "");
        for (const std::string& line : lines)
            EXPECT_EQ(line.find('\x03'), std::string::npos) << line;
        for (const std::string& line : c.pane)
            EXPECT_EQ(line.find('\x03'), std::string::npos) << line;
    }
}

class OrderAnswerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadTables(h);
        orders = qz::sql::Database(std::filesystem::path(h.ctx.baseFolder) / "QZ_Varnet2.hvm");
        qz::db::CreateOrderSchema(orders);
    }
    void order(const std::string& info, const std::vector<std::string>& items, const std::string& kana)
    {
        std::string cols = "KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD, KANJYAINFO, KANJYAKANA, KENSACNT";
        std::string vals = "'20261216', '1', '2140', 'O' || ?1, ?1, ?2, ?3";
        for (std::size_t i = 0; i < items.size(); ++i)
            cols += ", KENSA" + std::to_string(i + 1), vals += ", ?" + std::to_string(i + 4);
        qz::sql::Statement st(orders, "INSERT INTO T_ORDER (" + cols + ") VALUES (" + vals + ")");
        st.bindAll(info, kana, std::to_string(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i) st.bind(static_cast<int>(i) + 4, items[i]);
        st.run();
    }
    static std::string Request(const std::string& id)
    {
        Record r(42);
        return r.At(1, "\x02").At(2, ";").At(3, "REQ").At(15, id).At(40, "END").str();
    }
    Harness h{"2140"};
    qz::sql::Database orders;
};

TEST_F(OrderAnswerTest, OrderedItemsSetTheirTestPositions)
{
    order("000123", {"2140010", "2140250", "2140300"}, "ﾔﾏﾀﾞ");
    const std::string request = Request("000123");
    OrderSend2140 a = Hitachi7180OrderSend(h.ctx, orders, request);
    ASSERT_EQ(a.result, 0);
    ASSERT_EQ(qz::Len(a.text), 168u);
    EXPECT_EQ(qz::Mid(a.text, 1, 41), qz::Mid(request, 2, 41));
    EXPECT_EQ(qz::Mid(a.text, 42, 3), " 88");
    std::string flags(88, '0');
    flags[0] = flags[24] = flags[86] = '1';  // answer positions 45, 69 and 131
    EXPECT_EQ(qz::Mid(a.text, 45, 88), flags);
    EXPECT_EQ(qz::Mid(a.text, 133, 36), "100000ﾔﾏﾀﾞ" + std::string(26, ' '));
}

TEST_F(OrderAnswerTest, NoSampleNoOrderAndUnsendableKana)
{
    EXPECT_EQ(Hitachi7180OrderSend(h.ctx, orders, Request("")).result, 1);
    EXPECT_EQ(Hitachi7180OrderSend(h.ctx, orders, Request("123")).result, 6);
    order("000124", {"9999999"}, "");
    EXPECT_EQ(Hitachi7180OrderSend(h.ctx, orders, Request("000124")).result, 6);
    order("000125", {"2140360"}, "ﾔﾏﾀﾞ 花子");
    OrderSend2140 a = Hitachi7180OrderSend(h.ctx, orders, Request("000125"));
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(qz::Mid(a.text, 45, 3), "110");
    // The answer keeps the name; the loop sends what has no single byte as blanks, and says so.
    EXPECT_EQ(qz::Mid(a.text, 139, 30), "ﾔﾏﾀﾞ 花子" + std::string(23, ' '));
    EXPECT_NE(h.pane.back().find("空白で送信 -- Key: 000125"), std::string::npos);
}

} // namespace
