#pragma once
// Checks that a window shows every control whole: each visible control at least as large as its
// minimum size, inside its parent, and with its caption fitting. Each page of the window's tab
// controls is made active in turn, so the controls of every page are seen. The result is one line
// per fault (empty when the window is laid out well), naming the control by its object name or
// class and its caption.
#include "main/controls/tab/ucXTab.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <string>
#include <vector>

namespace qz::test {

namespace layout_detail {

inline std::string Name(const QWidget* w)
{
    QString n = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (auto* l = qobject_cast<const QLabel*>(w)) n += " \"" + l->text() + "\"";
    else if (auto* b = qobject_cast<const QAbstractButton*>(w)) n += " \"" + b->text() + "\"";
    return n.toStdString();
}

// Qt's own parts of a control (a line edit's clear button, scroll bars of a view) are the
// control's business; only controls the window placed are checked.
inline bool Checked(const QWidget* w)
{
    if (w->objectName().startsWith(QLatin1String("qt_"))) return false;
    // The owner-drawn list places its own text box inside its face.
    if (w->parentWidget() && w->parentWidget()->inherits("qz::SComboBox")) return false;
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w);
}

// The owner-drawn boxes (caption frames, choice lists) have no size of their own to ask; they must
// at least hold one line of their text.
inline bool OwnerDrawnBox(const QWidget* w)
{
    return w->inherits("qz::controls::WpXPLab") || w->inherits("qz::SComboBox");
}

inline void CheckVisible(QWidget& window, std::vector<std::string>& faults)
{
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || w->isWindow()) continue;
        if (OwnerDrawnBox(w) && w->layout() == nullptr) {
            const int line = QFontMetrics(w->font()).height();
            if (w->height() < line || w->width() < 2 * line)
                faults.push_back(Name(w) + ": " + std::to_string(w->width()) + "x" + std::to_string(w->height()) +
                                 " cannot hold a line of text");
        }
        if (!Checked(w)) continue;
        const std::string name = Name(w);
        // A push button is drawn by its owner at the size the window gives it; its caption must fit.
        const auto* push = qobject_cast<const QAbstractButton*>(w);
        const bool drawnButton = push && !qobject_cast<const QCheckBox*>(w) && !qobject_cast<const QRadioButton*>(w);
        if (drawnButton) {
            const QString caption = push->text().remove(QLatin1Char('&'));
            const int need = QFontMetrics(push->font()).horizontalAdvance(caption);
            if (need > w->width())
                faults.push_back(name + ": caption needs " + std::to_string(need) + " px, has " +
                                 std::to_string(w->width()));
        }
        const QSize min = drawnButton ? QSize() : w->minimumSizeHint();
        // A label may be narrower than its text when it wraps; its height must still hold a line.
        const auto* label = qobject_cast<const QLabel*>(w);
        const bool wraps = label && label->wordWrap();
        if (min.isValid() && ((!wraps && w->width() < min.width()) || w->height() < min.height()))
            faults.push_back(name + ": " + std::to_string(w->width()) + "x" + std::to_string(w->height()) +
                             " is below its minimum " + std::to_string(min.width()) + "x" +
                             std::to_string(min.height()));
        if (QWidget* parent = w->parentWidget(); parent && !parent->rect().contains(w->geometry()))
            faults.push_back(name + ": lies outside its parent");
        if (label && !wraps && !label->text().isEmpty() && label->textFormat() != Qt::RichText &&
            label->pixmap().isNull()) {
            const int need = QFontMetrics(label->font()).horizontalAdvance(label->text().split('\n').first());
            if (need > label->contentsRect().width())
                faults.push_back(name + ": text needs " + std::to_string(need) + " px, has " +
                                 std::to_string(label->contentsRect().width()));
        }
        // A box with a length limit must hold that much; a read-only box must hold what the window put in it.
        if (auto* e = qobject_cast<const QLineEdit*>(w);
            e && (e->maxLength() < 32767 || e->isReadOnly()) && !e->text().isEmpty()) {
            const int need = QFontMetrics(e->font()).horizontalAdvance(e->text()) + 8;   // frame and margins
            if (need > e->width())
                faults.push_back(name + ": text \"" + e->text().toStdString() + "\" needs " + std::to_string(need) +
                                 " px, has " + std::to_string(e->width()));
        }
        if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty() &&
                                                               (qobject_cast<const QCheckBox*>(w) ||
                                                                qobject_cast<const QRadioButton*>(w))) {
            if (b->sizeHint().width() > b->width())
                faults.push_back(name + ": caption needs " + std::to_string(b->sizeHint().width()) + " px, has " +
                                 std::to_string(b->width()));
        }
    }
}

} // namespace layout_detail

// `window` must be shown (offscreen) at its own size before the call.
inline std::vector<std::string> LayoutFaults(QWidget& window)
{
    std::vector<std::string> faults;
    QApplication::processEvents();
    const QList<qz::ucXTab*> tabs = window.findChildren<qz::ucXTab*>();
    if (tabs.isEmpty()) {
        layout_detail::CheckVisible(window, faults);
        return faults;
    }
    for (qz::ucXTab* tab : tabs) {
        const int active = tab->ActiveTab();
        for (int i = 0; i < tab->TabCount(); ++i) {
            tab->setActiveTab(i);
            QApplication::processEvents();
            std::vector<std::string> page;
            layout_detail::CheckVisible(window, page);
            for (std::string& f : page) faults.push_back("tab " + std::to_string(i) + ": " + f);
        }
        tab->setActiveTab(active);
    }
    return faults;
}

} // namespace qz::test
