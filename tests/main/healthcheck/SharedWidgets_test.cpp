/*
 * Checks three helpers of the entry windows: the walk from box to box with Enter, the binding of
 * item codes to controls, and the wait for a laboratory file. The walk and binding tests share
 * Form, a small two-page window whose controls are found by object name, so the names in the step
 * and binding tables must match the ones given there. The laboratory tests use a temporary folder,
 * let the request callback stand in for the program that answers, and process Qt events until an
 * outcome arrives.
 */
#include "main/healthcheck/EnterWalkDriver.h"
#include "main/healthcheck/FormBinding.h"
#include "main/healthcheck/LaboWait.h"

#include "main/controls/combo/SComboBox.h"
#include "main/controls/tab/ucXTab.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempDataDir.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>

namespace qz::healthcheck {
namespace {

template <typename W>
W* Add(QWidget& parent, const char* name)
{
    auto* w = new W(&parent);
    w->setObjectName(QString::fromUtf8(name));
    if (parent.layout())
        parent.layout()->addWidget(w);
    return w;
}

struct Form {
    QWidget window;
    qz::ucXTab* tabs;
    QWidget* page0;
    QWidget* page1;
    Form()
    {
        new QVBoxLayout(&window);
        Add<QLineEdit>(window, "TxtKanjyaid");
        Add<QPushButton>(window, "BtnSrch");
        tabs = Add<qz::ucXTab>(window, "ucXTab11");
        page0 = new QWidget;
        page1 = new QWidget;
        new QVBoxLayout(page0);
        new QVBoxLayout(page1);
        tabs->setTabCount(2);
        // The pages start without a parent, so they must be in the tab control before the
        // findChild calls further down, which search from the window and would miss the radio
        // buttons.
        tabs->setPage(0, page0);
        tabs->setPage(1, page1);
        Add<QLineEdit>(*page0, "TxtCm");
        Add<QLineEdit>(*page0, "TxtKg");
        // In style 1 the list itself takes the focus; the choice list test later changes to style
        // 0, where the focus goes to its EditBox.
        Add<SComboBox>(*page0, "comboNTou")->setStyle(1);
        Add<QLineEdit>(*page1, "TxtWBC");
        Add<QRadioButton>(*page0, "OpKensa1");
        Add<QRadioButton>(*page0, "OpKensa2");
        // As a child of the window the group can be found by name. The ids 1 and 2 are the numbers
        // an option item stores as text.
        auto* group = new QButtonGroup(&window);
        group->setObjectName("OpKensa");
        group->addButton(window.findChild<QRadioButton*>("OpKensa1"), 1);
        group->addButton(window.findChild<QRadioButton*>("OpKensa2"), 2);
        auto* list = window.findChild<SComboBox*>("comboNTou");
        for (const char* mark : {"", "-", "+/-", "+", "++"}) list->AddItem(QString::fromUtf8(mark));
    }
    template <typename W = QWidget>
    W* at(const char* name) { return window.findChild<W*>(QString::fromUtf8(name)); }
};

// sendEvent delivers the key before it returns, so the focus can be checked right after the call.
void Press(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// The step from TxtKg names no page although TxtWBC lies on page 1: the walk has to bring that
// page forward itself. The last step has an empty target and page 0, so it changes the page
// without naming a box.
constexpr WalkStep kWalk[] = {
    {"TxtKanjyaid", "BtnSrch", -1, 13, InputMode::HalfAlnum},
    {"TxtCm", "TxtKg"},
    {"TxtKg", "TxtWBC"},
    {"TxtWBC", "", 0},
};

TEST(EnterWalk, EnterMovesAlongTheTableAcrossPagesAndOtherKeysAreReported)
{
    Form f;
    f.window.show();
    // Declared after the form, the walk is destroyed before the widgets it works on.
    EnterWalkDriver walk(f.window, kWalk, f.tabs);
    int others = 0;
    walk.onOtherKey = [&] { ++others; };
    EXPECT_EQ(f.at<QLineEdit>("TxtKanjyaid")->maxLength(), 13);

    f.at<QLineEdit>("TxtWBC")->setText("6500");
    walk.enter(f.at("TxtCm"));
    EXPECT_EQ(f.window.focusWidget(), f.at("TxtKg"));
    walk.enter(f.at("TxtKg"));
    EXPECT_EQ(f.tabs->ActiveTab(), 1);
    EXPECT_EQ(f.window.focusWidget(), f.at("TxtWBC"));
    // Arriving in a box selects its whole text, so typing replaces the old value.
    EXPECT_EQ(f.at<QLineEdit>("TxtWBC")->selectedText(), "6500");
    walk.enter(f.at("TxtWBC"));              // a tab-only step
    EXPECT_EQ(f.tabs->ActiveTab(), 0);

    f.at("TxtKanjyaid")->setFocus();
    // Two presses give one count: the 5 is reported through onOtherKey, while Return is used up by
    // the walk and moves on to BtnSrch.
    Press(f.at("TxtKanjyaid"), Qt::Key_5, "5");
    Press(f.at("TxtKanjyaid"), Qt::Key_Return, "\r");
    EXPECT_EQ(others, 1);
    EXPECT_EQ(f.window.focusWidget(), f.at("BtnSrch"));

    f.at("TxtWBC")->setEnabled(false);        // a disabled target keeps the focus where it is
    f.at("TxtKg")->setFocus();
    walk.enter(f.at("TxtKg"));
    EXPECT_EQ(f.window.focusWidget(), f.at("TxtKg"));
}

// The choice lists take part in the walk as a target and as a box Enter is pressed in.
constexpr WalkStep kListWalk[] = {{"TxtKg", "comboNTou"}, {"comboNTou", "TxtCm"}};

TEST(EnterWalk, ChoiceListsTakePartInTheWalk)
{
    Form f;
    f.window.show();
    EnterWalkDriver walk(f.window, kListWalk, f.tabs);
    auto* list = f.at<SComboBox>("comboNTou");
    f.at("TxtKg")->setFocus();
    Press(f.at("TxtKg"), Qt::Key_Return, "\r");
    EXPECT_EQ(f.window.focusWidget(), list);
    Press(list, Qt::Key_Return, "\r");
    EXPECT_EQ(f.window.focusWidget(), f.at("TxtCm"));
    EXPECT_FALSE(list->IsDropped());

    // An editable list: Enter in its text box moves on as well.
    list->setStyle(0);
    list->setFocus();
    // Enter now arrives at the inner text box, which is not the widget named in the step table;
    // the walk must still treat it as comboNTou.
    ASSERT_EQ(f.window.focusWidget(), list->EditBox());
    Press(list->EditBox(), Qt::Key_Return, "\r");
    EXPECT_EQ(f.window.focusWidget(), f.at("TxtCm"));
}

// An option item names the button group, not a single radio button. The code 9080100 is left out
// on purpose: the test uses it as an unbound item, where set returns false and get gives an empty
// text.
constexpr ItemBinding kBind[] = {
    {"9080060", "TxtCm", BindKind::Text},
    {"9080240", "comboNTou", BindKind::List},
    {"9080660", "OpKensa", BindKind::Option},
};

TEST(FormBinding, ValuesGoIntoTheControlsAndBack)
{
    Form f;
    FormBinding b(f.window, kBind);
    EXPECT_TRUE(b.set("9080060", " 170"));
    EXPECT_EQ(b.get("9080060"), " 170");
    EXPECT_TRUE(b.set("9080240", "+/-"));
    EXPECT_EQ(b.get("9080240"), "+/-");
    // No exact entry: no selection, and while nobody picks one the list gives back what was set,
    // so that a store writes the stored value back.
    b.set("9080240", "+/- ");
    auto* list = f.at<SComboBox>("comboNTou");
    EXPECT_EQ(list->ListIndex(), -1);
    EXPECT_EQ(b.get("9080240"), "+/- ");
    list->setListIndex(1);                       // the blank entry picked: the value is cleared
    EXPECT_EQ(b.get("9080240"), "");
    // No entry reads 2+, so the text is held back until a pick replaces it.
    b.set("9080240", "2+");
    list->setListIndex(2);                       // another entry picked: that entry
    EXPECT_EQ(b.get("9080240"), list->ItemText(2).toStdString());
    b.set("9080240", "");
    EXPECT_EQ(b.get("9080240"), "");
    b.set("9080660", "2");
    EXPECT_EQ(b.get("9080660"), "2");
    b.set("9080660", "x");
    EXPECT_EQ(b.get("9080660"), "x");
    EXPECT_FALSE(b.set("9080100", "1"));
    EXPECT_EQ(b.get("9080100"), "");
    b.set("9080660", "1");
    const auto shot = b.snapshot();
    EXPECT_EQ(shot.at("9080660"), "1");
    EXPECT_EQ(shot.at("9080060"), " 170");
    // A text longer than the box's limit is shown and given back whole: the limit is for typing.
    f.at<QLineEdit>("TxtCm")->setMaxLength(4);
    // The value has six characters against a limit of four; a plain QLineEdit::setText would cut
    // it to "158.".
    b.set("9080060", "158.25");
    EXPECT_EQ(f.at<QLineEdit>("TxtCm")->text(), "158.25");
    EXPECT_EQ(b.get("9080060"), "158.25");
}

TEST(FormBinding, OnlyAButtonNumberSelectsAnOption)
{
    // "1" up to the group's size (two buttons here) selects that button; any other text unselects
    // the group, numbers in another spelling included, and is given back as it was set until a
    // button is chosen.
    Form f;
    FormBinding b(f.window, kBind);
    auto* group = f.window.findChild<QButtonGroup*>("OpKensa");
    ASSERT_TRUE(group);
    struct Case { const char* value; int chosen; };
    for (const Case& c : {Case{"1", 1}, Case{"2", 2}, Case{"1.5", -1}, Case{" 1", -1}, Case{"01", -1},
                          Case{"+1", -1}, Case{"2.0", -1}, Case{"1 ", -1}, Case{"3", -1}, Case{"0", -1},
                          Case{"-1", -1}, Case{"", -1}}) {
        // Button 2 is checked before every case, so a result of -1 proves that the value cleared
        // the group and is not left over from the case before.
        b.set("9080660", "2");
        b.set("9080660", c.value);
        EXPECT_EQ(group->checkedId(), c.chosen) << "'" << c.value << "'";
        EXPECT_EQ(b.get("9080660"), c.value) << "'" << c.value << "'";
    }
    b.set("9080660", "01");
    // A click takes the user's way in: the held text 01 gives way to the id of the chosen button.
    group->button(1)->click();
    EXPECT_EQ(b.get("9080660"), "1");
}

// The wait is the last member, so it is destroyed before the folder path and the temporary folder
// it uses.
class LaboWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = dir_.root() / "divedo";
        std::filesystem::create_directories(folder_);
        wait_.setBounds(std::chrono::milliseconds(20000), std::chrono::milliseconds(20));
    }
    // Starts a wait for id 123 and processes events until the outcome is reported. The outcome is
    // copied inside the callback, before done ends the loop.
    LaboOutcome Run(const LaboRequest& request)
    {
        bool done = false;
        LaboOutcome got;
        EXPECT_TRUE(wait_.start({folder_, "123", "2024/01/05"}, request, [&](const LaboOutcome& o) {
            got = o;
            done = true;
        }));
        EXPECT_TRUE(qz::test::EventsUntil([&] { return done; }, 30000));
        return got;
    }
    qz::test::TempDataDir dir_;
    std::filesystem::path folder_;
    LaboWait wait_;
};

TEST_F(LaboWaitTest, ReadsTheFileWrittenAfterTheRequest)
{
    std::string asked;
    const LaboOutcome o = Run([&](const std::string& id, const std::string& date) {
        asked = id + " " + date;
        ASSERT_TRUE(qz::WriteFileAtomic(folder_ / "123.lab", qz::ToCp932("h1\r\nh2\r\nHbA1c：5.8H\r\n")));
    });
    EXPECT_EQ(asked, "123 2024/01/05");
    ASSERT_EQ(o.kind, LaboOutcome::Kind::Read);
    // The count takes in the two leading lines, while the first parsed entry is already the HbA1c
    // line; its trailing H is not part of the value.
    EXPECT_EQ(o.content.count, 3);
    EXPECT_EQ(o.content.lines.at(0).value, "5.8");
}

TEST_F(LaboWaitTest, AFileThatIsNotShiftJisIsUnreadableNotReadWithAGuess)
{
    const LaboOutcome o = Run([&](const std::string&, const std::string&) {
        // The literal is split because a hex escape takes in every hex digit that follows: \x46
        // directly before the 5 would become one longer escape. In Shift_JIS 0x81 opens a two-byte
        // character and 0x20 cannot be its second byte.
        ASSERT_TRUE(qz::WriteFileAtomic(folder_ / "123.lab", "h1\r\nh2\r\nHbA1c\x81\x46" "5.\x81\x20" "8\r\n"));
    });
    EXPECT_EQ(o.kind, LaboOutcome::Kind::Unreadable);
    EXPECT_TRUE(o.content.lines.empty());
    EXPECT_NE(o.detail.find("Shift_JIS"), std::string::npos) << o.detail;
}

TEST_F(LaboWaitTest, AnOldFileIsNeverTakenForTheAnswer)
{
    ASSERT_TRUE(qz::WriteFileAtomic(folder_ / "123.lab", qz::ToCp932("h1\r\nh2\r\nHbA1c：9.9\r\n")));
    // No answer is coming, so a bound of 0 lets the test end without the 20 seconds set in SetUp.
    wait_.setBounds(std::chrono::milliseconds(0), std::chrono::milliseconds(10));
    bool asked = false;
    const LaboOutcome o = Run([&](const std::string&, const std::string&) {
        asked = true;
        // The old file has to be gone before the request goes out; removed later, a quick answer
        // could be deleted with it.
        EXPECT_FALSE(std::filesystem::exists(folder_ / "123.lab"));
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(o.kind, LaboOutcome::Kind::NoFile);
}

TEST_F(LaboWaitTest, AMissingFolderIsReportedWithoutARequest)
{
    std::filesystem::remove_all(folder_);
    bool asked = false;
    // Run still expects start to return true: the missing folder is reported through the callback,
    // like the other outcomes.
    const LaboOutcome o = Run([&](const std::string&, const std::string&) { asked = true; });
    EXPECT_FALSE(asked);
    EXPECT_EQ(o.kind, LaboOutcome::Kind::NoFolder);
}

} // namespace
} // namespace qz::healthcheck
