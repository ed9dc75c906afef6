// One result's whole road: an instrument's records parsed by its capture parser, the result file
// handed over, imported by the main program, listed and sent to an outside system.
#include "main/mainwindow/ResultImport.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Settings.h"
#include "base/foundation/TextCodec.h"

#include "capture/common/CaptureContext.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/registry/ParserTable.h"
#include "main/mainwindow/SettingsLoader.h"
#include "main/mainwindow/lists/ResultRows.h"
#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(ResultRoad, ParsedImportedListedAndSent)
{
    qz::send::test::SendFixture fx;
    const fs::path data = fx.temp.dataFolder();
    qz::capture::CaptureProcess process;
    qz::capture::CaptureContext ctx;
    ctx.process = &process;
    ctx.mcd = "2430";
    ctx.slot = "1";
    ctx.baseFolder = data.string();
    ctx.jyusinWKPath = (data / "QZ_CommWK").string();
    ctx.jyusinDataPath = (data / "QZ_CommOut").string();
    ctx.jyusinDataPath2 = (data / "QZ_CommOut2").string();
    ctx.settings.name = "ADVIA";
    for (const std::string& d : {ctx.jyusinWKPath, ctx.jyusinDataPath, ctx.jyusinDataPath2}) fs::create_directories(d);

    // The analyser's labelled lines, its date and time as it prints them.
    qz::parsers::ParseInput input;
    input.records = {"RecNo\t12", "Sample ID:\t000123", "Patient ID:\t77", "Test date(ymd):\t2026/12/15",
                     "Test time(hm):\t09:30", "Param\tFlag\tValue\tUnit", "WBC\t\t6.50\tx10^3/uL",
                     "MCHC\tH*\t33.1\tg/dL"};
    const qz::parsers::ParserEntry* parser = qz::parsers::FindParser("2430");
    ASSERT_NE(parser, nullptr);
    qz::parsers::RunParser(parser->run, ctx, input);

    qz::mainwindow::ImportConfig config;
    config.handOver = ctx.jyusinDataPath;
    config.asideFolder = data / "QZ_CommOutNG";
    config.slotTable[1] = {"2430", "0", "0", "", ""};
    std::vector<std::string> logs;
    qz::mainwindow::ImportHooks hooks;
    hooks.log = [&](const std::string& m) { logs.push_back(m); };
    qz::mainwindow::ResultImporter importer(fx.db, hooks);
    importer.Run(config);  // the first scan sees the file, the next takes it
    const auto summary = importer.Run(config);
    ASSERT_EQ(summary.stored, 1) << (logs.empty() ? "" : logs.back());

    // The day's list shows it, with the analyser's sample number.
    const auto list = qz::lists::FillResultList(fx.db, qz::lists::ListKind::Today, {}, "20261215");
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0].kanjyaId, "77");
    EXPECT_EQ(list.rows[0].number, "000012");
    const std::string key = list.rows[0].keyNo;

    // An outside system's lines carry the examination date and each item with its value.
    const fs::path out = fx.EnableTarget("IDheart");
    fx.AddPatient("77", "山田,太郎", "ﾔﾏﾀﾞ", "1");
    EXPECT_EQ(qz::send::DataSend(fx.env, key, "1"), 0);
    const auto lines = qz::send::test::SendFixture::CrLfLines(fx.ReadText(fx.OnlyFile(out)));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("2026/12/15,77,", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(",2430010,6.50"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(",2430170,33.1"), std::string::npos) << lines[1];
}

// A settings file whose DigiKar section names no company: the program loads its default company,
// and every line the DigiKar file gets ends with it.
TEST(ResultRoad, DigiKarWritesItsDefaultCompanyWhenTheSettingsFileNamesNone)
{
    qz::send::test::SendFixture fx;
    const fs::path data = fx.temp.dataFolder();
    const fs::path out = fx.Folder("DigiKar");
    ASSERT_TRUE(qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                                    qz::ToCp932("[DigiKar]\r\nOutput=1\r\nPath=" + out.string() + "\r\n")));
    qz::Settings settings;
    qz::mainwindow::LoaderInput in;
    in.dataFolder = data;
    in.userName = "tester";
    in.firstSerialPort = [] { return std::string("1"); };
    qz::mainwindow::LoadSettings(in, settings);
    const qz::send::HeldSettings held(settings);
    qz::send::SendEnvironment env{fx.db, held, fx.tables, fx.counters};
    env.log = fx.env.log;
    env.clock = fx.env.clock;
    env.sleep = fx.env.sleep;

    fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ", "1");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", {{"C1", "GLU", "120.50"}, {"C2", "NA", "140"}});
    ASSERT_EQ(qz::send::DataSend(env, "00000001", "1"), 0) << (fx.log.empty() ? "" : fx.log.back());
    const auto lines = qz::send::test::SendFixture::CrLfLines(fx.ReadText(fx.OnlyFile(out)));
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
        EXPECT_TRUE(line.ends_with(",\"halvemoor\"")) << line;
}

} // namespace
