#include "main/controls/combo/SComboBox.h"

#include "main/controls/MouseCodes.h"
#include "main/controls/OleColor.h"
#include "main/controls/combo/ComboFace.h"
#include "main/controls/combo/ComboListPaint.h"
#include "base/paint/ColorMath.h"
#include "main/controls/scroll/XPVScroll.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace qz {

using controls::ComboDrop;

// The drop-down list: a Qt::Popup under the box, so a press anywhere else closes it.
class ComboPopup : public QWidget {
public:
    explicit ComboPopup(SComboBox* owner)
        : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), owner_(owner), scroll_(new XPVScroll(this))
    {
        setAttribute(Qt::WA_NoMouseReplay);   // a press on the box closes the list, it does not reopen it
        setMouseTracking(true);
        auto follow = [this] {
            owner_->drop_.SetScrollValue(scroll_->Value());
            update();
        };
        connect(scroll_, &XPVScroll::Change, this, follow);
        connect(scroll_, &XPVScroll::Scroll, this, follow);
    }
    XPVScroll* Scroll() const { return scroll_; }
    void SyncScroll()
    {
        const QSignalBlocker quiet(scroll_);
        scroll_->setMax(owner_->drop_.ScrollMax());
        scroll_->setValue(owner_->drop_.ScrollValue());
    }

    // The highlighted row's item lends the list its tool tip and mouse icon; they stay until another
    // row is highlighted.
    void ShowHotItemHints()
    {
        const std::string edit = owner_->list_.Text();
        for (int r = -1; r < owner_->drop_.Rows(); ++r) {   // row -1 lies just above the window
            if (!owner_->drop_.Highlighted(r, owner_->list_, edit)) continue;
            const controls::ComboItem* it = owner_->list_.Item(owner_->drop_.ItemAt(r, owner_->list_));
            setToolTip(QString::fromStdString(it->toolTipText));
            if (it->mouseIcon && it->mouseIcon->width > 0 && it->mouseIcon->height > 0)
                setCursor(QCursor(QPixmap::fromImage(controls::PictureImage(*it->mouseIcon))));
            else
                unsetCursor();
            return;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).drawImage(0, 0, owner_->ListImage(size()));
        ShowHotItemHints();
        owner_->drop_.Painted(owner_->list_);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->position().x() >= width() - (scroll_->isVisible() ? 16 : 0)) return;
        if (owner_->drop_.MouseMove(static_cast<int>(e->position().y()), owner_->list_)) {
            ShowHotItemHints();
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (rect().contains(e->position().toPoint()) && e->button() == Qt::LeftButton) owner_->Pick();
    }
    void keyPressEvent(QKeyEvent* e) override { owner_->ListKey(e->key()); }
    // The wheel scrolls the list as it scrolls any list of the desktop: the desktop's lines per notch,
    // through the scroll bar, so the rows and the highlight follow as after a scroll-bar step.
    void wheelEvent(QWheelEvent* e) override
    {
        wheel_ += e->angleDelta().y();
        const int notches = wheel_ / QWheelEvent::DefaultDeltasPerStep;
        wheel_ -= notches * QWheelEvent::DefaultDeltasPerStep;
        e->accept();
        if (notches == 0 || !scroll_->isVisible()) return;
        const int lines = std::max(1, QApplication::wheelScrollLines());
        const int value = std::clamp(scroll_->Value() - notches * lines, 0, scroll_->Max());
        if (value != scroll_->Value()) scroll_->setValue(value);
    }
    void hideEvent(QHideEvent*) override { owner_->RestFace(); }

private:
    SComboBox* owner_;
    XPVScroll* scroll_;
    int wheel_ = 0;   // a turn smaller than a notch (fine-grained wheels), kept for the next one
};

namespace {

std::string Std(const QString& s) { return s.toStdString(); }

// The font's name: its list of family names, or its one family.
QStringList Families(const QFont& f) { return f.families().isEmpty() ? QStringList{f.family()} : f.families(); }

} // namespace

SComboBox::SComboBox(QWidget* parent) : QWidget(parent), edit_(new QLineEdit(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    edit_->setFrame(false);
    // The text box keeps the size and style it was made with; later fonts give it their name only.
    QFont own = font();
    own.setFamilies(Families(own));
    own.setPointSizeF(own.pointSizeF());
    own.setWeight(own.weight());
    own.setItalic(own.italic());
    own.setUnderline(own.underline());
    own.setStrikeOut(own.strikeOut());
    edit_->setFont(own);
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textEdited, this, &SComboBox::Typed);
    popup_ = new ComboPopup(this);
    setFocusProxy(edit_);
    setMinimumSize(combo::ComboMinimumSize(appearance_));
    resize(sizeHint());
}

