// The instrument-slot window on a real settings file and instrument master: what a slot shows,
// adding, freeing and saving through the controls, the manual, and the closing question.
#include "main/settings/FormKihon.h"

#include "capture/shell/SlotSettingsReader.h"
#include <map>

#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/ContainerPaint.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/labelframe/WpXPLab.h"
#include "main/controls/schemebutton/TobrenXPButton.h"
#include "main/controls/tab/ucXTab.h"
#include "main/database/KikiMaster.h"
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "tests/main/detail/DetailFixture.h"
#include "tests/support/ComboPick.h"
#include "tests/support/EnterSweep.h"
#include "tests/main/TabLayoutCheck.h"
#include "tests/support/PrintDialogAnswer.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/WriteText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace qz::settings {
namespace {

namespace fs = std::filesystem;
using qz::detail::test::FakePrompter;

struct FormKihonTest : ::testing::Test {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder();
    qz::Settings settings;
    qz::sql::Database db;
    FakePrompter prompt;
    std::vector<fs::path> opened;
    std::vector<bool> openedWaiting;   // the hourglass was on when each was opened
    std::vector<std::string> missingPorts;   // serial devices that are not there

    void Open(const std::string& ini)
    {
        fs::create_directories(data / "PDF");
        ASSERT_TRUE(qz::test::WriteWindowsText(data / NtIni::kFileName, ini));
        settings = qz::Settings(NtIni(data));
        settings.LoadAll();
        db = qz::sql::Database(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate);
        qz::db::CreateResultsSchema(db);
        qz::db::KikiMasterInit(db);
    }
    std::unique_ptr<FormKihon> Form()
    {
        KihonContext ctx;
        ctx.db = &db;
        ctx.manualFolder = data / "PDF";
        ctx.serialPorts = {"/dev/ttyS0", "/dev/ttyUSB0"};
        ctx.openFile = [this](const fs::path& p) {
            opened.push_back(p);
            const QCursor* c = QGuiApplication::overrideCursor();
            openedWaiting.push_back(c && c->shape() == Qt::WaitCursor);
        };
        ctx.portExists = [this](const std::string& device) {
            return std::find(missingPorts.begin(), missingPorts.end(), device) == missingPorts.end();
        };
        return std::make_unique<FormKihon>(settings, std::move(ctx), FormEnv{&prompt, {}});
    }
    std::string Stored(const char* section, const char* key) { return NtIni(data).GetValue(section, key, "<none>"); }
};

// The group box of a column and the caption of its set button ("" when none is set).
controls::WpXPLab* GroupOf(FormKihon& f, int col) { return f.findChild<controls::WpXPLab*>(QString("group%1").arg(col)); }
QString Checked(FormKihon& f, int col)
{
    for (auto* b : GroupOf(f, col)->findChildren<QRadioButton*>())
        if (b->isChecked()) return b->text();
    return {};
}
SComboBox* BoxOf(FormKihon& f, int col) { return f.findChild<SComboBox*>(QString("col%1").arg(col)); }
controls::TobrenXPButton* SlotButton(FormKihon& f, int n)
{
    return f.findChild<controls::TobrenXPButton*>(QString("XPB_Name%1").arg(n));
}

TEST_F(FormKihonTest, ASlotShowsItsCellsChoicesAndTheFramesOfItsCode)
{
    Open("[User]\nDispPos=1\nDispX=100\nDispY=50\n"
         "[MC1]\nMcd=0001\nName=機器1\n"
         "[MC2]\nMcd=1190\nName=IP\nFullName=Eye One\nPort=3\nBaudRate=9601\nParity=\nIDEntry=04\nConnect=1\n"
         "OrderPT=11\nOrderPT2=12\nOutIP=1\nOrderXS=x\n"
         "[MC5]\nMcd=0260\nName=鼻\nFullName=Nose\nPort=/dev/pts/4\nBaudRate=9600\nParity=e\nIDEntry=5\n"
         "Tani=1\nLaboOut=0\nName2=鼻腔\n");
    auto f = Form();
    EXPECT_EQ(f->pos(), QPoint(100, 50));
    EXPECT_TRUE(QFontInfo(f->font()).family().startsWith("IPA")) << QFontInfo(f->font()).family().toStdString();
    EXPECT_EQ(f->findChild<QTreeWidget*>("LViewKiki")->topLevelItemCount(),
              static_cast<int>(qz::db::KikiList(db, "").size()));
    // Opens on the last configured slot, first tab.
    EXPECT_EQ(f->table().currentSlot(), 5);
    auto* tabs = f->findChild<qz::ucXTab*>("ucXTab5");
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->ActiveTab(), 0);
    struct ButtonCase { int slot; const char* caption; int scheme; };
    for (const ButtonCase& c : {ButtonCase{1, "", 0}, {2, "Eye One", 1}, {5, "Nose", 1}, {7, "", 0}}) {
        EXPECT_EQ(SlotButton(*f, c.slot)->Caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(SlotButton(*f, c.slot)->ColorScheme(), c.scheme) << c.slot;
        EXPECT_EQ(f->scheme(c.slot), c.scheme) << c.slot;
    }

    auto frameAt = [&](int col) { controls::WpXPLab* g = GroupOf(*f, col); return g->isHidden() ? QPoint(-1, -1) : g->pos(); };
    EXPECT_EQ(BoxOf(*f, Parity)->Text(), QStringLiteral("偶数"));
    EXPECT_EQ(BoxOf(*f, BaudRate)->ListIndex(), 11);      // "9600"
    EXPECT_EQ(f->findChild<SComboBox*>("comboPort")->Text(), QStringLiteral("/dev/pts/4"));
    EXPECT_EQ(Checked(*f, IDEntry), QString());           // "5": no button
    EXPECT_EQ(frameAt(LaboOut), QPoint(40, 64));           // place 1
    EXPECT_EQ(frameAt(Tani), QPoint(40, 96));              // place 2
    EXPECT_EQ(Checked(*f, Tani), QStringLiteral("Pa"));
    EXPECT_FALSE(f->findChild<QLineEdit*>(QString("col%1").arg(Name2))->isHidden());

    f->showSlot(2);
    EXPECT_EQ(BoxOf(*f, BaudRate)->Text(), QStringLiteral("9601"));   // matches none: shown as stored
    EXPECT_EQ(BoxOf(*f, BaudRate)->ListIndex(), 17);
    EXPECT_EQ(BoxOf(*f, Parity)->ListIndex(), 6);         // the blank entry
    EXPECT_EQ(BoxOf(*f, OrderPT)->Text(), QStringLiteral("Racco"));
    EXPECT_EQ(BoxOf(*f, OrderPT2)->ListIndex(), -1);      // "12": none
    EXPECT_EQ(f->findChild<SComboBox*>("comboPort")->Text(), QStringLiteral("/dev/ttyS2"));
    EXPECT_EQ(Checked(*f, IDEntry), QStringLiteral("ラック"));   // "04" holds the number 4
    EXPECT_EQ(Checked(*f, Connect), QStringLiteral("しない"));
    EXPECT_EQ(frameAt(OutIP), QPoint(40, 64));
    EXPECT_EQ(frameAt(OrderXS), QPoint(40, 96));
    EXPECT_EQ(Checked(*f, OrderXS), QString());
    EXPECT_EQ(frameAt(LaboOut), QPoint(-1, -1));
    EXPECT_TRUE(f->findChild<QLineEdit*>(QString("col%1").arg(Name2))->isHidden());
    EXPECT_EQ(f->table().changed(), "");                   // showing changes nothing

    // A free slot takes no edits: its controls are off. The slot buttons answer a mouse click.
    f->show();
    {
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(*f);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        if (const char* shot = std::getenv("QZ_SHOT")) {
            for (int i = 0; i < tabs->TabCount(); ++i) {
                tabs->setActiveTab(i);
                f->grab().save(QString::fromUtf8(shot) + QString::number(i) + ".png");
            }
            tabs->setActiveTab(0);
        }
    }
    QTest::mouseClick(SlotButton(*f, 7), Qt::LeftButton);
    EXPECT_EQ(f->table().currentSlot(), 7);
    EXPECT_FALSE(tabs->isEnabled());
    QTest::mouseClick(SlotButton(*f, 2), Qt::LeftButton);
    EXPECT_EQ(f->table().currentSlot(), 2);
    EXPECT_TRUE(tabs->isEnabled());

    // The slots sit in the "検査機器選択" container; its silver "全てクリア" frees every slot.
    auto* select = f->findChild<controls::XPContainer*>("XPContainer4");
    ASSERT_TRUE(select);
    EXPECT_EQ(select->Caption(), QStringLiteral("検査機器選択"));
    EXPECT_EQ(SlotButton(*f, 2)->parentWidget(), select);
    EXPECT_GE(f->findChild<QTreeWidget*>("LViewKiki")->y(), controls::kContainerHeaderHeight) << "the caption shows";
    QTest::mouseClick(f->findChild<QmButtonXPSilver*>("qmButtonXPSilver1"), Qt::LeftButton);
    for (int n = 1; n <= kSlotCount; ++n) {
        EXPECT_FALSE(f->table().inUse(n)) << n;
        EXPECT_EQ(SlotButton(*f, n)->Caption(), QString()) << n;
        EXPECT_EQ(SlotButton(*f, n)->ColorScheme(), 0) << n;
    }
}

TEST_F(FormKihonTest, InstrumentFramesTakeTheirPlacesAndDefaults)
{
    Open("[MC1]\nMcd=2200\nName=a\nFullName=A\n[MC2]\nMcd=2190\nName=b\nFullName=B\n"
         "[MC3]\nMcd=2380\nName=c\nFullName=C\n[MC4]\nMcd=2620\nName=d\nFullName=D\n"
         "[MC5]\nMcd=2850\nName=e\nFullName=E\n[MC6]\nMcd=1460\nName=f\nFullName=F\nDataCnt=20\n"
         "[MC7]\nMcd=0070\nName=g\nFullName=G\n[MC8]\nMcd=0010\nName=h\nFullName=H\n");
    auto f = Form();
    auto* tabs = f->findChild<qz::ucXTab*>("ucXTab5");
    auto* rosyu = qobject_cast<controls::WpXPLab*>(
        f->findChild<QLineEdit*>(QString("col%1").arg(OrderPathRosyu))->parentWidget());
    ASSERT_TRUE(rosyu);
    auto* items = f->findChild<QWidget*>("BtnKomoku2360");
    auto placeOf = [](QWidget* w) { return w->isHidden() ? QPoint(-1, -1) : w->pos(); };
    const QPoint place1(40, 64), place2(40, 96);   // 600/960 and 600/1440 twips

    f->showSlot(1);
    EXPECT_EQ(placeOf(rosyu), place1);
    EXPECT_EQ(rosyu->Caption(), QStringLiteral("患者情報連携フォルダ"));
    f->showSlot(2);
    EXPECT_EQ(placeOf(GroupOf(*f, OrderXS)), place1);
    EXPECT_EQ(placeOf(rosyu), place2);
    EXPECT_EQ(rosyu->Caption(), QStringLiteral("オーダ連携フォルダ"));
    f->showSlot(3);
    EXPECT_EQ(placeOf(items), place1);
    EXPECT_EQ(placeOf(rosyu), QPoint(-1, -1));
    f->showSlot(4);
    EXPECT_EQ(Checked(*f, FT01Format), QStringLiteral("FT-01")) << "an empty format is FT-01";
    f->showSlot(5);
    EXPECT_EQ(Checked(*f, Comment), QStringLiteral("しない")) << "an empty comment switch is off";
    f->showSlot(6);
    EXPECT_EQ(Checked(*f, DataCnt), QString()) << "20 items is no button";
    f->showSlot(7);
    EXPECT_EQ(BoxOf(*f, RefrecsHz)->Text(), QStringLiteral("3周波数"));
    tabs->setActiveTab(2);
    f->showSlot(8);
    EXPECT_EQ(placeOf(items), QPoint(-1, -1));
    EXPECT_EQ(placeOf(GroupOf(*f, RefrecsShigeki)), QPoint(-1, -1));
    EXPECT_EQ(tabs->ActiveTab(), 0) << "every shown slot opens on the first tab";
}

std::vector<std::string> Entries(SComboBox& box)
{
    std::vector<std::string> out;
    for (int i = 1; i <= box.ListCount(); ++i) out.push_back(box.ItemText(i).toStdString());
    return out;
}

// The line lists of a slot that the bidirectional capture program serves offer only what that
// program opens the line with; a stored value no entry shows is shown as it is and kept until the
// operator picks another.
TEST_F(FormKihonTest, TheLineListsOfABidirectionalSlotHoldEveryEntryInTableOrder)
{
    Open("[User]\nMCCnt=2\n"
         "[MC1]\nMcd=0990\nName=Glu\nFullName=Glu\nPort=1\nBaudRate=0\nDataBits=8\nParity=\nStopBits=1\n"
         "Handshake=N\nTimeOut=1000\nIDEntry=0\nOrderPT=0\nOrderPT2=0\n"
         "[MC2]\nMcd=1190\nName=XS\nFullName=XS\nPort=2\nBaudRate=0\nDataBits=0\nParity=n\nStopBits=0\n"
         "Handshake=N\nTimeOut=0\nOrderXS=1\nIDEntry=0\nOrderPT=0\nOrderPT2=0\n");
    auto f = Form();
    f->show();
    // Slot 1 (0990) and slot 2 (1190 with its order link) are both served by the bidirectional
    // program; their lists are the tables' lists, "0" and the blank parity included.
    const int lines[] = {BaudRate, DataBits, Parity, StopBits, Handshake, TimeOut};
    std::map<int, std::vector<std::string>> first;
    f->showSlot(1);
    for (int col : lines) first[col] = Entries(*BoxOf(*f, col));
    EXPECT_EQ(first[BaudRate].front(), "0");
    EXPECT_EQ(BoxOf(*f, BaudRate)->ListIndex(), 1);
    EXPECT_EQ(first[DataBits].front(), "0");
    ASSERT_GE(first[Parity].size(), 6u);
    EXPECT_EQ(first[Parity][5], "");
    EXPECT_EQ(BoxOf(*f, Parity)->ListIndex(), 6);
    EXPECT_EQ(BoxOf(*f, DataBits)->Text(), QStringLiteral("8"));
    EXPECT_EQ(BoxOf(*f, TimeOut)->Text(), QStringLiteral("1000"));
    f->showSlot(2);
    for (int col : lines) EXPECT_EQ(Entries(*BoxOf(*f, col)), first[col]) << KeyOf(col);
    EXPECT_EQ(BoxOf(*f, BaudRate)->ListIndex(), 1);

    // The operator picks a speed on slot 2; slot 1's stored "0" is saved as it stands.
    f->findChild<qz::ucXTab*>("ucXTab5")->setActiveTab(1);
    ASSERT_TRUE(qz::test::PickEntry(*BoxOf(*f, BaudRate), 6));   // "1200"
    EXPECT_EQ(f->table().cell(2, BaudRate), "1200");
    prompt.answers = {true};
    f->findChild<QPushButton*>("BtnUpd")->click();
    ASSERT_TRUE(f->saved()) << prompt.last();
    EXPECT_EQ(Stored("MC2", "BaudRate"), "1200");
    EXPECT_EQ(Stored("MC2", "DataBits"), "0");
    EXPECT_EQ(Stored("MC1", "BaudRate"), "0");
    EXPECT_EQ(Stored("MC1", "Parity"), "");
}

// A serial port that is not there may be a device plugged in later: the save asks before its
// question. "いいえ" shows the slot's port box and writes nothing; slots that open no serial line
// (files, network, TCP/IP socket, port "0") ask nothing.
TEST_F(FormKihonTest, ASerialPortThatIsNotThereIsAskedAbout)
{
    const std::string base = "IDEntry=0\nOrderPT=0\nOrderPT2=0\n";
    fs::create_directories(data / "in");
    Open("[User]\nMCCnt=5\n"
         "[MC1]\nMcd=0530\nName=KX\nFullName=KX-21\nPort=/dev/ttyUSB0\n" + base +
         "[MC2]\nMcd=0990\nName=Glu\nFullName=Glu\nPort=4\n" + base +
         "[MC3]\nMcd=1450\nName=F\nFullName=Files\nPort=/dev/gone\nInData=" + (data / "in").string() + "\n" + base +
         "[MC4]\nMcd=0150\nName=T\nFullName=Socket\nPort=/dev/gone\nTCPIP_Use=1\nLocalIP=1\nLocalPort=1\n"
         "RemoteIP=1\nRemotePort=1\nTCPIP=0\n" + base +
         "[MC5]\nMcd=2100\nName=N\nFullName=Net\nPort=/dev/gone\n" + base);
    missingPorts = {"/dev/gone", "/dev/ttyS3"};
    auto ask = [](const char* name, const char* device) {
        return std::string("【") + name + "】\nポート(" + device + ")が存在しておりません。\nこのまま更新しますか？";
    };
    {
        auto f = Form();
        f->show();
        f->showSlot(1);
        prompt.answers = {false};
        f->findChild<QPushButton*>("BtnUpd")->click();
        EXPECT_FALSE(f->saved());
        EXPECT_EQ(prompt.questions, std::vector<std::string>{ask("Glu", "/dev/ttyS3")});
        EXPECT_EQ(f->table().currentSlot(), 2);
        EXPECT_EQ(f->focusWidget(), f->findChild<SComboBox*>("comboPort")->EditBox());
        EXPECT_EQ(Stored("MC2", "Port"), "4");
        EXPECT_EQ(f->table().changed(), "");
    }
    prompt.questions.clear();
    auto f = Form();
    prompt.answers = {true, true};
    f->findChild<QPushButton*>("BtnUpd")->click();
    ASSERT_TRUE(f->saved()) << prompt.last();
    EXPECT_EQ(prompt.questions, (std::vector<std::string>{ask("Glu", "/dev/ttyS3"), "ご利用検査機器の更新を行います。"}));
    EXPECT_EQ(Stored("MC2", "Port"), "4");
}

TEST_F(FormKihonTest, TheWindowLoadsUnderTheHourglassAndReportsAnUnreadableInstrumentList)
{
    Open("[User]\nMCCnt=1\n[MC1]\nMcd=0530\nName=KX\nFullName=KX-21\n");
    db.exec("DROP TABLE T_KENSAINIT");
    struct CursorPrompter : FakePrompter {
        std::vector<bool> waiting;
        void Message(const std::string& text, const std::string& title, qz::detail::MsgIcon icon) override
        {
            const QCursor* c = QGuiApplication::overrideCursor();
            waiting.push_back(c && c->shape() == Qt::WaitCursor);
            FakePrompter::Message(text, title, icon);
        }
    } cursor;
    KihonContext ctx;
    ctx.db = &db;
    auto f = std::make_unique<FormKihon>(settings, std::move(ctx), FormEnv{&cursor, {}});
    ASSERT_EQ(cursor.titles.size(), 1u);
    EXPECT_TRUE(cursor.titles[0].ends_with(" (KensaDisp)")) << cursor.titles[0];
    EXPECT_EQ(cursor.waiting, std::vector<bool>{true});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The slots load all the same.
    EXPECT_EQ(f->table().currentSlot(), 1);
}

TEST_F(FormKihonTest, TypingACodeInTheInstrumentListSelectsItsInstrumentAndEnterAddsIt)
{
    Open("[User]\nMCCnt=0\n");
    auto f = Form();
    f->show();
    auto* list = f->findChild<QTreeWidget*>("LViewKiki");
    ASSERT_GT(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->columnWidth(0), 600 / 15);
    EXPECT_EQ(list->columnWidth(1), 5850 / 15);
    // A click on the first row's name, then the code typed.
    QTreeWidgetItem* first = list->topLevelItem(0);
    const QRect name = list->visualItemRect(first).adjusted(list->columnWidth(0) + 4, 0, 0, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, name.center());
    ASSERT_EQ(list->currentItem(), first);
    QTest::keyClicks(list, "0530");
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(0), "0530");
    EXPECT_TRUE(list->currentItem()->isSelected());

