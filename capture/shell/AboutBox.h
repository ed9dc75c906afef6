#pragma once
// The capture program's version window: title, version, maker, web page (opens on click), two
// information lines and an OK button.
#include <QDialog>

namespace qz::shell {

struct AboutTexts {
    QString title = QStringLiteral("Ostrel");
    QString version = QStringLiteral("20200416");
    QString company = QStringLiteral("QZ Systems");
    QString webPage = QStringLiteral("https://www.example.com/qz/");
    QString copyright = QStringLiteral("Copyright (C) QZ Systems. All rights reserved.");
};

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr, AboutTexts texts = {});
    const AboutTexts& Texts() const { return texts_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    AboutTexts texts_;
    QObject* web_ = nullptr;
};

} // namespace qz::shell