SComboBox::~SComboBox() = default;

// --- items ---

void SComboBox::AddItem(const QString& text, const controls::ItemOptions& o) { list_.AddItem(Std(text), o); }

void SComboBox::Clear()
{
    list_.Clear();
    ShowText();
    Repaint(faceState_ == 3 ? 1 : faceState_);
}

bool SComboBox::RemoveItem(int index)
{
    if (!list_.RemoveItem(index)) return false;
    ShowText();
    update();
    return true;
}

bool SComboBox::ChangeItem(int index, const QString& text, const controls::ItemOptions& o)
{
    return list_.ChangeItem(index, Std(text), o);
}

bool SComboBox::ItemEnabled(int index, bool enabled) { return list_.ItemEnabled(index, enabled); }

void SComboBox::OrderList(int order) { list_.OrderList(order); }

int SComboBox::FindItemText(const QString& text, int compare) const { return list_.FindItemText(Std(text), compare); }

QString SComboBox::List(int index)
{
    const QString t = QString::fromStdString(list_.List(index));
    ShowText();
    Repaint(hover_ ? 2 : 1);
    return t;
}

QString SComboBox::ItemText(int index) const
{
    const controls::ComboItem* it = list_.Item(index);
    return it ? QString::fromStdString(it->text) : QString();
}

// --- selection and text ---

void SComboBox::setListIndex(int index)
{
    if (!list_.SetListIndex(index)) return;
    ShowText();
    Repaint(isEnabled() ? (hover_ ? 2 : 1) : -1);
}

QString SComboBox::Text() const { return QString::fromStdString(list_.Text()); }

void SComboBox::setText(const QString& text)
{
    list_.SetText(Std(text));
    ShowText();
    Repaint(isEnabled() ? 1 : -1);
}

void SComboBox::ShowText()
{
    const QString t = QString::fromStdString(list_.Text());
    if (edit_->text() != t) edit_->setText(t);
    update();
}

void SComboBox::Typed(const QString& text)
{
    const controls::ComboList::Typed r = list_.TextTyped(Std(text), autoComplete_, lastKeyErased_);
    const QString shown = QString::fromStdString(r.text);
    if (shown != text) {
        edit_->setText(shown);
        const int from = static_cast<int>(QString::fromStdString(r.text.substr(0, r.completedFrom)).size());
        edit_->setSelection(from, static_cast<int>(shown.size()) - from);
    }
    if (r.exact > 0) {
        // An exact text moves the list's key cursor and highlight to its item.
        drop_.TypedExactly(r.exact, list_);
        if (IsDropped()) {
            popup_->SyncScroll();
            popup_->update();
        }
    }
}

// --- appearance ---

void SComboBox::setAppearanceCombo(int a)
{
    appearance_ = a <= 0 ? 1 : a;
    // A box smaller than its appearance allows grows to that size (and is never made smaller).
    setMinimumSize(combo::ComboMinimumSize(appearance_));
    updateGeometry();
    PlaceEdit();
    Repaint(isEnabled() ? 1 : -1);
}

void SComboBox::setXpAppearance(int a)
{
    xpAppearance_ = a;
    Repaint(isEnabled() ? 1 : -1);
}

void SComboBox::setStyle(int style)
{
    style_ = style;
    edit_->setVisible(style_ != 1);
    setFocusProxy(style_ != 1 ? edit_ : nullptr);
    PlaceEdit();
    Repaint(isEnabled() ? 1 : -1);
}

void SComboBox::setBackColor(std::uint32_t ole)
{
    back_ = paint::OleToRgb(ole);
    PlaceEdit();
    Repaint(isEnabled() ? 1 : -1);
}

void SComboBox::setNormalColorText(std::uint32_t ole)
{
    normalText_ = paint::OleToRgb(ole);
    PlaceEdit();
    Repaint(isEnabled() ? 1 : -1);
}

void SComboBox::setListColor(std::uint32_t ole)
{
    listColor_ = paint::OleToRgb(ole);
    Repaint(isEnabled() ? 1 : -1);
}

void SComboBox::setDisabledColor(std::uint32_t ole)
{
    list_.SetDisabledColor(ole);
    PlaceEdit();
    Repaint(isEnabled() ? 1 : -1);
}