    // Enter puts it into the first free slot as a double-click does, once.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(f->table().inUse(1));
    EXPECT_EQ(f->table().cell(1, Mcd), "0530");
    EXPECT_FALSE(f->table().inUse(2));
    EXPECT_EQ(f->table().changed(), "1");
}

TEST_F(FormKihonTest, AnInstrumentAddedFromTheListAndSetThroughTheControlsIsSaved)
{
    Open("[User]\nMCCnt=0\n");
    auto f = Form();
    f->show();
    auto* list = f->findChild<QTreeWidget*>("LViewKiki");
    auto items = list->findItems("0530", Qt::MatchExactly, 0);
    ASSERT_EQ(items.size(), 1);
    emit list->itemDoubleClicked(items.front(), 0);
    ASSERT_TRUE(f->table().inUse(1));
    EXPECT_EQ(f->scheme(1), 1);
    EXPECT_EQ(f->table().changed(), "1");

    // A typed device path (a pseudo-terminal) is kept; a listed ttyS becomes its number.
    auto* port = f->findChild<SComboBox*>("comboPort");
    port->EditBox()->setText("/dev/pts/7");
    emit port->EditBox()->textEdited("/dev/pts/7");
    EXPECT_EQ(f->table().cell(1, Port), "/dev/pts/7");
    GroupOf(*f, Connect)->findChildren<QRadioButton*>().at(0)->click();   // する
    EXPECT_EQ(f->table().cell(1, Connect), "0");
    // A pick from the parity list goes into the slot; writing the list from the host does not.
    f->findChild<qz::ucXTab*>("ucXTab5")->setActiveTab(1);
    ASSERT_TRUE(qz::test::PickEntry(*BoxOf(*f, Parity), 3));   // "偶数"
    EXPECT_EQ(f->table().cell(1, Parity), "e");
    BoxOf(*f, Parity)->setListIndex(2);
    EXPECT_EQ(f->table().cell(1, Parity), "e");

    // The same instrument twice: marked, and the save refuses until one goes.
    emit list->itemDoubleClicked(items.front(), 0);
    EXPECT_EQ(prompt.last(), "検査選択でダブリがあります。");
    EXPECT_EQ(f->scheme(1), 2);
    EXPECT_EQ(f->scheme(2), 2);
    prompt.messages.clear();
    f->findChild<QPushButton*>("BtnUpd")->click();
    EXPECT_EQ(prompt.last(), "検査選択でダブリがあります。");
    EXPECT_TRUE(prompt.questions.empty());
    QTest::mouseClick(f->findChild<QmButtonXPSilver*>("BtnClear2"), Qt::LeftButton);
    EXPECT_EQ(f->scheme(1), 1);
    EXPECT_EQ(f->scheme(2), 0);

    prompt.answers = {true};
    f->findChild<QPushButton*>("BtnUpd")->click();
    EXPECT_EQ(prompt.questions, std::vector<std::string>{"ご利用検査機器の更新を行います。"});
    EXPECT_EQ(prompt.last(), "更新完了しました。");
    EXPECT_TRUE(f->saved());
    EXPECT_FALSE(f->isVisible());
    for (auto [key, value] : {std::pair{"Mcd", "0530"}, {"Port", "/dev/pts/7"}, {"Connect", "0"}, {"Parity", "e"}}) {
        EXPECT_EQ(Stored("MC1", key), value) << key;
        EXPECT_EQ(settings.Get("MC1", key), value) << key;
    }
    EXPECT_EQ(Stored("MC2", "Mcd"), "0002");
    EXPECT_EQ(Stored("User", "MCCnt"), "1");
}

