// Road test of the reference-range editor: the main window runs in-process with a YUYAMA output
// on; a stored record is sent, the AST range is widened in the editor and saved, and the next send
// of the same record, without a restart, judges the value with the new range.
#include "main/app/MasterContext.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/MainWindow.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/ResultPages.h"
#include "main/masters/MasterFileForm.h"
#include "tests/main/detail/DetailFixture.h"
#include "tests/support/ReadText.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/WriteText.h"

#include <QDate>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Keeps errors for the final check, drops notices and agrees to each question, so no box stops the
// main window during the test.
struct QuietPrompter : qz::mainwindow::Prompter {
    std::vector<QString> errors;
    void error(const QString& t) override { errors.push_back(t); }
    void info(const QString&) override {}
    bool okCancel(const QString&) override { return true; }
};

void WriteCp932(const fs::path& file, const std::string& utf8)
{
    ASSERT_TRUE(qz::test::WriteWindowsText(file, utf8));
}

// Sends the record through the send button; returns the fields of the one line of the file the
// send wrote (the folder is emptied first).
std::vector<std::string> SendAndRead(qz::mainwindow::MainWindow& w, const std::string& key, const fs::path& out)
{
    for (const auto& e : fs::directory_iterator(out)) fs::remove(e.path());
    // The record is inserted straight into the database, and a send may change it, so the lists
    // are read again before the row is looked up.
    w.refreshLists();
    auto* pages = w.findChild<qz::lists::ResultPages*>();
    EXPECT_TRUE(pages);
    if (!pages) return {};
    pages->setActiveTab(0);
    qz::lists::ResultListView* list = pages->list(qz::lists::ResultPages::Today);
    QItemSelectionModel* sel = list->view()->selectionModel();
    // Whatever was selected before is dropped, so the send covers this record only and writes a
    // single line.
    sel->clearSelection();
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->keyAt(row) == key)
            sel->select(list->view()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.findChild<QPushButton*>("btnSend0")->click();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(out)) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u);
    // A function with a return value cannot use ASSERT. The empty result makes the caller's check
    // for 15 fields stop the test.
    if (files.size() != 1) return {};
    std::string text = qz::test::ReadCp932Text(files[0]);
    // Starts with one empty field and opens another at each comma, so n commas give n + 1 fields
    // and empty ones are kept. Quotes are dropped without being interpreted.
    std::vector<std::string> fields(1);
    for (char c : text.substr(0, text.find("\r\n"))) {
        if (c == ',') fields.emplace_back();
        else if (c != '"') fields.back() += c;
    }
    return fields;
}

} // namespace

TEST(MasterRoad, ARangeSavedInTheEditorJudgesTheNextSend)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder(), out = dir.root() / "yuyama";
    fs::create_directories(data);
    fs::create_directories(out);
    WriteCp932(data / "QZ_Varnet.ini", "[User]\nMCCnt=1\nAppPath=" + data.string() + "\n[YUYAMA]\nOutput=1\nPath=" +
                                           out.string() + "\n[MC1]\nMcd=1900\nName=血球\nConnect=1\n");
    // Men and women both get 10 to 40. The code A1 is what ties this range to the stored result
    // below.
    WriteCp932(data / "QZ_KIJYUN.DAT", "'h\nA1,AST,10,40,10,40,,0,0,,U/L\n");

    // Declared before the window, which holds its address, and so destroyed after it.
    QuietPrompter prompt;
    qz::mainwindow::MainWindowOptions options;
    options.binFolder = dir.root() / "bin";
    options.prompter = &prompt;
    qz::mainwindow::MainWindow w(options);
    ASSERT_TRUE(w.startUp());
    // The record must carry the current date, because SendAndRead looks for it in the list of
    // today's results.
    const std::string today = QDate::currentDate().toString("yyyyMMdd").toStdString();
    qz::sql::Statement(w.database(), "INSERT INTO T_KENSAHEAD (KEYNO, KENSAYMD, KANJYAID, KENSAKIKICD, SEX, STATUS) "
                                     "VALUES ('00000001', '" + today + "', '11', '1900', '1', '20')")
        .run();
    qz::sql::Statement(w.database(), "INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, KENSADT) "
                                     "VALUES ('00000001', '0001', 'A1', 'AST', '50')")
        .run();

    std::vector<std::string> before = SendAndRead(w, "00000001", out);
    ASSERT_EQ(before.size(), 15u);
    EXPECT_EQ(before[10], "50");
    // 50 is above the upper bound 40, hence H.
    EXPECT_EQ(before[6], "H");

    qz::detail::test::FakePrompter editorPrompt;
    qz::masters::MasterContext ctx = qz::app::MasterContextOf(w);
    // The editor gets a prompter of its own, so its refusals are not mixed with the main window's
    // errors.
    ctx.prompter = &editorPrompt;
    auto form = qz::masters::MakeMasterForm(qz::masters::KijyunFile(), ctx);
    form->selectRows({1});
    form->loadSelected();
    form->findChild<QLineEdit*>("TxtKijyunManTo")->setText("60");
    // Both upper bounds are raised, so the outcome does not depend on which sex's range the send
    // applies.
    form->findChild<QLineEdit*>("TxtKijyunWomanTo")->setText("60");
    form->updateRow();
    // A refused update would have left a message. Without this check it would only surface as an
    // unchanged mark in the second send.
    ASSERT_TRUE(editorPrompt.messages.empty()) << editorPrompt.last();
    ASSERT_TRUE(form->close());

    std::vector<std::string> after = SendAndRead(w, "00000001", out);
    ASSERT_EQ(after.size(), 15u);
    EXPECT_EQ(after[10], "50");
    // The same 50 now lies within 10 to 60, so the mark is empty, and field 8 carries the new
    // upper bound.
    EXPECT_EQ(after[6], "");
    EXPECT_EQ(after[8], "60");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(prompt.errors.empty()) << prompt.errors.front().toStdString();

    // The editors' boxes carry the program's title, "J-DOME" where a slot holds the registry.
    EXPECT_EQ(ctx.msgTitle, "QZ_Varnet");
    // The title is worked out when a context is built, so a new one is fetched. Slot 2 counts even
    // though MCCnt is 1.
    w.settings().Set("MC2", "Mcd", "2380");
    EXPECT_EQ(qz::app::MasterContextOf(w).msgTitle, "J-DOME");
    w.close();
}