void SComboBox::setContainerColor(std::uint32_t ole)
{
    container_ = paint::OleToRgb(ole);
    Repaint(isEnabled() ? 1 : -1);
}

void SComboBox::SetFaceColor(std::uint32_t& field, std::uint32_t ole)
{
    field = paint::OleToRgb(ole);
    Repaint(isEnabled() ? 1 : -1);
}

void SComboBox::SetListColor(std::uint32_t& field, std::uint32_t ole)
{
    field = paint::OleToRgb(ole);
    update();
}

void SComboBox::SetFacePicture(QImage& field, const QImage& picture, bool redraw)
{
    field = picture;
    if (redraw) Repaint(isEnabled() ? 1 : -1);
    else update();
}

QString SComboBox::GetControlVersion()
{
    return QStringLiteral("SComboBox 1.0.1X (%1)").arg(QDate::currentDate().year(), 4, 10, QLatin1Char('0'));
}

// --- face ---

combo::ComboFaceInput SComboBox::Face() const
{
    combo::ComboFaceInput in;
    in.w = width();
    in.h = height();
    in.appearance = appearance_;
    in.state = faceState_;
    in.xpAppearance = xpAppearance_;
    in.listOnly = style_ == 1;
    in.enabled = isEnabled();
    in.colors.back = back_;
    in.colors.arrow = arrow_;
    in.colors.gradient1 = gradient1_;
    in.colors.gradient2 = gradient2_;
    in.colors.normalBorder = normalBorder_;
    in.colors.highlightBorder = highlightBorder_;
    in.colors.selectBorder = selectBorder_;
    in.colors.normalText = normalText_;
    in.colors.container = container_;
    in.colors.disabled = list_.DisabledColor();
    const controls::ComboItem* sel = list_.Item(list_.ListIndex());
    in.hasSelection = sel != nullptr;
    if (sel && sel->image && sel->image->width > 0 && sel->image->height > 0) in.picture = controls::PictureImage(*sel->image);
    in.normalPicture = normalPicture_;
    in.hotPicture = hotPicture_;
    in.focusPicture = focusPicture_;
    in.disabledPicture = disabledPicture_;
    in.text = QString::fromStdString(sel ? sel->text : list_.Text());
    in.font = font();
    in.editFont = edit_->font();
    return in;
}

QImage SComboBox::FaceImage() const
{
    return combo::PaintComboFace(Face());
}

QSize SComboBox::minimumSizeHint() const { return combo::ComboMinimumSize(appearance_); }

QSize SComboBox::sizeHint() const { return QSize(121, 22).expandedTo(minimumSizeHint()); }

void SComboBox::PlaceEdit()
{
    const combo::ComboFaceInput in = Face();
    const combo::ComboFaceLayout lay = combo::LayoutComboFace(in);
    edit_->setGeometry(lay.editBox);
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, controls::OleColor(lay.editBack));
    pal.setColor(QPalette::Text, controls::OleColor(lay.editText));
    edit_->setPalette(pal);
    setMask(combo::ComboFaceRegion(in));
}

void SComboBox::Repaint(int state)
{
    faceState_ = isEnabled() ? state : -1;
    PlaceEdit();   // the edit box stands right of the selected item's picture
    // Every face but the pressed one closes the list.
    if (faceState_ != 3 && popup_->isVisible()) popup_->hide();
    const combo::ComboFaceInput face = Face();
    listBorder_ = combo::ComboListBorder(face, listBorder_);
    back_ = combo::ComboBackAfterRedraw(face);
    update();
}

void SComboBox::RestFace() { Repaint(hover_ ? 2 : 1); }

void SComboBox::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, FaceImage()); }

void SComboBox::resizeEvent(QResizeEvent*)
{
    PlaceEdit();
    update();
}

void SComboBox::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        PlaceEdit();
        Repaint(isEnabled() ? 1 : -1);
    } else if (e->type() == QEvent::FontChange) {
        QFont named = edit_->font();
        named.setFamilies(Families(font()));
        edit_->setFont(named);
    }
}

void SComboBox::enterEvent(QEnterEvent*)
{
    hover_ = true;
    if (!IsDropped() && isEnabled()) Repaint(2);
}

void SComboBox::leaveEvent(QEvent*)
{
    hover_ = false;
    if (!IsDropped() && isEnabled()) Repaint(1);
}

void SComboBox::focusOutEvent(QFocusEvent* e)
{
    if (e->reason() != Qt::PopupFocusReason) Repaint(isEnabled() ? (hover_ ? 2 : 1) : -1);
}