TEST_F(FormKihonTest, AFailedCheckLeavesTheControlsAsTyped)
{
    // Slot 1's folder and interval are tidied in the table before its socket settings fail; the shown
    // controls keep what the operator typed.
    const fs::path in = data / "in";
    fs::create_directories(in);
    Open("[User]\nMCCnt=2\n[MC1]\nMcd=1450\nName=U\nFullName=Unex\nInData=" + in.string() +
         "/\nInterval=0\nIDEntry=0\nOrderPT=0\nOrderPT2=0\nTCPIP_Use=1\n[MC2]\nMcd=0530\nName=KX\nFullName=KX-21\n"
         "IDEntry=0\nOrderPT=0\nOrderPT2=0\n");
    auto f = Form();
    f->show();
    f->showSlot(1);
    auto* folder = f->findChild<QLineEdit*>(QString("col%1").arg(InData));
    auto* interval = f->findChild<QLineEdit*>(QString("col%1").arg(Interval));
    ASSERT_TRUE(folder && interval);
    EXPECT_EQ(folder->text().toStdString(), in.string() + "/");
    prompt.answers = {true};
    f->findChild<QPushButton*>("BtnUpd")->click();
    EXPECT_EQ(prompt.last(), "【Unex】ローカルIPアドレスを入力して下さい。");
    EXPECT_FALSE(f->saved());
    EXPECT_EQ(f->table().cell(1, InData), in.string());
    EXPECT_EQ(f->table().cell(1, Interval), "10");
    EXPECT_EQ(folder->text().toStdString(), in.string() + "/");
    EXPECT_EQ(interval->text().toStdString(), "0");
}

