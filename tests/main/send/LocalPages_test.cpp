#include <gtest/gtest.h>

#include "main/send/DataSend.h"
#include "main/send/link/LocalPages.h"
#include "tests/main/send/LocalHttpServer.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;
using namespace std::chrono_literals;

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
