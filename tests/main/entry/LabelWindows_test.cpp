/*
 * Drives the barcode window and the patient label window as an operator would, then checks the
 * label data, the rendered symbol and the PDF that takes the printer's place. The fixture hands
 * each window a context with a one-patient lookup and its own printer, plus a prompter that
 * records messages instead of showing them. Input goes into the public controls, a call such as
 * make() or output() or a button click runs the window, and lastLabel or lastPrinted shows what it
 * built. The prompter's list is never emptied within a test, so a check on it covers everything
 * since that test began.
 */
#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/labelframe/WpXPLab.h"
#include "base/database/Kanjya.h"
#include "main/entry/FormBarView.h"
#include "main/entry/LabelWindows.h"
#include "main/foundation/BarcodePrint.h"
#include "tests/support/ComboPick.h"
#include "tests/support/BarcodeDecode.h"
#include "tests/support/EnterSweep.h"
#include "tests/support/TempDataDir.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include "tests/main/TabLayoutCheck.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qz::entry {
namespace {

// Keeps the text of each message in order and drops title and icon. Confirm answers yes at once,
// so no test waits on a dialog.
class FakePrompter : public qz::detail::Prompter {
public:
    void Message(const std::string& text, const std::string&, qz::detail::MsgIcon) override { shown.push_back(text); }
    bool Confirm(const std::string&, const std::string&) override { return true; }
    std::vector<std::string> shown;
};

struct LabelWindowsTest : ::testing::Test {
    LabelWindowContext Context()
    {
        LabelWindowContext ctx;
        ctx.patient = [](const std::string& id, qz::db::Patient& out) {
            // The match is exact: an ID typed with blanks is found only if the window strips them
            // before it calls the lookup.
            if (id != "77") return false;
            out = {"検査　花子", "ｹﾝｻ ﾊﾅｺ", "2", "19500101"};
            return true;
        };
        // The context holds a bare pointer to the fixture's printer. The windows are locals of the
        // test bodies, so they are gone before the printer is.
        ctx.printer = &printer;
        return ctx;
    }
    void SetUp() override
    {
        std::filesystem::create_directories(dir.dataFolder());
        // Output goes to a file in the temporary folder, which must exist first; whether that file
        // has content is how printed() detects a print.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString((dir.dataFolder() / "label.pdf").string()));
    }
    bool printed() const
    {
        std::error_code ec;
        // On a missing file file_size returns the largest value, which is above 0, so the error
        // code has to be tested too. It is read after the call that sets it.
        return std::filesystem::file_size(dir.dataFolder() / "label.pdf", ec) > 0 && !ec;
    }
    qz::test::TempDataDir dir;
    QPrinter printer{QPrinter::HighResolution};
    FakePrompter prompter;
};

TEST_F(LabelWindowsTest, EveryTypeOfTheBarcodeWindowDecodesToItsData)
{
    qz::BarcodeSettings held;
    held.out = "1";
    FormBarcode form(held, Context(), &prompter);
    EXPECT_TRUE(QFontInfo(form.font()).family().startsWith(QStringLiteral("IPA")));
    // One row per barcode type: the type's value, the typed ID, and what the decoder must report.
    // For EAN-8, "123" is filled to 0000123 and the check digit follows: 3*3 + 2*1 + 1*3 = 14, so
    // 6 brings it to 20 and the symbol reads 00001236.
    struct Case {
        int style;
        const char* id;
        const char* symbol;
        const char* decoded;
    } cases[] = {{0, "123", "EAN-8", "00001236"},      {1, "123", "EAN-13", "0000000001236"},
                 {2, "1234", "I2/5", "1234"},          {3, "AB-12", "CODE-39", "AB-12"},
                 {4, "123", "Codabar", "A123B"},       {5, "ab12", "CODE-128", "ab12"}};
    for (const auto& c : cases) {
        // List items count from 1 while style values count from 0, hence the + 1.
        form.ComboStyle->setListIndex(c.style + 1);
        form.ComboStart->setListIndex(2);   // A
        form.ComboStop->setListIndex(3);    // B
        form.TxtID->setText(QString::fromUtf8(c.id));
        ASSERT_TRUE(form.make()) << c.style;
        EXPECT_FALSE(form.DispBarCode->isHidden());
        // Rendering at the label's own dpi keeps one planned dot equal to one pixel, so the
        // decoder sees bars without rounding.
        auto decoded = qz::test::Decode(qz::RenderBarcodeLabel(form.lastLabel, form.lastLabel.dpi));
        ASSERT_EQ(decoded.size(), 1u) << c.style;
        EXPECT_EQ(decoded[0], (std::pair<std::string, std::string>{c.symbol, c.decoded}));
    }
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(printed()) << "screen output prints nothing";

    // NW-7 without its start character: the message, and the preview stays hidden.
    form.ComboStyle->setListIndex(5);
    // Item 1 is the empty entry, so no start character is chosen although the stop character is
    // still B.
    form.ComboStart->setListIndex(1);
    EXPECT_FALSE(form.make());
    EXPECT_TRUE(form.DispBarCode->isHidden());
    EXPECT_EQ(prompter.shown, (std::vector<std::string>{"スタートキャラクタを選択して下さい。"}));

    // Another type: the character lists go back to their empty item, but not before an ID is typed.
    form.ComboStart->setListIndex(2);
    form.ComboStyle->setListIndex(4);   // CODE-39
    form.TxtID->clear();
    EXPECT_FALSE(form.make());
    // The refused call leaves the start character at item 2; only the call that gets past the ID
    // check resets it to item 1.
    EXPECT_EQ(form.ComboStart->ListIndex(), 2);
    form.TxtID->setText(QStringLiteral("123"));
    EXPECT_TRUE(form.make());
    EXPECT_EQ(form.ComboStart->ListIndex(), 1);
}

TEST_F(LabelWindowsTest, PicksInTheListsAndTheSilverButtonsDriveTheBarcodeWindow)
{
    qz::BarcodeSettings held;
    held.out = "1";
    held.style = "0";
    LabelWindowContext ctx = Context();
    // Stands in for the printer dialog: the name goes out through the reference, and true means a
    // choice was made.
    ctx.choosePrinter = [](std::string& device) {
        device = "Label2";
        return true;
    };
    FormBarcode form(held, ctx, &prompter);
    form.show();
    {
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(form);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
    EXPECT_EQ(form.ComboStyle->Style(), 1);
    EXPECT_EQ(form.ComboAlign->Style(), 0) << "the alignment list also takes typed text";
    form.TxtID->setText(QStringLiteral("123"));
    // The lists count from 1 and the label's values from 0, so picking items 4, 3 and 3 must
    // arrive as style 3, line weight 2 and alignment 2.
    ASSERT_TRUE(qz::test::PickEntry(*form.ComboStyle, 4));        // CODE-39
    ASSERT_TRUE(qz::test::PickEntry(*form.ComboLineWeight, 3));   // 1:3
    ASSERT_TRUE(qz::test::PickEntry(*form.ComboAlign, 3));        // 左寄
    form.BtnOut->click();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(form.lastLabel.style, 3);
    EXPECT_EQ(form.lastLabel.lineWeight, 2);
    EXPECT_EQ(form.lastLabel.align, 2);
    EXPECT_EQ(form.lastLabel.data, "123");

    // A typed alignment that is none of the list's items centres the label.
    form.ComboAlign->EditBox()->clear();
    // The box still held the picked item's text, so it is cleared first; otherwise the keys would
    // be added to that text. With "xyz" no item matches and ListIndex is -1, which choices() must
    // turn into 0 rather than pass on.
    QTest::keyClicks(form.ComboAlign->EditBox(), QStringLiteral("xyz"));
    EXPECT_EQ(form.ComboAlign->ListIndex(), -1);
    EXPECT_EQ(form.choices().align, 0);

    // The chosen name travels from choosePrinter to the caption, and choices() then reports it as
    // the printer.
    form.boxes.BtnPrint->click();
    EXPECT_EQ(form.boxes.WpXPPrint->Caption(), QStringLiteral("Label2"));
    EXPECT_EQ(form.choices().printer, "Label2");
}

TEST_F(LabelWindowsTest, PrinterOutputPrintsOneLabelWithTheNameLine)
{
    qz::BarcodeSettings held;
    held.out = "0";
    held.printer = "Label";
    held.style = "3";
    held.name = "1";
    held.startY = "200";
    FormBarcode form(held, Context(), &prompter);
    EXPECT_TRUE(form.boxes.Op_POut[0]->isChecked());
    EXPECT_TRUE(form.ChkName->isChecked());
    form.TxtID->setText(QStringLiteral("77"));
    // setText sends no Return key, so the lookup is started by hand here; the Enter test covers
    // the way through the keyboard.
    form.lookUpName();
    EXPECT_EQ(form.LblName->text(), QStringLiteral("検査　花子"));
    ASSERT_TRUE(form.make());
    EXPECT_TRUE(printed());
    EXPECT_EQ(form.lastLabel.caption, "(77) 検査　花子");
    // The name line lies 955 units below the start position: 200 + 955 = 1155.
    EXPECT_DOUBLE_EQ(form.lastLabel.nameTop, 1155);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(LabelWindowsTest, EnterInTheIdGoesOnToTheOutputButtonWithoutPressingIt)
{
    qz::BarcodeSettings held;
    held.out = "1";
    FormBarcode barcode(held, Context(), &prompter);
    FormLabel label("2", "", "0", "0", Context(), &prompter);
    // Gives the two window classes a common shape, so the same steps run on both; name is null
    // where there is no looked-up name to check.
    struct Case {
        QDialog* form;
        QLineEdit* id;
        QPushButton* out;
        QLabel* name;   // the barcode window shows the name it looked up
    };
    for (const Case& c : {Case{&barcode, barcode.TxtID, barcode.BtnOut, barcode.LblName},
                          Case{&label, label.TxtID, label.BtnOut, nullptr}}) {
        SCOPED_TRACE(c.form->windowTitle().toStdString());
        c.form->show();
        c.form->activateWindow();
        // Key events go to QApplication::focusWidget(), which is only dependable once the window
        // is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.form));
        c.id->setFocus();
        // The spy is in place before the first key, so a click caused by Return would be counted.
        // Focus must reach the button while the count stays 0.
        QSignalSpy pressed(c.out, &QPushButton::clicked);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("77"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), c.out);
        EXPECT_EQ(pressed.count(), 0);
        if (c.name) {
            EXPECT_EQ(c.name->text(), QStringLiteral("検査　花子"));
        }

        // The braced list is evaluated left to right, so the Enter sweep has finished before the
        // Escape sweep starts. Requiring at least one box keeps a sweep that found nothing from
        // passing as free of faults.
        for (const qz::test::EnterSweep& sweep : {qz::test::SweepEnter(*c.form), qz::test::SweepEscape(*c.form)}) {
            EXPECT_GE(sweep.boxes, 1);
            EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
        }
        EXPECT_EQ(c.id->text(), QStringLiteral("77"));   // Esc kept what was typed
        EXPECT_TRUE(prompter.shown.empty()) << ::testing::PrintToString(prompter.shown);
        c.form->hide();
    }
}

TEST_F(LabelWindowsTest, PatientLabelShowsAndPrintsTheFoundPatient)
{
    FormLabel form("2", "", "0", "0", Context(), &prompter);
    form.show();
    {
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(form);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
    EXPECT_FALSE(form.boxes.Op_POut[0]->isChecked() || form.boxes.Op_POut[1]->isChecked());
    form.TxtID->setText(QStringLiteral(" 77"));
    // Neither output is checked yet, so the call is refused with a message even though an ID is
    // present.
    EXPECT_FALSE(form.output());
    EXPECT_EQ(prompter.shown, (std::vector<std::string>{"出力先を指定して下さい。"}));

    form.boxes.Op_POut[1]->setChecked(true);
    form.BtnOut->click();
    // The label shows the ID as typed, leading blank included, while the lookup still finds
    // patient 77; sex "2" appears as 女性.
    EXPECT_EQ(form.LblID->text(), QStringLiteral(" 77"));
    EXPECT_EQ(form.LblSex->text(), QStringLiteral("女性"));
    EXPECT_FALSE(form.TxtCmt->isHidden());
    form.TxtCmt->setText(QStringLiteral("空腹時"));
    form.output();
    EXPECT_EQ(form.TxtCmt->text(), QStringLiteral("空腹時")) << "screen output keeps the comment";

    form.boxes.Op_POut[0]->setChecked(true);
    // Sets the printer name directly, where an operator would go through the print button.
    form.boxes.WpXPPrint->SetCaption(QStringLiteral("Label"));
    ASSERT_TRUE(form.output());
    EXPECT_TRUE(printed());
    // The record of the printed label must hold its own comment, because the field is emptied
    // after printing.
    EXPECT_EQ(form.lastPrinted.comment, "空腹時");
    EXPECT_TRUE(form.TxtCmt->text().isEmpty()) << "printing empties the comment";

    EXPECT_TRUE(QFontInfo(PatientLabelFont(12)).family().startsWith(QStringLiteral("IPA")));
    // The same painter draws the page: the ID line lies in its field.
    QImage page = RenderPatientLabel(form.lastPrinted, 288);
    // Counts dark pixels in a rectangle given in units of 1440 to the inch. At 288 dpi the factor
    // is 0.2, so left 240 becomes pixel 48 and top 1080 becomes 216. The loops stop at the image
    // edge because pixel() needs valid coordinates.
    auto dark = [&](double l, double t, double w, double h) {
        int n = 0;
        const double s = 288 / 1440.0;
        for (int y = int(t * s); y < int((t + h) * s) && y < page.height(); ++y)
            for (int x = int(l * s); x < int((l + w) * s) && x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) ++n;
        return n;
    };
    EXPECT_GT(dark(60, 0, 795, 345), 20);
    EXPECT_GT(dark(240, 1080, 2595, 690), 20);
    // The field checked before ends at 240 + 2595 = 2835, so a strip starting at 2900 must stay
    // blank if the text keeps to its field.
    EXPECT_EQ(dark(2900, 1100, 200, 800), 0);
}

} // namespace
} // namespace qz::entry
