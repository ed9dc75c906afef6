// Converts filled workbooks with the real office suite (slow: seconds per conversion), so these
// tests are kept in their own program: test_reports_office.
#include "main/reports/OfficePrinter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>

#include "base/foundation/AtomicFile.h"
#include "main/reports/BiochemistryReport.h"
#include "main/reports/Kenshin9060Print.h"
#include "main/reports/ReportQueue.h"
#include "tests/main/reports/XlsxTool.h"
#include "tests/support/TempDataDir.h"

namespace fs = std::filesystem;
using namespace qz::reports;

namespace {

std::string PdfText(const fs::path& pdf)
{
    std::string text;
    EXPECT_EQ(qz::reports::test::RunProgram("/usr/bin/pdftotext", {"-layout", pdf.string(), "-"}, text), 0) << text;
    return text;
}

struct OfficeTest : ::testing::Test {
    qz::test::TempDataDir dir;
    OfficeSettings settings;
    void SetUp() override
    {
        settings.workFolder = dir.root() / "work";
        settings.timeoutSeconds = 240;
    }
};

fs::path Script(const fs::path& path, const std::string& body)
{
    EXPECT_TRUE(qz::WriteFileAtomic(path, "#!/bin/sh\n" + body + "\n"));
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST_F(OfficeTest, FilledReportGoesToAPdfFileAndToAQueue)
{
    const fs::path xls = dir.root() / "XLS";
    fs::create_directories(xls);
    qz::reports::test::MakeTemplate(xls / "EXL01.xlsx", R"({"sheets": ["Cover", "MASTER"],
        "cells": {"A1": "BIOCHEMISTRY"}, "merge": ["C6:E6"]})");
    // The print client stands in for lp: it keeps its arguments and the file it was given.
    settings.printClient = Script(dir.root() / "lp", "echo \"$@\" > \"$0.args\"; cp \"$3\" \"$0.pdf\"").string();
    OfficePrinter printer(settings);
    ReportContext ctx;
    ctx.templateFolder = xls;
    ctx.output = &printer;
    ctx.workFolder = dir.root() / "print";
    ctx.today = "20240615";
    ReportFields f;
    f[1] = "2024", f[2] = "06", f[3] = "01", f[4] = "0012", f[5] = "YAMADA", f[21] = "7.2", f[61] = "H";

    ctx.printer = (dir.root() / "out.pdf").string();
    ReportResult r = SeikaReportPrint(ctx, {f});
    ASSERT_TRUE(r.ok) << r.message;
    const std::string text = PdfText(dir.root() / "out.pdf");
    for (const char* expected : {"BIOCHEMISTRY", "(0012) YAMADA", "2024", "7.2"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("other sheet"), std::string::npos) << text;

    ctx.printer = "queue1";
    r = SeikaReportPrint(ctx, {f});
    ASSERT_TRUE(r.ok) << r.message;
    std::string args;
    ASSERT_TRUE(qz::ReadFileBytes(dir.root() / "lp.args", args));
    EXPECT_EQ(args.rfind("-d queue1 /", 0), 0u) << args;
    EXPECT_NE(PdfText(dir.root() / "lp.pdf").find("(0012) YAMADA"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(ctx.workFolder));
}

TEST_F(OfficeTest, ConverterFailuresAreReported)
{
    const fs::path book = dir.root() / "book.xlsx";
    qz::reports::test::MakeTemplate(book, R"({"cells": {"A1": "x"}})");
    const struct {
        std::string converter;
        int timeout;
        const char* says;
    } cases[] = {
        {(dir.root() / "missing-office").string(), 30, "cannot be started"},
        {Script(dir.root() / "slow", "exec sleep 60").string(), 1, "did not finish within 1 seconds"},
        {Script(dir.root() / "broken", "echo broken profile; exit 3").string(), 30, "failed (3): broken profile"},
        {Script(dir.root() / "silent", "exit 0").string(), 30, "was not converted to pdf"},
    };
    for (const auto& c : cases) {
        settings.converter = c.converter;
        settings.timeoutSeconds = c.timeout;
        OfficePrinter printer(settings);
        std::string error;
        EXPECT_FALSE(printer.print(book, (dir.root() / "never.pdf").string(), error)) << c.converter;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(dir.root() / "never.pdf"));
    }
}

TEST_F(OfficeTest, OldFormatTemplateIsConvertedOnceThenFilled)
{
    // An old-format template made the way an installation has it: saved as .xls by the suite.
    const fs::path made = dir.root() / "made";
    fs::create_directories(made);
    qz::reports::test::MakeTemplate(made / "EXL01.xlsx", R"({"cells": {"A1": "PERSONAL SHEET"}})");
    OfficePrinter printer(settings);
    fs::path xls;
    std::string error;
    ASSERT_TRUE(printer.convert(made / "EXL01.xlsx", "xls", dir.root() / "XLS", xls, error)) << error;
    ASSERT_EQ(xls, dir.root() / "XLS" / "EXL01.xls");

    ReportContext ctx;
    ctx.templateFolder = dir.root() / "XLS";
    ctx.output = &printer;
    ctx.workFolder = dir.root() / "print";
    ctx.today = "20240615";
    ctx.printer = (dir.root() / "sheet.pdf").string();
    fs::path xlsx;
    ASSERT_TRUE(Template9060(ctx, xlsx, error)) << error;
    const auto converted = fs::last_write_time(xlsx);
    KenshinSheetTable t;
    t.ymd = "20240414", t.kanjyaId = "0012", t.name = "YAMADA", t.kana = "TARO", t.birth = "19800401";
    t.items = {{"9060010", "170.5"}};
    const ReportResult r = KenshinSheetPrint9060(ctx, xlsx, t);
    ASSERT_TRUE(r.ok) << r.message;
    const std::string text = PdfText(dir.root() / "sheet.pdf");
    for (const char* expected : {"PERSONAL SHEET", "YAMADA (TARO)", "170.5 cm", "0012"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    fs::path again;
    ASSERT_TRUE(Template9060(ctx, again, error)) << error;
    EXPECT_EQ(again, xlsx);
    EXPECT_EQ(fs::last_write_time(again), converted);
}

TEST(ReportQueueTest, JobsRunOneAtATimeAndAnswerOnTheCallersThread)
{
    ReportQueue queue;
    QObject context;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::string> answers;
    QEventLoop loop;
    for (const char* name : {"first", "second", "third"}) {
        queue.post(
            [&, name] {
                if (running.fetch_add(1) != 0) overlapped = true;
                ReportResult r = std::string(name) == "second" ? ReportResult::Failed("no template", "title") : ReportResult{};
                r.message = r.ok ? name : r.message;
                running.fetch_sub(1);
                return r;
            },
            &context,
            [&](const ReportResult& r) {
                EXPECT_EQ(QThread::currentThread(), context.thread());
                answers.push_back((r.ok ? "ok " : "failed ") + r.message);
                if (answers.size() == 3) loop.quit();
            });
    }
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(answers, (std::vector<std::string>{"ok first", "failed no template", "ok third"}));
}

} // namespace