// An instrument's own option, chosen by its caption and saved, reaches the capture program with the
// value that program acts on.
TEST_F(FormKihonTest, AChosenInstrumentOptionMeansTheSameToTheCaptureProgram)
{
    struct Case {
        const char* code;
        int col;
        const char* caption;
        std::string capture::SlotSettings::*field;
        const char* value;   // what the capture program acts on
    } cases[] = {
        // The serial port module waits for a lost or busy port only on "1".
        {"1110", ComWait, "Waitして待機", &capture::SlotSettings::comWait, "1"},
        {"1330", ComWait, "Waitしない", &capture::SlotSettings::comWait, "0"},
        // The 1210 receiver answers in both directions on "2"; the 0550 parser reports NGSP on "1".
        {"1210", Tusin, "双方向", &capture::SlotSettings::tusin, "2"},
        {"0550", HbA1c, "NGSP", &capture::SlotSettings::hbA1c, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Open(std::string("[MC1]\nMcd=") + c.code + "\nName=X\nFullName=X\nPort=1\nIDEntry=0\nOrderPT=0\nOrderPT2=0\n");
        auto f = Form();
        f->show();
        f->showSlot(1);
        bool clicked = false;
        for (auto* b : GroupOf(*f, c.col)->findChildren<QRadioButton*>())
            if (b->text() == QString::fromUtf8(c.caption)) {
                b->click();
                clicked = true;
            }
        ASSERT_TRUE(clicked) << c.caption;
        prompt.answers = {true};
        f->findChild<QPushButton*>("BtnUpd")->click();
        ASSERT_EQ(prompt.last(), "更新完了しました。");

        capture::CaptureContext ctx;
        ctx.baseFolder = data.string();
        ctx.slot = "1";
        ctx.mcd = c.code;
        shell::ReadSlotSettings(NtIni(data), ctx);
        EXPECT_EQ(ctx.settings.*c.field, c.value) << c.caption;
    }
}

TEST_F(FormKihonTest, ClosingAsksOnlyAfterChangesAndTheManualNeedsItsFile)
{
    Open("[MC1]\nMcd=0530\nName=KX\nFullName=KX-21\n[MC2]\nMcd=1450\nName=U\nFullName=Unex\n");
    auto f = Form();
    f->show();
    // A click on a header sorts the instrument list by that column ascending, the next one descending.
    auto* list = f->findChild<QTreeWidget*>("LViewKiki");
    ASSERT_GT(list->topLevelItemCount(), 2);
    auto clickHeader = [&](int column) {
        QHeaderView* header = list->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, 5));
    };
    // Ordered by the column's text as the program's Japanese locale orders texts (as the list view of
    // a Japanese system did).
    auto sorted = [&](int column, bool up) {
        for (int i = 1; i < list->topLevelItemCount(); ++i) {
            const QString a = list->topLevelItem(i - 1)->text(column), b = list->topLevelItem(i)->text(column);
            const int order = QString::localeAwareCompare(a, b);
            if (up ? order > 0 : order < 0) return false;
        }
        return true;
    };
    clickHeader(1);
    EXPECT_TRUE(sorted(1, true));
    clickHeader(1);
    EXPECT_TRUE(sorted(1, false));
    clickHeader(0);
    EXPECT_TRUE(sorted(0, true));

    // The manual of the shown slot opens when its file is there.
    ASSERT_TRUE(qz::WriteFileAtomic(data / "PDF" / "1450.pdf", "%PDF"));
    f->findChild<QPushButton*>("BtnManual")->click();
    EXPECT_EQ(opened, std::vector<fs::path>{data / "PDF" / "1450.pdf"});
    EXPECT_EQ(openedWaiting, std::vector<bool>{true});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    f->showSlot(1);
    f->findChild<QPushButton*>("BtnManual")->click();
    EXPECT_EQ(prompt.last(), "機器別取扱説明書が見つかりません。    ");
    EXPECT_EQ(opened.size(), 1u);

    // Names, interval, addresses and ports take no more characters than the slot keeps; folders any.
    for (auto [col, n] : {std::pair{Name, 9}, {CrpName, 9}, {Name2, 9}, {Interval, 4}, {LocalIP, 15},
                          {RemoteIP, 15}, {LocalPort, 5}, {RemotePort, 5}, {InData, 32767}, {AddName, 32767}}) {
        auto* box = f->findChild<QLineEdit*>(QString("col%1").arg(col));
        ASSERT_TRUE(box) << KeyOf(col);
        EXPECT_EQ(box->maxLength(), n) << KeyOf(col);
    }

    // A field's edit marks the window changed: closing asks, Cancel keeps the window and the edit,
    // OK drops it and nothing is written. Esc is no way of closing: it asks nothing.
    auto* name = f->findChild<QLineEdit*>(QString("col%1").arg(Name));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "KX2");
    EXPECT_EQ(f->table().cell(1, Name), "KX2");
    EXPECT_EQ(f->table().changed(), "1");
    prompt.answers = {false, true};
    f->close();
    EXPECT_TRUE(f->isVisible());
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(prompt.questions.size(), 1u);
    EXPECT_EQ(f->table().cell(1, Name), "KX2");
    f->close();
    EXPECT_FALSE(f->isVisible());
    ASSERT_EQ(prompt.questions.size(), 2u);
    EXPECT_EQ(prompt.questions.back(), "変更がありますが画面を閉じてもよろしいですか。");
    EXPECT_EQ(Stored("MC1", "Name"), "KX");

    // Right after opening nothing asks; an instrument put into a slot asks too.
    prompt.questions.clear();
    auto g = Form();
    g->show();
    g->close();
    EXPECT_FALSE(g->isVisible());
    EXPECT_TRUE(prompt.questions.empty());
    g = Form();
    g->show();
    auto* kiki = g->findChild<QTreeWidget*>("LViewKiki");
    auto items = kiki->findItems("0530", Qt::MatchExactly, 0);
    ASSERT_EQ(items.size(), 1);
    emit kiki->itemDoubleClicked(items.front(), 0);
    prompt.answers = {false, true};
    g->close();
    EXPECT_TRUE(g->isVisible());
    g->close();
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(prompt.questions.size(), 2u);
}

