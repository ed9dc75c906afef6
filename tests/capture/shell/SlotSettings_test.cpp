/*
 * Checks how one slot's settings get from the INI file into the capture context. Each test writes
 * a whole file into a temporary data folder, opens it and calls ReadSlotSettings, then looks at
 * the context. The context lives as long as the test, so a later read starts from what the earlier
 * one left, which is how a kept value is told from a defaulted one. Slot 3 reads section MC3, and
 * some keys count only for certain codes in ctx.mcd.
 */
#include "capture/shell/SlotSettingsReader.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/NtIni.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

namespace qz::shell {
namespace {

struct SlotSettingsTest : ::testing::Test {
    qz::test::TempDataDir dir;
    capture::CaptureContext ctx;
    void SetUp() override
    {
        std::filesystem::create_directories(dir.dataFolder());
        ctx.baseFolder = dir.dataFolder().string();
        ctx.slot = "3";
        ctx.mcd = "0260";
    }
    // The text is the whole file: a key left out of a later call is missing for the next read, not
    // carried over.
    NtIni Ini(const std::string& text)
    {
        qz::WriteFileAtomic(dir.dataFolder() / NtIni::kFileName, text);
        return NtIni(dir.dataFolder());
    }
};

TEST_F(SlotSettingsTest, MissingSectionGivesTheDefaults)
{
    const NtIni ini = Ini("[User]\r\nJyusinDataPath=/out\r\n");
    ReadSlotSettings(ini, ctx);
    EXPECT_EQ(ctx.dbPath, ctx.baseFolder);
    EXPECT_EQ(ctx.jyusinDataPath, "/out");
    EXPECT_EQ(ctx.settings.name, "");
    EXPECT_EQ(CaptionAfterStart(ctx), "(0260) ");
    for (const auto* v : {&ctx.settings.tusin, &ctx.settings.comment}) EXPECT_EQ(*v, "1");
    for (const auto* v : {&ctx.settings.hbA1c, &ctx.settings.outPtn, &ctx.settings.outIP, &ctx.settings.inPtn,
                          &ctx.settings.lotPtn, &ctx.settings.orderPT, &ctx.settings.comWait, &ctx.settings.logMeisai,
                          &ctx.settings.meisaiOut, &ctx.settings.mostCSV, &ctx.settings.eyeFormat})
        EXPECT_EQ(*v, "0");
    EXPECT_EQ(ctx.settings.dataCnt, "");  // read for 1460 only
}

TEST_F(SlotSettingsTest, SlotValuesNamesAndNumbers)
{
    NtIni ini = Ini("[MC3]\r\nName=XN-350\r\nName2=Hema\r\nPort=/dev/ttyUSB0\r\nBaudRate=2400\r\nStopBits=1.5\r\n"
                    "Parity=E\r\nDataBits=7\r\nTimeOut=abc\r\n");
    ctx.settings.timeOut = 500;  // a value from an earlier start
    ReadSlotSettings(ini, ctx);
    EXPECT_EQ(ctx.settings.crpName, "XN-350");
    EXPECT_EQ(CaptionAfterStart(ctx), "(0260) Hema");
    EXPECT_EQ(ctx.settings.port, "/dev/ttyUSB0");
    EXPECT_EQ(ctx.settings.baudRate, 2400);
    EXPECT_FLOAT_EQ(ctx.settings.stopBits, 1.5f);
    EXPECT_EQ(ctx.settings.timeOut, 500);  // not a number: kept

    // A second start re-reads every key.
    ini = Ini("[MC3]\r\nName=Other\r\nBaudRate=9600\r\n");
    ReadSlotSettings(ini, ctx);
    // Name2 is missing now, so name2 falls back to Name; the earlier "Hema" is not kept, unlike a
    // number whose key is missing.
    EXPECT_EQ(ctx.settings.name2, "Other");
    EXPECT_EQ(ctx.settings.baudRate, 9600);
    EXPECT_EQ(ctx.settings.dataBits, 7);  // empty: kept

    // Any number is a whole-number setting, a fraction rounded halves to even.
    ini = Ini("[MC3]\r\nBaudRate=4800.0\r\nDataBits=+8\r\nTimeOut=250.5\r\nPort=abc\r\n");
    ReadSlotSettings(ini, ctx);
    EXPECT_EQ(ctx.settings.port, "/dev/ttyUSB0");  // neither number nor path: kept
    ini = Ini("[MC3]\r\nPort=3.0\r\n");
    ReadSlotSettings(ini, ctx);
    EXPECT_EQ(ctx.settings.port, "3");
    // The last file holds only Port, so these three still come from the read before it; 250.5 went
    // to the even 250.
    EXPECT_EQ(ctx.settings.baudRate, 4800);
    EXPECT_EQ(ctx.settings.dataBits, 8);
    EXPECT_EQ(ctx.settings.timeOut, 250);
}

TEST_F(SlotSettingsTest, DataCntOf1460IsWrittenBack)
{
    ctx.mcd = "1460";
    // An empty count and "0" both become "18", in the context and in the INI alike.
    for (const char* stored : {"", "0"}) {
        const NtIni ini = Ini(std::string("[MC3]\r\nDataCnt=") + stored + "\r\n");
        ReadSlotSettings(ini, ctx);
        EXPECT_EQ(ctx.settings.dataCnt, "18");
        // "?" would come back if the key were missing.
        EXPECT_EQ(ini.GetValue("MC3", "DataCnt", "?"), "18");
    }
    const NtIni ini = Ini("[MC3]\r\nDataCnt=19\r\n");
    ReadSlotSettings(ini, ctx);
    EXPECT_EQ(ctx.settings.dataCnt, "19");
}

TEST_F(SlotSettingsTest, FT01FormatIsReadForTheTonometerOnly)
{
    const NtIni ini = Ini("[MC3]\r\nFT01Format=1\r\n");
    ReadSlotSettings(ini, ctx);
    EXPECT_EQ(ctx.settings.ft01Format, "0");
    ctx.mcd = "2620";
    ReadSlotSettings(ini, ctx);
    EXPECT_EQ(ctx.settings.ft01Format, "1");
    // A marker no read produces: "0" afterwards proves that an empty key sets the default instead
    // of keeping the old value.
    ctx.settings.ft01Format = "x";
    ReadSlotSettings(Ini("[MC3]\r\nFT01Format=\r\n"), ctx);
    EXPECT_EQ(ctx.settings.ft01Format, "0");
}

} // namespace
} // namespace qz::shell
