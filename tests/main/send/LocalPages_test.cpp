#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "base/foundation/AtomicFile.h"
#include "main/send/DataSend.h"
#include "main/send/detail/DataSendMeisai.h"
#include "main/send/link/LocalPages.h"
#include "main/send/link/SoundPlayer.h"
#include "tests/support/Wait.h"
#include "tests/main/send/LocalHttpServer.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(LocalPages, AnswersSlowAndAbsentServers)
{
    {
        LocalHttpServer server(LocalHttpServer::Mode::Answer);
        HttpLocalPages pages(server.base(), 5000ms);
        EXPECT_TRUE(pages.ServerRunning());
        EXPECT_EQ(pages.Call("/~qzn/labo_new1.cgi?data_eye=QZ_Comm=ext_eye"), PageOutcome::Done);
        EXPECT_EQ(pages.Call("/~qzn/2000.cgi?show=" + EncodeQueryValue("12 3&x=#")), PageOutcome::Done);
        EXPECT_EQ(server.targets(), (std::vector<std::string>{"/", "/~qzn/labo_new1.cgi?data_eye=QZ_Comm=ext_eye",
                                                              "/~qzn/2000.cgi?show=12%203%26x%3D%23"}));
    }
    {
        // A page that never answers: the call gives up at its bound instead of waiting forever.
        LocalHttpServer server(LocalHttpServer::Mode::Silent);
        HttpLocalPages pages(server.base(), 300ms);
        EXPECT_EQ(pages.Call("/~qzn/labo_new1.cgi?QZ_Comm"), PageOutcome::TimedOut);
    }
    for (int status : {404, 500}) {
        // A server that answers is running, but a page that answers with an error did not do its
        // work: the call failed.
        LocalHttpServer server(LocalHttpServer::Mode::Answer, status);
        HttpLocalPages pages(server.base(), 5000ms);
        EXPECT_TRUE(pages.ServerRunning()) << status;
        EXPECT_EQ(pages.Call("/~qzn/labo_new1.cgi?QZ_Comm"), PageOutcome::Unreachable) << status;
    }
    HttpLocalPages none("http://127.0.0.1:" + std::to_string(UnusedPort()), 2000ms);
    EXPECT_FALSE(none.ServerRunning());
    EXPECT_EQ(none.Call("/~qzn/labo_new1.cgi?QZ_Comm"), PageOutcome::Unreachable);
}

TEST(LocalPages, LinkWriterCallsThePageAfterTheFileIsWritten)
{
    LocalHttpServer server(LocalHttpServer::Mode::Answer);
    HttpLocalPages pages(server.base(), 5000ms);
    SendFixture fx;
    fx.env.pages = &pages;
    fx.settings.Set("QZ_Base", "Output", "1");
    fx.settings.Set("QZ_Base", "BaseFolder", fx.Folder("qzn").string());
    fx.AddHeader("00000001", "0120", "123", "20260304");
    fx.AddItems("00000001", {{"C1", "GLU", "1"}});
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    EXPECT_EQ(server.targets(), (std::vector<std::string>{"/", "/~qzn/labo_new1.cgi?QZ_Comm"}));
    EXPECT_EQ(fx.FilesIn(fx.temp.root() / "qzn" / "public_html" / "QZ_Comm").size(), 1u);
}

TEST(LocalPages, DetailLinkFileAgainstAnsweringSlowAndAbsentServers)
{
    struct Case {
        const char* name;
        std::optional<LocalHttpServer::Mode> mode;   // none: nothing listens
        SendResultCode code;
        const char* log;
    } cases[] = {
        {"answers", LocalHttpServer::Mode::Answer, 0, ""},
        {"slow", LocalHttpServer::Mode::Silent, code::WebServerDown, "0|Apache起動なし(S9) -- QZ_BASEEDIT :2026-03-04 09:08:07"},
        {"absent", std::nullopt, code::WebServerDown, "0|Apache起動なし(S9) -- QZ_BASEEDIT :2026-03-04 09:08:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<LocalHttpServer> server;
        if (c.mode) server.emplace(*c.mode);
        HttpLocalPages pages(server ? server->base() : "http://127.0.0.1:" + std::to_string(UnusedPort()), 300ms);
        SendFixture fx;
        fx.env.pages = &pages;
        fx.settings.Set("QZ_Base", "Output", "1");
        fx.settings.Set("QZ_Base", "BaseFolder", fx.Folder("qzn").string());
        fx.AddHeader("00000001", "0120", "123", "20260304");
        fx.AddItems("00000001", {{"C1", "GLU", "1"}, {"C2", "TP", "7"}});
        EXPECT_EQ(DataSendMeisai(fx.env, "00000001", {"C2"}), c.code);
        EXPECT_EQ(fx.log.empty() ? "" : fx.log.back(), c.log);
        if (c.mode == LocalHttpServer::Mode::Answer)
            EXPECT_EQ(server->targets(), (std::vector<std::string>{"/", "/~qzn/labo_new1.cgi?QZ_Comm"}));
        // The file is there for the product in every case.
        const auto files = fx.FilesIn(fx.temp.root() / "qzn" / "public_html" / "QZ_Comm");
        ASSERT_EQ(files.size(), 1u);
        EXPECT_NE(fx.ReadText(files[0]).find(",C2,TP,"), std::string::npos);
        EXPECT_EQ(fx.ReadText(files[0]).find(",C1,"), std::string::npos);
    }
}

TEST(SoundPlayer, StartsThePlayerOnTheFileAndLogsFailuresOnce)
{
    qz::test::TempDataDir temp;
    const fs::path player = temp.root() / "player.sh", args = temp.root() / "player.sh.args";
    {
        std::ofstream out(player);
        out << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n";
    }
    fs::permissions(player, fs::perms::owner_all);
    const fs::path wav = temp.root() / "ding.wav";
    std::ofstream(wav) << "RIFF";

    std::vector<std::string> log;
    SoundPlayer sound(player.string(), [&](std::string_view code, std::string_view m) {
        log.push_back(std::string(code) + "|" + std::string(m));
    });
    sound.Play(wav.string());
    ASSERT_TRUE(qz::test::WaitFor([&] { return fs::exists(args); }));
    std::string played;
    qz::ReadFileBytes(args, played);
    EXPECT_EQ(played, "-q\n" + wav.string() + "\n");

    // A missing file or player is logged the first time only.
    const std::string missing = (temp.root() / "none.wav").string();
    sound.Play(missing);
    sound.Play(missing);
    SoundPlayer noPlayer((temp.root() / "no-player").string(), [&](std::string_view, std::string_view m) {
        log.push_back(std::string(m));
    });
    noPlayer.Play(wav.string());
    noPlayer.Play(wav.string());
    EXPECT_EQ(log, (std::vector<std::string>{"0|サウンドファイルがありません " + missing,
                                             "サウンドを再生できません(" + (temp.root() / "no-player").string() +
                                                 "を起動できません)"}));
}
