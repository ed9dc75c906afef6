#pragma once
// The captioned gradient container that windows group their controls in. Its children lie above
// its drawing; the contents margins keep a layout's children off the header and the border.
#include "main/controls/FaceWidget.h"
#include "main/controls/container/ContainerPaint.h"

namespace qz::controls {

class XPContainer : public FaceWidget {
    Q_OBJECT
public:
    explicit XPContainer(QWidget* parent = nullptr);

    // Applies the colour set of 0..11; any other value is kept but changes no colour.
    void SetTheme(int theme);
    int Theme() const { return theme_; }
    void SetColors(const ContainerColors& colors);
    const ContainerColors& Colors() const { return in_.colors; }
    void SetCaption(const QString& caption);
    QString Caption() const { return in_.caption; }
    void SetStyle(int style);
    int Style() const { return in_.style; }

protected:
    QImage Render() override;

private:
    ContainerFace in_;
    int theme_ = 0;
};

// A theme-10 container in the grey look most windows store (kGreyPanelColors), with its caption.
XPContainer* GreyPanel(const QString& caption, QWidget* parent = nullptr);

} // namespace qz::controls