TEST_F(FormKihonTest, AFailedCheckShowsOnlyItsErrorBox)
{
    // Slot 1 is shown on the first tab, its additional-entry box focused, when the save is pressed;
    // the failure is in slot 2. The error box names it, and the slot, the tab and the focus stay.
    const std::string base = "IDEntry=0\nOrderPT=0\nOrderPT2=0\n";
    struct Case {
        std::string slot2;
        const char* message;
    } cases[] = {
        {"Mcd=1450\nName=U\nFullName=Unex\nInData=/no/such/folder\nInterval=10\n" + base,
         "【Unex】機器からの出力フォルダが存在しておりません。"},
        {"Mcd=0260\nName=S\nFullName=Serial\nPrint=1\n" + base, "【Serial】プリントデバイスを選択してください。"},
        {"Mcd=0260\nName=\nFullName=Serial\n" + base, "【Serial】表示名称を入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Open("[User]\nMCCnt=2\n[MC1]\nMcd=0530\nName=KX\nFullName=KX-21\nPort=1\n" + base + "[MC2]\n" + c.slot2);
        auto f = Form();
        f->show();
        f->activateWindow();
        f->showSlot(1);
        auto* tabs = f->findChild<qz::ucXTab*>("ucXTab5");
        tabs->setActiveTab(0);
        QWidget* before = f->findChild<QLineEdit*>(QString("col%1").arg(AddName));
        ASSERT_NE(before, nullptr);
        before->setFocus();
        f->findChild<QPushButton*>("BtnUpd")->click();
        EXPECT_EQ(prompt.last(), c.message);
        EXPECT_EQ(f->table().currentSlot(), 1);
        EXPECT_EQ(tabs->ActiveTab(), 0);
        EXPECT_EQ(f->focusWidget(), before);
    }
}

TEST_F(FormKihonTest, APrintToFileChosenInThePrintDialogIsTheSlotsPrinter)
{
    // Without an installed printer the dialog offers only a print to a PDF file: that file names
    // the slot's printer, a name without ".pdf" gets it.
    Open("[User]\nMCCnt=1\n[MC1]\nMcd=0530\nName=KX\nFullName=KX-21\nPort=1\nIDEntry=0\nOrderPT=0\nOrderPT2=0\nPrint=1\n");
    auto f = Form();
    f->show();
    f->showSlot(1);
    auto* device = f->findChild<controls::WpXPLab*>("WpXPDevice");
    const fs::path sheet = dir.root() / "sheets" / "result";
    bool answered = false;
    qz::test::AnswerPrintDialogWithFile(QString::fromStdString(sheet.string()), &answered);
    QTest::mouseClick(f->findChild<QmButtonXPSilver*>("BtnPrint"), Qt::LeftButton);
    ASSERT_TRUE(answered);
    EXPECT_EQ(device->Caption().toStdString(), sheet.string() + ".pdf");
    // The label is narrower than the path: it shows the path's end, as a label of the file name
    // alone shows it.
    controls::WpXPLab* name = SettingsForm::labelFrame(device->parentWidget(), "result.pdf", device->geometry());
    name->SetAlignment(1);
    name->setFixedSize(device->size());
    const QImage shown = device->grab().toImage(), tail = name->grab().toImage();
    const int nameWidth = QFontMetrics(name->CaptionFont()).horizontalAdvance(QStringLiteral("result.pdf"));
    ASSERT_LT(nameWidth, device->width());
    EXPECT_EQ(shown.copy(device->width() - nameWidth, 0, nameWidth, device->height()),
              tail.copy(device->width() - nameWidth, 0, nameWidth, device->height()));
    EXPECT_EQ(device->toolTip().toStdString(), sheet.string() + ".pdf");
    prompt.answers = {true};
    f->findChild<QPushButton*>("BtnUpd")->click();
    EXPECT_EQ(prompt.last(), "更新完了しました。");
    EXPECT_EQ(Stored("MC1", "PDevice"), sheet.string() + ".pdf");
}

TEST_F(FormKihonTest, EnterInNoBoxPressesAButtonOrWritesTheFile)
{
    Open("[User]\nMCCnt=1\n[MC1]\nMcd=0490\nName=a\nFullName=A\n");
    std::string before;
    ASSERT_TRUE(qz::ReadFileBytes(data / NtIni::kFileName, before));
    auto form = Form();
    const qz::test::EnterSweep sweep = qz::test::SweepEnter(*form);
    EXPECT_GE(sweep.boxes, 3);
    EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    EXPECT_TRUE(prompt.questions.empty()) << ::testing::PrintToString(prompt.questions);
    std::string after;
    ASSERT_TRUE(qz::ReadFileBytes(data / NtIni::kFileName, after));
    EXPECT_EQ(after, before);
}

} // namespace
} // namespace qz::settings