// --- the open list ---

bool SComboBox::IsDropped() const { return popup_->isVisible(); }

QWidget* SComboBox::ListWindow() const { return popup_; }

void SComboBox::ShowList()
{
    if (IsDropped() || !isEnabled()) return;
    emit ListOpened();
    drop_.Open(list_);
    Repaint(3);
    // Some looks show the pressed face only for a moment, then their normal face while open.
    if (appearance_ == 2 || appearance_ == 8 || (appearance_ == 3 && xpAppearance_ != 7)) {
        QTimer::singleShot(90, this, [this] {
            if (IsDropped()) {
                faceState_ = 1;
                update();
            }
        });
    }
    const int w = width();
    const int h = drop_.HeightPx();
    popup_->resize(w, h);
    popup_->move(mapToGlobal(QPoint(0, height() + 1)));
    popup_->Scroll()->setGeometry(w - 16, 1, 15, std::max(h - 1, 1));
    popup_->Scroll()->setVisible(drop_.ScrollVisible());
    popup_->SyncScroll();
    popup_->show();
}

void SComboBox::HideList()
{
    if (IsDropped()) popup_->hide();
}

QImage SComboBox::ListImage(QSize size) const
{
    controls::ComboListLook look;
    look.listColor = listColor_;
    look.selectListColor = selectListColor_;
    look.selectListBorder = selectListBorder_;
    look.highlightText = highlightText_;
    look.selectBorder = selectBorder_;
    look.listBorder = listBorder_;
    look.alignment = alignment_;
    return PaintComboList(list_, drop_, look, size, font(), list_.Text(), drop_.ScrollVisible());
}

void SComboBox::Pick()
{
    const int index = drop_.Click(list_);
    if (index <= 0) return;   // no hot row, or a disabled one: the list stays open
    list_.SetListIndex(index);
    ShowText();
    popup_->hide();
    Repaint(1);
    emit SelectionMade(QString::fromStdString(list_.Item(index)->text), index);
}

void SComboBox::ListKey(int qtKey)
{
    ComboDrop::Key k = ComboDrop::Key::Other;
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: k = ComboDrop::Key::Enter; break;
    case Qt::Key_F4: k = ComboDrop::Key::F4; break;
    case Qt::Key_Down: k = ComboDrop::Key::Down; break;
    case Qt::Key_Up: k = ComboDrop::Key::Up; break;
    case Qt::Key_Home: k = ComboDrop::Key::Home; break;
    case Qt::Key_End: k = ComboDrop::Key::End; break;
    case Qt::Key_PageUp: k = ComboDrop::Key::PageUp; break;
    case Qt::Key_PageDown: k = ComboDrop::Key::PageDown; break;
    default: break;
    }
    switch (drop_.KeyDown(k, list_)) {
    case ComboDrop::KeyResult::Close:
    case ComboDrop::KeyResult::Toggle:
        popup_->hide();
        break;
    case ComboDrop::KeyResult::Moved:
        popup_->SyncScroll();
        popup_->ShowHotItemHints();
        popup_->update();
        break;
    case ComboDrop::KeyResult::None: break;
    }
}

void SComboBox::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && !IsDropped()) ShowList();
    else HideList();
}

void SComboBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F4) {
        if (IsDropped()) HideList();
        else ShowList();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool SComboBox::event(QEvent* e)
{
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverMove) {
        const bool onArrow = static_cast<QHoverEvent*>(e)->position().x() > width() - 18;
        // 99 shows the icon over the arrow button only.
        controls::ApplyPointer(*this, mousePointer_ == 99 && !onArrow ? 0 : mousePointer_, mouseIcon_);
    }
    return QWidget::event(e);
}

bool SComboBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == edit_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        lastKeyErased_ = k->key() == Qt::Key_Backspace;
        if (k->key() == Qt::Key_F4) {   // one toggle per press
            keyPressEvent(k);
            return true;
        }
    } else if (watched == edit_ && e->type() == QEvent::FocusIn) {
        QTimer::singleShot(0, edit_, [this] { edit_->selectAll(); });
    }
    return QWidget::eventFilter(watched, e);
}

void ShowChoiceOrOwn(SComboBox& box, int own, int found, const QString& text)
{
    while (box.ListCount() > own) box.RemoveItem(box.ListCount());
    if (found < 1) {
        box.AddItem(text);
        found = own + 1;
    }
    box.setListIndex(box.ListCount() >= found ? found : -1);
}

} // namespace qz
