#pragma once
// The two sample-label views: FormBarView (barcode only, 2520 x 885 twips) and FormBarView2
// (barcode and the patient's name line, 2520 x 1455 twips). The barcode control PsyBcLbl1 sits at
// the label's barcode position; LblName carries the name line.
#include "main/foundation/Barcode.h"

#include <QWidget>

class QLabel;

namespace qz {

// The barcode control of the views: draws the bars and data text of a label.
class BarcodeControl : public QWidget {
public:
    explicit BarcodeControl(QWidget* parent = nullptr);
    void setLabel(const BarcodeLabel& label);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BarcodeLabel label_;
    EncodedBars bars_;
};

class FormBarView : public QWidget {
public:
    explicit FormBarView(QWidget* parent = nullptr) : FormBarView(false, parent) {}
    // Sets the control from the label and moves it (and the name line) into place.
    virtual void setLabel(const BarcodeLabel& label);

    BarcodeControl* PsyBcLbl1 = nullptr;

protected:
    FormBarView(bool withName, QWidget* parent);
};

class FormBarView2 : public FormBarView {
public:
    explicit FormBarView2(QWidget* parent = nullptr);
    void setLabel(const BarcodeLabel& label) override;

    QLabel* LblName = nullptr;
};

} // namespace qz
