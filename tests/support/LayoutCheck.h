#pragma once
// Checks that a window shows every control whole: each visible control at least as large as its
// minimum size, inside its parent, and with its caption fitting. Each page of the window's paged
// controls is shown in turn, so the controls of every page are seen. The result is one line per
// fault (empty when the window is laid out well), naming the control by its object name or class
// and its caption. The check knows only Qt: a window with the main program's tab control is
// checked through tests/main/TabLayoutCheck.h, which turns its pages.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <functional>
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

// A push button of Qt's own drawing shows its caption inside its frame: the area the style draws
// the caption in must hold the caption's size. (The style's wider size hint is a look, not room.)
inline std::string PlainButtonFault(const QPushButton& b)
{
    QStyleOptionButton o;
    o.initFrom(&b);
    o.text = b.text();
    o.features = QStyleOptionButton::None;
    if (b.isFlat()) o.features |= QStyleOptionButton::Flat;
    if (b.autoDefault()) o.features |= QStyleOptionButton::AutoDefaultButton;
    const QRect inner = b.style()->subElementRect(QStyle::SE_PushButtonContents, &o, &b);
    const QSize need = QFontMetrics(b.font()).size(Qt::TextShowMnemonic, b.text());
    if (need.width() <= inner.width() && need.height() <= inner.height()) return {};
    return "caption needs " + std::to_string(need.width()) + "x" + std::to_string(need.height()) +
           " px inside its frame, has " + std::to_string(inner.width()) + "x" + std::to_string(inner.height());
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
        // A push button of a class of its own is drawn by its owner at the size the window gives it;
        // its caption must fit. A plain one is drawn by the style, its caption inside the frame.
        const auto* push = qobject_cast<const QAbstractButton*>(w);
        const bool pushButton = push && !qobject_cast<const QCheckBox*>(w) && !qobject_cast<const QRadioButton*>(w);
        const auto* plain = w->metaObject() == &QPushButton::staticMetaObject ? static_cast<const QPushButton*>(w) : nullptr;
        const bool drawnButton = pushButton && plain == nullptr;
        if (drawnButton) {
            const QString caption = push->text().remove(QLatin1Char('&'));
            const int need = QFontMetrics(push->font()).horizontalAdvance(caption);
            if (need > w->width())
                faults.push_back(name + ": caption needs " + std::to_string(need) + " px, has " +
                                 std::to_string(w->width()));
        }
        if (plain && !plain->text().isEmpty())
            if (const std::string f = PlainButtonFault(*plain); !f.empty()) faults.push_back(name + ": " + f);
        const QSize min = pushButton ? QSize() : w->minimumSizeHint();
        // A label may be narrower than its text when it wraps; its height must still hold a line.
        const auto* label = qobject_cast<const QLabel*>(w);
        const bool wraps = label && label->wordWrap();
        if (min.isValid() && ((!wraps && w->width() < min.width()) || w->height() < min.height()))
            faults.push_back(name + ": " + std::to_string(w->width()) + "x" + std::to_string(w->height()) +
                             " is below its minimum " + std::to_string(min.width()) + "x" +
                             std::to_string(min.height()));
        if (QWidget* parent = w->parentWidget(); parent && !parent->rect().contains(w->geometry()))
            faults.push_back(name + ": lies outside its parent");
        // A label that wraps must hold all its lines at its width.
        if (label && wraps && !label->text().isEmpty()) {
            const int need = label->heightForWidth(label->width());
            if (need > label->height())
                faults.push_back(name + ": its lines need " + std::to_string(need) + " px of height, has " +
                                 std::to_string(label->height()));
        }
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

// A control that shows one of its pages at a time: how many it has, which it shows, and how to show one.
struct Pages {
    int count = 0;
    int current = 0;
    std::function<void(int)> show;
};

// `window` must be shown (offscreen) at its own size before the call. Each of `pages` shows its
// pages in turn (the others as they stand) and is left at the page it showed.
inline std::vector<std::string> LayoutFaults(QWidget& window, const std::vector<Pages>& pages = {})
{
    std::vector<std::string> faults;
    QApplication::processEvents();
    // A window whose tab pages nobody turns would be checked on one page only and pass.
    if (pages.empty())
        for (QWidget* w : window.findChildren<QWidget*>())
            if (w->inherits("qz::ucXTab"))
                faults.push_back(layout_detail::Name(w) + ": tab pages not turned (check it with TabLayoutFaults)");
    if (pages.empty()) {
        layout_detail::CheckVisible(window, faults);
        return faults;
    }
    for (const Pages& p : pages) {
        for (int i = 0; i < p.count; ++i) {
            p.show(i);
            QApplication::processEvents();
            std::vector<std::string> page;
            layout_detail::CheckVisible(window, page);
            for (std::string& f : page) faults.push_back("tab " + std::to_string(i) + ": " + f);
        }
        p.show(p.current);
    }
    return faults;
}

} // namespace qz::test
