#pragma once
// The label windows: FormBarcode (a typed patient ID as a barcode, previewed and printed on the
// label views) and FormLabel (the patient's label data shown and printed). Both keep their choices
// only while open. The patient label is painted in twips by one painter for screen, printer and
// tests.
#include "main/detail/DetailUi.h"
#include "main/detail/WindowPlace.h"
#include "main/entry/LabelForms.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QFont;
class QImage;
class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QRadioButton;

namespace qz {
class BarcodeControl;
class QmButtonXPSilver;
class SComboBox;
}
namespace qz::controls { class WpXPLab; }

namespace qz::entry {

// What both windows need of the program.
struct LabelWindowContext {
    std::string msgTitle = "QZ_Varnet";
    // The patient of a trimmed ID; false when none.
    std::function<bool(const std::string& id, qz::db::Patient& out)> patient;
    // The program's current printer (device name; empty: the system's default). A label printer
    // that is found becomes current.
    std::shared_ptr<std::string> currentPrinter = std::make_shared<std::string>();
    // The print dialog: false when cancelled, else `device` is the chosen printer.
    std::function<bool(std::string& device)> choosePrinter;
    // Tests print here instead of on a printer.
    QPrinter* printer = nullptr;
    qz::detail::WindowPlace place;  // User/DispPos, DispX, DispY
};

// The destination, printer and position boxes both windows share.
struct OutputBoxes {
    std::array<QRadioButton*, 2> Op_POut{};   // プリンタ, 画面
    controls::WpXPLab* WpXPPrint = nullptr;   // shows the printer's name as its caption
    QmButtonXPSilver* BtnPrint = nullptr;
    QLineEdit* TxtStartX = nullptr;
    QLineEdit* TxtStartY = nullptr;
    int out() const;
};

class FormBarcode : public QDialog {
    Q_OBJECT
public:
    FormBarcode(const qz::BarcodeSettings& held, LabelWindowContext ctx, qz::detail::Prompter* prompter = nullptr,
                QWidget* parent = nullptr);
    ~FormBarcode() override;

    // The window's choices as shown.
    BarcodeChoices choices() const;
    void lookUpName();
    // 作成: check, build, preview and, for printer output, print. True when a label was built.
    bool make();
    void choosePrinter();

    qz::BarcodeControl* DispBarCode = nullptr;
    SComboBox *ComboStyle = nullptr, *ComboStart = nullptr, *ComboStop = nullptr;
    SComboBox *ComboLineWeight = nullptr, *ComboDpi = nullptr, *ComboAlign = nullptr;
    QLineEdit* TxtID = nullptr;
    QCheckBox *ChkDigit = nullptr, *ChkShowData = nullptr, *ChkName = nullptr;
    QLabel* LblName = nullptr;
    QmButtonXPSilver* BtnOut = nullptr;
    OutputBoxes boxes;
    // The last label built (tests read it).
    qz::BarcodeLabel lastLabel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tell(const std::string& text);
    bool print(const qz::BarcodeLabel& label);

    LabelWindowContext ctx_;
    std::unique_ptr<qz::detail::Prompter> ownPrompter_;
    qz::detail::Prompter* prompt_ = nullptr;
};

class FormLabel : public QDialog {
    Q_OBJECT
public:
    FormLabel(const std::string& labelOut, const std::string& labelPrinter, const std::string& startX,
              const std::string& startY, LabelWindowContext ctx, qz::detail::Prompter* prompter = nullptr,
              QWidget* parent = nullptr);
    ~FormLabel() override;

    // 出 力: check, show the patient and, for printer output, print. True when it printed.
    bool output();
    void choosePrinter();

    QLabel *LblID = nullptr, *LblKana = nullptr, *LblName = nullptr, *LblSex = nullptr, *LblBirth = nullptr;
    QLineEdit* TxtCmt = nullptr;
    QLineEdit* TxtID = nullptr;
    QmButtonXPSilver* BtnOut = nullptr;
    OutputBoxes boxes;
    // The last label printed (tests read it).
    PatientLabelData lastPrinted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LabelWindowContext ctx_;
    std::unique_ptr<qz::detail::Prompter> ownPrompter_;
    qz::detail::Prompter* prompt_ = nullptr;
};

// Paints the patient label with its top-left corner at the origin, in twips.
void PaintPatientLabel(QPainter& painter, const PatientLabelData& data);
// The label as an image at `dpi` (white ground), by the same painter.
QImage RenderPatientLabel(const PatientLabelData& data, int dpi);
// The label's font at a size: "ＭＳ Ｐゴシック" in the form font's family chain.
QFont PatientLabelFont(double pointSize);

} // namespace qz::entry
