/*
 * Runs a tab control in which the tab model decides the active tab, a stacked widget holds a page
 * per tab and pictures_ holds a picture per tab; the three must stay the same length and in the
 * same order. Mouse, key, wheel and access-key input goes to model_, whose hooks come back to show
 * the page, repaint and emit the notices. Painting copies the state into a StripInput and shows
 * the image made from it, while hit tests call relayout first so that the model's rectangles are
 * current. Look changes end in refreshLook, and ReadProperties and WriteProperties carry the whole
 * state through a PropertyBag.
 */
#include "main/controls/tab/ucXTab.h"

#include "main/controls/AmbientFont.h"
#include "main/controls/OleColor.h"
#include "base/paint/ColorMath.h"
#include "main/controls/tab/TabPaint.h"
#include "base/ui/WindowsKeyCode.h"

#include <QFileDialog>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QWheelEvent>

namespace qz {

namespace {

// Mouse positions arrive as fractions while tab and box rectangles are whole pixels. The tab and
// box hit tests all round through here, so one point lands on the same pixel in each of them.
int Pixel(double v) { return paint::RoundHalfEven(v); }

// A font that sets only the weight: bold, everything else the container's.
QFont BoldOnly()
{
    // QFont remembers which attributes were set explicitly. As only the weight is set here,
    // resolve() in ActiveTabFont takes family, size and the rest from the ambient font; setting
    // anything more here would stop it following the container.
    QFont bold;
    bold.setBold(true);
    return bold;
}

// The button and shift codes of the control's notices.
int ButtonCode(Qt::MouseButtons b)
{
    // The codes are bits that add up: left and right held together give 1 | 2 = 3. Press and
    // release pass the single button that changed, a move passes all the buttons held.
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

int ShiftCode(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

} // namespace

ucXTab::ucXTab(QWidget* parent) : QWidget(parent), activeFont_(std::make_shared<QFont>(BoldOnly()))
{
    // Reached by the Tab key like any control, so that the arrow and page keys work without a click.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is down, so hover marks and
    // MouseEnter would not appear on a plain move.
    setMouseTracking(true);
    stack_ = new QStackedWidget(this);
    // Moving from the strip into a page, which is a child widget, sends this widget no Leave
    // event. The stack's Enter event, caught in eventFilter, clears the hover mark instead.
    stack_->installEventFilter(this);
    for (int i = 0; i < model_.TabCount(); ++i) stack_->addWidget(new QWidget);
    pictures_.resize(static_cast<std::size_t>(model_.TabCount()));
    // The stack already has its pages when the hooks go in, as the change hook indexes into it.
    // BeforeTabSwitch passes the address of the model's own cancel flag, so a handler has to write
    // it during the emit and must not keep the pointer.
    model_.SetHooks({
        .before = [this](int next, bool& cancel) { emit BeforeTabSwitch(next, &cancel); },
        .change = [this](int next) {
            stack_->setCurrentIndex(next);
            setHovered(-1);
            update();
        },
        .after = [this](int last) { emit TabSwitch(last); },
        .accessKeysChanged = [this] { rebuildAccessKeys(); },
    });
    placePages();
    // Each move or resize step restarts this timer, so the finishing status is sent once,
    // kMoveEndMs after the last step, and not between steps that follow each other faster than
    // that.
    moveEnd_.setSingleShot(true);
    moveEnd_.setInterval(kMoveEndMs);
    connect(&moveEnd_, &QTimer::timeout, this, [this] { emit Status(moveStatus_.Finished()); });
}

ucXTab::~ucXTab()
{
    // The window holding the control is going away too: no switch and no event reaches it now.
    model_.BeginTeardown();
}

void ucXTab::setActiveTab(int index) { model_.SetActiveTab(index); }

// The model decides first, and a count it refuses leaves pages and pictures untouched. Pages are
// then added or dropped at the end only: going from 3 to 5 appends two blank pages, going from 5
// to 3 drops pages 4 and 3 with the widgets on them.
bool ucXTab::setTabCount(int count)
{
    if (model_.SetTabCount(count) != tab::TabError::None) return false;
    while (stack_->count() < count) stack_->addWidget(new QWidget);
    while (stack_->count() > count) {
        QWidget* dropped = stack_->widget(stack_->count() - 1);
        stack_->removeWidget(dropped);
        // removeWidget takes the page out of the stack without deleting it. Deletion waits for the
        // event loop, so a widget on the dropped page may still be in the middle of its own
        // handler when the count changes.
        dropped->deleteLater();
    }
    pictures_.resize(static_cast<std::size_t>(count));
    // Dropping pages can change which page the stack shows by itself, so it is set again from the
    // model.
    stack_->setCurrentIndex(model_.ActiveTab());
    // The hover and close-box marks hold tab indexes, and one at or past the new count would name
    // a tab that is gone.
    if (hovered_ >= count) setHovered(-1);
    if (boxTab_ >= count) setBox(-1, tab::kBoxNormal);
    update();
    return true;
}

// No value means the index is out of range; a tab that exists but has no picture gives a null
// image instead.
std::optional<QImage> ucXTab::TabPicture(int index) const
{
    if (index < 0 || index >= TabCount()) return std::nullopt;
    return pictures_[static_cast<std::size_t>(index)].image;
}

bool ucXTab::setTabPicture(int index, const QImage& picture, bool isBitmap)
{
    if (index < 0 || index >= TabCount()) return false;
    pictures_[static_cast<std::size_t>(index)] = {picture, isBitmap};
    update();
    return true;
}

// Closes the gap by moving the later tabs down, then shortens the lists by one. The last remaining
// tab is refused, so the control is never emptied this way. Unlike a shrink through setTabCount,
// the page taken out is not deleted.
bool ucXTab::removeTab(int index)
{
    const int count = TabCount();
    if (count == 1 || index < 0 || index >= count) return false;
    const int active = ActiveTab();
    // Tab 0 exists both before and after the removal, so it is a valid active index all through
    // the shift.
    model_.SetActiveTab(0);
    // Caption, state, picture and page of every later tab move down one place together.
    for (int i = index + 1; i < count; ++i) {
        // Ascending order matters: each tab is read before the next pass overwrites it. Pages are
        // not copied here, because taking one out of the stack moves the later ones down by
        // itself.
        model_.SetTabCaption(i - 1, model_.TabCaption(i));
        model_.SetTabEnabled(i - 1, model_.TabEnabled(i));
        pictures_[static_cast<std::size_t>(i - 1)] = pictures_[static_cast<std::size_t>(i)];
    }
    QWidget* removed = stack_->widget(index);
    stack_->removeWidget(removed);
    // The page becomes a hidden child of the control, so the widgets placed on it live on as long
    // as the control does. It leaves the stack before setTabCount runs, which then finds the stack
    // at the new length and drops no further page.
    removed->setParent(this);
    removed->hide();
    setTabCount(count - 1);
    // With 4 tabs, removing tab 1 while 3 is active gives 2, the same tab at its new index.
    // Removing the active tab 1 gives min(1, 2) = 1, the tab that moved into its place; removing
    // the active last tab 3 gives min(3, 2) = 2.
    model_.SetActiveTab(active > index ? active - 1 : std::min(active, count - 2));
    setBox(-1, tab::kBoxNormal);
    emit TabRemove(index);
    return true;
}

// The new tab goes behind afterIndex: -1 puts it in front of all others and count - 1 puts it at
// the end. With 3 tabs and afterIndex 0, the new tab gets index 1 and the old tabs 1 and 2 become
// 2 and 3.
bool ucXTab::insertTab(int afterIndex, const QString& caption)
{
    const int count = TabCount();
    if (afterIndex < -1 || afterIndex >= count) return false;
    const int at = afterIndex + 1;
    const int active = ActiveTab();
    model_.SetActiveTab(0);
    setTabCount(count + 1);
    // Caption, state, picture and page of every later tab move up one place together.
    for (int i = count; i > at; --i) {
        // Descending order, the reverse of removeTab: the freed last place is filled first, so no
        // tab is overwritten before it has been moved.
        model_.SetTabCaption(i, model_.TabCaption(i - 1));
        model_.SetTabEnabled(i, model_.TabEnabled(i - 1));
        pictures_[static_cast<std::size_t>(i)] = pictures_[static_cast<std::size_t>(i - 1)];
    }
    model_.SetTabCaption(at, caption.toStdU32String());
    model_.SetTabEnabled(at, true);
    pictures_[static_cast<std::size_t>(at)] = {};
    // setTabCount has appended a blank page at index count. Moving that one page to its place
    // shifts the later pages up, which matches the captions and pictures moved above.
    QWidget* blank = stack_->widget(count);
    stack_->removeWidget(blank);
    stack_->insertWidget(at, blank);
    model_.SetActiveTab(active > at ? active + 1 : active);
    // Inserting or removing a page makes QStackedWidget adjust its current index on its own, so
    // the shown page is set again from the model.
    stack_->setCurrentIndex(ActiveTab());
    setHovered(-1);
    setBox(-1, tab::kBoxNormal);
    update();
    // The notice carries the index the caller gave, not that of the new tab, which is one higher.
    emit TabInsert(afterIndex);
    return true;
}

void ucXTab::CopyTabImages(const std::vector<QImage>& images)
{
    for (int i = 0; i < TabCount(); ++i) {
        pictures_[static_cast<std::size_t>(i)] = {};
        if (static_cast<std::size_t>(i) >= images.size()) break;
        pictures_[static_cast<std::size_t>(i)] = {images[static_cast<std::size_t>(i)], true};
    }
    update();
}

// Index -1 clears all pictures, but only together with removeAll; -1 alone clears nothing. With a
// valid index removeAll has no effect and just that tab's picture goes.
void ucXTab::RemoveTabImages(int index, bool removeAll)
{
    if (index == -1 && removeAll)
        for (Picture& p : pictures_) p = {};
    else if (index >= 0 && index < TabCount())
        pictures_[static_cast<std::size_t>(index)] = {};
    update();
}

// Positions are given in the control's coordinates, not the page's. A value of -1 means "leave as
// it is", so -1 cannot be used as a real position or size. With a strip height of 25 the page
// starts at (1, 27), and a control asked for at (10, 40) is placed at (9, 13) on it.
void ucXTab::AddControl(QWidget* control, int left, int top, int width, int height, int tabIndex)
{
    if (tabIndex != -1 && tabIndex != ActiveTab()) setActiveTab(tabIndex);
    if (!control) return;
    // The page is looked up after the switch, so if the model keeps the old tab active the control
    // goes onto that tab.
    QWidget* onto = page(ActiveTab());
    const QPoint origin = onto->mapTo(this, QPoint(0, 0));
    if (control->parentWidget() != onto) control->setParent(onto);
    // Read after the reparenting on purpose to use what the widget has now: setParent moves it to
    // (0, 0), so for a control coming from elsewhere a left or top of -1 means 0 on the page.
    const QRect was = control->geometry();
    control->setGeometry(left != -1 ? left - origin.x() : was.x(), top != -1 ? top - origin.y() : was.y(),
                         width != -1 ? width : was.width(), height != -1 ? height : was.height());
    // Giving a widget a new parent hides it, so it has to be shown again.
    control->setVisible(true);
}

void ucXTab::DrawImage(QImage& dest, const QImage& bitmap, QRgb transparent, int left, int top, int width, int height)
{
    tab::DrawImage(dest, bitmap, transparent, left, top, width, height);
}

// Blocks in a modal dialog until the user decides. Cancelling gives an empty string, and a chosen
// path comes back without surrounding white space.
QString ucXTab::ShowFileOpenDialog(QWidget* owner, const QString& initDir, const QString& filter)
{
    QFileDialog dialog(owner, QStringLiteral("Open File"), initDir);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(tab::OpenDialogFilters(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().trimmed();
}

QString ucXTab::TabCaption(int index) const { return QString::fromStdU32String(model_.TabCaption(index)); }

bool ucXTab::setTabCaption(int index, const QString& caption)
{
    if (model_.SetTabCaption(index, caption.toStdU32String()) != tab::TabError::None) return false;
    update();
    return true;
}

bool ucXTab::setTabEnabled(int index, bool enabled)
{
    if (model_.SetTabEnabled(index, enabled) != tab::TabError::None) return false;
    if (!enabled && hovered_ == index) setHovered(-1);
    update();
    return true;
}

QWidget* ucXTab::page(int index) const { return stack_->widget(index); }

int ucXTab::pageIndex(const QWidget* page) const { return stack_->indexOf(page); }

// The new page goes in before the old one leaves, so the other pages keep their indexes. The old
// page is deleted at once with everything on it, so this must not be called from a handler of a
// widget on that page. A null page, the same page or an unknown index changes nothing.
void ucXTab::setPage(int index, QWidget* page)
{
    QWidget* old = stack_->widget(index);
    if (!old || !page || page == old) return;
    stack_->insertWidget(index, page);
    stack_->removeWidget(old);
    delete old;
    stack_->setCurrentIndex(model_.ActiveTab());
}

namespace {

// The appearance properties a holder is told about, by the look's field.
template <typename T>
struct LookProperty {
    // Pairing the member pointer with its name lets one table serve loading, saving, the
    // comparison in setLook and the name lookup for single changes. A field added to a table takes
    // part in all of these.
    T tab::TabLook::*field;
    const char* name;
};

// The names are both the keys of saved controls and the names sent with PropertyChanged. Renaming
// one makes a control saved under the old key load with the default for that colour.
constexpr LookProperty<std::uint32_t> kLookColors[] = {
    {&tab::TabLook::activeEnd, "ActiveTabBackEndColor"},
    {&tab::TabLook::activeStart, "ActiveTabBackStartColor"},
    {&tab::TabLook::activeFore, "ActiveTabForeColor"},
    {&tab::TabLook::bottomRightInner, "BottomRightInnerBorderColor"},
    {&tab::TabLook::disabledBack, "DisabledTabBackColor"},
    {&tab::TabLook::disabledFore, "DisabledTabForeColor"},
    {&tab::TabLook::focused, "FocusedColor"},
    {&tab::TabLook::hover, "HoverColor"},
    {&tab::TabLook::inactiveEnd, "InActiveTabBackEndColor"},
    {&tab::TabLook::inactiveStart, "InActiveTabBackStartColor"},
    {&tab::TabLook::inactiveFore, "InActiveTabForeColor"},
    {&tab::TabLook::outerBorder, "OuterBorderColor"},
    {&tab::TabLook::stripBack, "TabStripBackColor"},
    {&tab::TabLook::topLeftInner, "TopLeftInnerBorderColor"},
};
constexpr LookProperty<int> kLookHeights[] = {
    {&tab::TabLook::activeHeight, "ActiveTabHeight"},
    {&tab::TabLook::inactiveHeight, "InActiveTabHeight"},
};

// The property name of a field of the look, null for a field that is no such property.
template <typename T, std::size_t N>
const char* NameOf(const LookProperty<T> (&table)[N], T tab::TabLook::*field)
{
    for (const auto& p : table)
        if (p.field == field) return p.name;
    // A null name makes setLookColor and setLookHeight refuse the field before they write
    // anything.
    return nullptr;
}

// The saved look: the keys of the look's colours and heights (their defaults those of a new
// control, the strip's colour apart), then the switches, with their defaults.
constexpr LookProperty<int> kLookInts[] = {
    {&tab::TabLook::tabStyle, "TabStyle"},
    {&tab::TabLook::pictureAlign, "PictureAlign"},
    {&tab::TabLook::pictureSize, "PictureSize"},
};
struct LookSwitch {
    bool tab::TabLook::*field;
    const char* name;
};
constexpr LookSwitch kLookSwitches[] = {
    {&tab::TabLook::useControlBox, "UseControlBox"},
    {&tab::TabLook::showFocusRect, "ShowFocusRect"},
    {&tab::TabLook::useFocusedColor, "UseFocusedColor"},
    {&tab::TabLook::useMaskColor, "UseMaskColor"},
    {&tab::TabLook::useThemeDetection, "UseThemeDetection"},
};
constexpr int kSavedThemeDefault = 1;   // a saved control without a theme has theme 1

// Missing keys take the values of a fresh TabLook, so changing a default there also changes how
// controls saved without that key load. The strip's colour is passed over because its default is
// the container's colour, which ReadProperties handles with stripBackSet_.
tab::TabLook ReadLook(const PropertyBag& bag)
{
    const tab::TabLook fresh;
    tab::TabLook look;
    for (const auto& p : kLookColors)
        if (p.field != &tab::TabLook::stripBack)
            look.*p.field = bag.Read(QString::fromLatin1(p.name), fresh.*p.field).toUInt();
    for (const auto& p : kLookHeights) look.*p.field = bag.Read(QString::fromLatin1(p.name), fresh.*p.field).toInt();
    for (const auto& p : kLookInts) look.*p.field = bag.Read(QString::fromLatin1(p.name), fresh.*p.field).toInt();
    for (const auto& p : kLookSwitches) look.*p.field = bag.Read(QString::fromLatin1(p.name), fresh.*p.field).toBool();
    look.tabTheme = bag.Read(QStringLiteral("TabTheme"), kSavedThemeDefault).toInt();
    look.pictureMask = bag.Read(QStringLiteral("PictureMaskColor"), fresh.pictureMask).toUInt();
    return look;
}

// Has to mirror ReadLook key by key and default by default; a default that differs between the two
// could change a value across a save and a load.
void WriteLook(const tab::TabLook& look, PropertyBag& bag)
{
    const tab::TabLook fresh;
    for (const auto& p : kLookColors)
        if (p.field != &tab::TabLook::stripBack) bag.Write(QString::fromLatin1(p.name), look.*p.field, fresh.*p.field);
    for (const auto& p : kLookHeights) bag.Write(QString::fromLatin1(p.name), look.*p.field, fresh.*p.field);
    for (const auto& p : kLookInts) bag.Write(QString::fromLatin1(p.name), look.*p.field, fresh.*p.field);
    for (const auto& p : kLookSwitches) bag.Write(QString::fromLatin1(p.name), look.*p.field, fresh.*p.field);
    bag.Write(QStringLiteral("TabTheme"), look.tabTheme, kSavedThemeDefault);
    bag.Write(QStringLiteral("PictureMaskColor"), look.pictureMask, fresh.pictureMask);
}

// Builds the indexed key of a per-tab value: "TabCaption" and 2 give "TabCaption(2)".
QString TabKey(const char* name, int n) { return QString::fromLatin1(name) + "(" + QString::number(n) + ")"; }

} // namespace

void ucXTab::ReadProperties(const PropertyBag& bag)
{
    look_ = ReadLook(bag);
    // Whether the key was there is remembered, not just its value. Without it TabStripBackColor
    // goes on reading the palette, so the strip follows the container.
    stripBackSet_ = bag.Contains(QStringLiteral("TabStripBackColor"));
    if (stripBackSet_) look_.stripBack = bag.Read(QStringLiteral("TabStripBackColor"), 0u).toUInt();
    // A font not saved is the container's, as it is (a new control's bold one is saved).
    activeFont_.reset();
    inactiveFont_.reset();
    if (bag.Contains(QStringLiteral("ActiveTabFont")))
        activeFont_ = std::make_shared<QFont>(bag.Read(QStringLiteral("ActiveTabFont"), QFont()).value<QFont>());
    if (bag.Contains(QStringLiteral("InActiveTabFont")))
        inactiveFont_ = std::make_shared<QFont>(bag.Read(QStringLiteral("InActiveTabFont"), QFont()).value<QFont>());
    useWheel_ = bag.Read(QStringLiteral("UseMouseWheelScroll"), true).toBool();
    surfaceBack_ = bag.Read(QStringLiteral("BackColor"), 0x8000000Fu).toUInt();
    surfaceFore_ = bag.Read(QStringLiteral("ForeColor"), 0u).toUInt();
    const bool enabled = bag.Read(QStringLiteral("Enabled"), true).toBool();
    // setEnabled sends EnabledChange straight into changeEvent, which compares the widget's state
    // with ownDisabled_. With the flag already at the new value the two agree and no
    // PropertyChanged goes out, so the flag has to be set first.
    ownDisabled_ = !enabled;   // loading gives no notice
    setEnabled(enabled);

    tab::TabSettings saved;
    saved.tabCount = bag.Read(QStringLiteral("TabCount"), 3).toInt();
    saved.activeTab = bag.Read(QStringLiteral("ActiveTab"), 0).toInt();
    std::vector<QImage> pictures;
    for (int n = 0; n < saved.tabCount; ++n) {
        saved.captions.push_back(
            bag.Read(TabKey("TabCaption", n), QStringLiteral("Tab") + QString::number(n)).toString().toStdU32String());
        saved.enabled.push_back(bag.Read(TabKey("TabEnabled", n), true).toBool());
        saved.accessKeys.push_back(static_cast<char32_t>(bag.Read(TabKey("TabAccessKey", n), 0).toUInt()));
        pictures.push_back(bag.Read(TabKey("TabPicture", n), QImage()).value<QImage>());
    }
    model_.Load(saved);
    // The count is read back from the model, not from the bag, so that pages and pictures match
    // what the model holds even if the two numbers differ. The picture copy below stops at the
    // smaller of both.
    const int count = model_.TabCount();
    while (stack_->count() < count) stack_->addWidget(new QWidget);
    while (stack_->count() > count) {
        QWidget* dropped = stack_->widget(stack_->count() - 1);
        stack_->removeWidget(dropped);
        dropped->deleteLater();
    }
    pictures_.assign(static_cast<std::size_t>(count), Picture{});
    for (int n = 0; n < count && n < static_cast<int>(pictures.size()); ++n)
        pictures_[static_cast<std::size_t>(n)].image = pictures[static_cast<std::size_t>(n)];
    stack_->setCurrentIndex(model_.ActiveTab());
    hovered_ = -1;
    boxTab_ = -1;
    // Detection works on the look, and placePages reads the strip height from it, so the pages can
    // be placed only after this.
    tab::DetectTheme(look_);
    placePages();
    update();
}

void ucXTab::WriteProperties(PropertyBag& bag) const
{
    bag.Write(QStringLiteral("TabCount"), TabCount(), 3);
    for (int n = 0; n < TabCount(); ++n) {
        bag.Write(TabKey("TabCaption", n), TabCaption(n), QStringLiteral("Tab") + QString::number(n));
        bag.Write(TabKey("TabEnabled", n), TabEnabled(n), true);
        bag.Write(TabKey("TabAccessKey", n), static_cast<int>(model_.Tab(n).accessKey), 0);
        const QImage& picture = pictures_[static_cast<std::size_t>(n)].image;
        if (picture.isNull()) bag.Write(TabKey("TabPicture", n), QImage(), QImage());
        else bag.Set(TabKey("TabPicture", n), picture);
    }
    bag.Write(QStringLiteral("ActiveTab"), ActiveTab(), 0);
    WriteLook(look_, bag);
    // The strip's colour and the fonts are saved only where they differ from the container's.
    bag.Write(QStringLiteral("TabStripBackColor"), TabStripBackColor(),
              controls::OleValue(palette().color(QPalette::Window)));
    const QFont ambient = controls::AmbientFont(*this);
    for (const auto& [key, font] : {std::pair{"ActiveTabFont", &activeFont_}, std::pair{"InActiveTabFont", &inactiveFont_}}) {
        // A font is compared as resolved but stored as it was set. One that adds nothing to the
        // container's font counts as the default, and so does a null one.
        if (*font && (*font)->resolve(ambient) != ambient) bag.Set(QString::fromLatin1(key), **font);
        else bag.Write(QString::fromLatin1(key), ambient, ambient);
    }
    bag.Write(QStringLiteral("BackColor"), surfaceBack_, 0x8000000Fu);
    bag.Write(QStringLiteral("ForeColor"), surfaceFore_, 0u);
    // WA_ForceDisabled is set only when the control itself was disabled. Asking isEnabled() would
    // save the control as disabled whenever the window around it happened to be.
    bag.Write(QStringLiteral("Enabled"), !testAttribute(Qt::WA_ForceDisabled), true);
    bag.Write(QStringLiteral("UseMouseWheelScroll"), useWheel_, true);
}

// Gives the saved form of a newly placed control. What is not written here, such as the tab count,
// takes the defaults in ReadProperties, so it starts with three enabled tabs. The heights are set
// after the theme so that they win over any the theme writes.
PropertyBag ucXTab::WindowDesign()
{
    tab::TabLook look;
    tab::ApplyTheme(look, 1);
    look.activeHeight = 25;
    look.inactiveHeight = 25;
    PropertyBag bag;
    WriteLook(look, bag);
    bag.Set(QStringLiteral("ActiveTabFont"), BoldOnly());   // placed new: the container's font, bold
    return bag;
}

// The order matters: detection may change the look, and both the hover check and the strip height
// must see the result. A look without theme marks gets no hover updates in mouseMoveEvent, so a
// mark left over from before would stay.
void ucXTab::refreshLook()
{
    tab::DetectTheme(look_);
    if (!look_.HasThemeMarks()) setHovered(-1);
    placePages();
    update();
}

void ucXTab::setLook(const tab::TabLook& look)
{
    const tab::TabLook before = look_;
    look_ = look;
    // Only a changed strip colour counts as set. Passing back a look with the same colour leaves a
    // strip that follows the container following it.
    if (look_.stripBack != before.stripBack) stripBackSet_ = true;
    refreshLook();
    // The comparison runs after refreshLook, so changes made by theme detection are reported too,
    // and a handler that reads the look finds it settled.
    for (const auto& p : kLookColors)
        if (look_.*p.field != before.*p.field) emit PropertyChanged(QString::fromLatin1(p.name));
    for (const auto& p : kLookHeights)
        if (look_.*p.field != before.*p.field) emit PropertyChanged(QString::fromLatin1(p.name));
    if (look_.useFocusedColor != before.useFocusedColor) emit PropertyChanged(QStringLiteral("UseFocusedColor"));
    if (look_.tabStyle != before.tabStyle) emit PropertyChanged(QStringLiteral("TabStyle"));
    // The picture, close-box and focus-rectangle switches are properties of their own too.
    if (look_.pictureAlign != before.pictureAlign) emit PropertyChanged(QStringLiteral("PictureAlign"));
    if (look_.pictureSize != before.pictureSize) emit PropertyChanged(QStringLiteral("PictureSize"));
    if (look_.useMaskColor != before.useMaskColor) emit PropertyChanged(QStringLiteral("UseMaskColor"));
    if (look_.pictureMask != before.pictureMask) emit PropertyChanged(QStringLiteral("PictureMaskColor"));
    if (look_.useControlBox != before.useControlBox) emit PropertyChanged(QStringLiteral("UseControlBox"));
    if (look_.showFocusRect != before.showFocusRect) emit PropertyChanged(QStringLiteral("ShowFocusRect"));
}

void ucXTab::setTabStyle(int style)
{
    look_.tabStyle = style;
    refreshLook();
    emit PropertyChanged(QStringLiteral("TabStyle"));
}

void ucXTab::setUseMouseWheelScroll(bool on)
{
    useWheel_ = on;
    emit PropertyChanged(QStringLiteral("UseMouseWheelScroll"));
}

// Common ending of the setters: the caller has already written the field, and the look is
// refreshed before the notice so that a handler sees the final state.
void ucXTab::propertySet(const char* name)
{
    refreshLook();
    emit PropertyChanged(QString::fromLatin1(name));
}

bool ucXTab::setLookColor(std::uint32_t tab::TabLook::*field, std::uint32_t color)
{
    // The strip's colour takes its own route because it must also set stripBackSet_; written like
    // the others it would be ignored while the strip follows the container.
    if (field == &tab::TabLook::stripBack) {
        setTabStripBackColor(color);
        return true;
    }
    const char* name = NameOf(kLookColors, field);
    if (!name) return false;
    look_.*field = color;
    propertySet(name);
    return true;
}

bool ucXTab::setLookHeight(int tab::TabLook::*field, int pixels)
{
    const char* name = NameOf(kLookHeights, field);
    if (!name) return false;
    look_.*field = pixels;
    propertySet(name);
    return true;
}

void ucXTab::setUseFocusedColor(bool on)
{
    look_.useFocusedColor = on;
    propertySet("UseFocusedColor");
}

std::uint32_t ucXTab::TabStripBackColor() const
{
    return stripBackSet_ ? look_.stripBack : controls::OleValue(palette().color(QPalette::Window));
}

void ucXTab::setTabStripBackColor(std::uint32_t color)
{
    look_.stripBack = color;
    stripBackSet_ = true;
    update();
    emit PropertyChanged(QStringLiteral("TabStripBackColor"));
}

// A theme writes its colours straight into the look: the holder hears of the theme, not of them.
void ucXTab::setTabTheme(int theme)
{
    tab::ApplyTheme(look_, theme);
    propertySet("TabTheme");
}

// Switching on also applies theme 1, so the holder gets two notices, TabTheme and then
// UseThemeDetection. Switching off applies no theme here.
void ucXTab::setUseThemeDetection(bool on)
{
    look_.useThemeDetection = on;
    if (on) setTabTheme(1);
    propertySet("UseThemeDetection");
}

void ucXTab::ResetColorsToDefault() { tab::ApplyTheme(look_, look_.tabTheme); }

void ucXTab::ResetAllColors()
{
    ResetColorsToDefault();
    refreshLook();
}

QString ucXTab::GetThemeInfo() { return IsWinXP() ? QStringLiteral("UxTheme_Error") : QStringLiteral("None"); }

// Takes a snapshot of the state for layout and painting. It needs a fresh StripInput, since the
// tabs are cleared but lastLayout is only appended to. The strip colour is replaced by the
// effective one, as the stored value means nothing until it has been set.
void ucXTab::fillInput(tab::StripInput& in) const
{
    in.width = width();
    in.height = height();
    in.look = look_;
    in.look.stripBack = TabStripBackColor();
    in.tabs.clear();
    for (int i = 0; i < model_.TabCount(); ++i) {
        const Picture& pic = pictures_[static_cast<std::size_t>(i)];
        in.tabs.push_back({.caption = TabCaption(i), .enabled = model_.TabEnabled(i), .picture = pic.image,
                           .pictureIsBitmap = pic.isBitmap});
    }
    in.active = model_.ActiveTab();
    in.boxTab = boxTab_;
    in.boxState = boxState_;
    in.focused = hasFocus();
    in.hovered = hovered_;
    in.inactiveFont = InActiveTabFont();
    in.activeFont = ActiveTabFont();
    for (int i = 0; i < model_.TabCount(); ++i)
        in.lastLayout.push_back({model_.Tab(i).tabRect, model_.Tab(i).controlBoxRect});
}

QFont ucXTab::InActiveTabFont() const
{
    const QFont ambient = controls::AmbientFont(*this);
    return inactiveFont_ ? inactiveFont_->resolve(ambient) : ambient;
}

QFont ucXTab::ActiveTabFont() const
{
    const QFont ambient = controls::AmbientFont(*this);
    return activeFont_ ? activeFont_->resolve(ambient) : ambient;
}

void ucXTab::setActiveTabFont(const QFont& font) { setActiveTabFont(std::make_shared<QFont>(font)); }

// The font object is shared, not copied: a caller that keeps the pointer and alters the font sees
// the change at the next repaint. A null pointer returns to the container's font.
void ucXTab::setActiveTabFont(std::shared_ptr<QFont> font)
{
    activeFont_ = std::move(font);
    update();
    emit PropertyChanged(QStringLiteral("ActiveTabFont"));
}

void ucXTab::setInActiveTabFont(const QFont& font) { setInActiveTabFont(std::make_shared<QFont>(font)); }

void ucXTab::setInActiveTabFont(std::shared_ptr<QFont> font)
{
    inactiveFont_ = std::move(font);
    update();
    emit PropertyChanged(QStringLiteral("InActiveTabFont"));
}

// Run before every hit test because size, captions or fonts may have changed since the last one. A
// style that lays out no tabs gives no boxes, so the model keeps its earlier rectangles, and
// fillInput passes those on as lastLayout.
void ucXTab::relayout()
{
    tab::StripInput in;
    fillInput(in);
    std::vector<tab::TabBoxes> boxes = tab::LayoutStrip(in);
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        const tab::TabBoxes& b = boxes[static_cast<std::size_t>(i)];
        model_.SetTabRects(i, b.tab, b.controlBox);
    }
}

tab::TabRect ucXTab::tabRect(int index)
{
    relayout();
    return index >= 0 && index < model_.TabCount() ? model_.Tab(index).tabRect : tab::TabRect{};
}

void ucXTab::placePages()
{
    // Inside the frame: columns 1 .. width - 2, rows below the strip's bottom line to height - 2.
    int top = look_.StripHeight() + 2;
    // At 400 x 300 with a strip height of 25, top is 27 and the pages get 398 x 272 pixels, rows
    // 27 to 298, which leaves one row for the frame. The lower bound of 0 keeps a very small
    // control from asking for a negative size.
    stack_->setGeometry(1, top, std::max(0, width() - 2), std::max(0, height() - top - 1));
}

void ucXTab::paintEvent(QPaintEvent*)
{
    if (!initCompleted_) {
        // The flag is set before the emit, so a paint caused by the handler does not send the
        // notice again. The emit comes before fillInput, so what the handler changes is already in
        // this first picture.
        initCompleted_ = true;
        emit AfterCompleteInit();
    }
    tab::StripInput in;
    fillInput(in);
    QPainter p(this);
    p.drawImage(0, 0, tab::PaintTabStrip(in));
    keepPaintedColors();
}

// Carries the last colours used over into surfaceBack_ and surfaceFore_, which WriteProperties
// saves. The fields are written directly, without update() or a notice, as asking for a repaint
// from inside painting would never end. With three enabled tabs and tab 0 active, the text colour
// left is inactiveFore, that of tab 2.
void ucXTab::keepPaintedColors()
{
    // The plain style paints no tabs, and a control without tabs has no active one to colour by.
    const int count = TabCount();
    if ((look_.tabStyle == 0 || look_.tabStyle == 1) && count > 0) {
        // Tabs are painted in index order, so the last one's caption colour is what stays.
        const int active = ActiveTab();
        const int last = count - 1;
        surfaceBack_ = TabEnabled(active) ? look_.activeEnd : look_.disabledBack;
        surfaceFore_ = !TabEnabled(last) ? look_.disabledFore : last == active ? look_.activeFore : look_.inactiveFore;
    }
    // The close boxes come after the tabs, whatever the style, and are outlined in the outer
    // border colour, which is then the text colour the pass leaves.
    if (boxesShown()) surfaceFore_ = look_.outerBorder;
}

void ucXTab::setForeColor(std::uint32_t color)
{
    surfaceFore_ = color;
    update();
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

void ucXTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchWindow();
}

// Moves the event filter to the window that now holds the control, so that eventFilter sees its
// moves. Calls with an unchanged window do nothing, and a control that is itself the window is not
// watched. Start takes the present geometry as the point the first step is measured from.
void ucXTab::watchWindow()
{
    QWidget* holder = window();
    if (holder == this || holder == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = holder;
    moveStatus_.Start(holder->geometry());
    holder->installEventFilter(this);
}

void ucXTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePages();
}

// Serves the signals that share this signature. The buttons come as an argument because on release
// the event's held buttons no longer include the one that went up.
void ucXTab::mouseNotice(void (ucXTab::*notice)(int, int, float, float), QMouseEvent* event, Qt::MouseButtons buttons)
{
    emit (this->*notice)(ButtonCode(buttons), ShiftCode(event->modifiers()), static_cast<float>(event->position().x()),
                         static_cast<float>(event->position().y()));
}

void ucXTab::mousePressEvent(QMouseEvent* event)
{
    int button = ButtonCode(event->button()), shift = ShiftCode(event->modifiers());
    float x = static_cast<float>(event->position().x()), y = static_cast<float>(event->position().y());
    emit MouseDown(button, shift, x, y);
    if (button != 1) return QWidget::mousePressEvent(event);
    const QPointF at(x, y);
    setHovered(-1);
    // The MouseDown handler may have changed tabs or look, and the model compares the point with
    // its stored rectangles, so they are laid out again here. A press on a close box also goes on
    // to the model like any other press on the strip.
    relayout();
    if (boxesShown()) {
        if (const int box = boxAt(at); box >= 0) {
            inControlBox_ = true;
            emit ControlBoxMouseDown(x, y);
            setBox(box, tab::kBoxPressed);
        }
    }
    model_.MouseDown(Pixel(at.x()), Pixel(at.y()), look_.StripHeight());
}

void ucXTab::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    mouseNotice(&ucXTab::MouseMove, event, event->buttons());
    if (!mouseInside_) {
        mouseInside_ = true;
        emit MouseEnter();
    }
    // Runs before the hover mark is updated below, so the marked tab it tests is the one left by
    // the previous move.
    if (look_.HasThemeMarks()) mouseEvents(event->position());
    if (boxesShown()) {
        const int box = boxAt(event->position());
        // With the left button held, the box already marked keeps its state, so a pressed box
        // stays pressed under small movements. Press box 1, drag off it and the mark is cleared;
        // coming back with the button still down no longer matches boxTab_, and the box shows as
        // hovered.
        setBox(box, box < 0                                                        ? tab::kBoxNormal
                    : (event->buttons() & Qt::LeftButton) && box == boxTab_ ? boxState_
                                                                             : tab::kBoxHover);
    }
    if (!look_.HasThemeMarks()) return;
    relayout();
    setHovered(model_.HoverAfterMove(hovered_, Pixel(event->position().x()), Pixel(event->position().y()),
                                     look_.StripHeight()));
}

void ucXTab::mouseReleaseEvent(QMouseEvent* event)
{
    mouseNotice(&ucXTab::MouseUp, event, event->button());
    if (rect().contains(event->position().toPoint())) emit Click();
    if (event->button() != Qt::LeftButton || !boxesShown()) return QWidget::mouseReleaseEvent(event);
    // Where the button went down does not matter: a release over a box closes that tab.
    const int box = boxAt(event->position());
    if (box >= 0) {
        inControlBox_ = true;
        emit ControlBoxMouseUp(static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
        // A lone tab stays open, because removeTab refuses to remove it.
        removeTab(box);
    } else {
        setBox(-1, tab::kBoxNormal);
    }
}

// Tests the active tab first, so it wins where rectangles overlap, and after it only the tab
// carrying the hover mark, or the model's hot tab when there is no mark. A point on neither gives
// no notice.
void ucXTab::mouseEvents(const QPointF& at)
{
    relayout();
    const int x = Pixel(at.x()), y = Pixel(at.y());
    const float fx = static_cast<float>(at.x()), fy = static_cast<float>(at.y());
    const int active = ActiveTab();
    const int marked = hovered_ >= 0 ? hovered_ : model_.HotTab();
    int over = -1;
    if (tabRect(active).Contains(x, y)) over = active;
    else if (marked >= 0 && marked < TabCount() && tabRect(marked).Contains(x, y)) over = marked;
    if (over < 0) return;
    emit MouseHover(over, fx, fy);
    if (!look_.useControlBox) return;
    if (model_.Tab(over).controlBoxRect.Contains(x, y)) {
        // The flag tells the first move onto a box, which gives ControlBoxEnter, from the later
        // ones, which give ControlBoxHover. A press on a box sets it as well.
        if (!inControlBox_) {
            inControlBox_ = true;
            emit ControlBoxEnter();
        } else {
            emit ControlBoxHover(fx, fy);
        }
    } else {
        inControlBox_ = false;
        emit ControlBoxExit();
    }
}

void ucXTab::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (mouseInside_) {
        mouseInside_ = false;
        emit MouseLeave();
    }
    setHovered(-1);
    setBox(-1, tab::kBoxNormal);
}

// Gives the first tab whose close box holds the point, or -1. It does not ask whether boxes are
// shown at all; the callers check boxesShown() first.
int ucXTab::boxAt(const QPointF& at)
{
    relayout();
    for (int i = 0; i < TabCount(); ++i)
        if (model_.Tab(i).controlBoxRect.Contains(Pixel(at.x()), Pixel(at.y()))) return i;
    return -1;
}

void ucXTab::setBox(int tab, int state)
{
    // Without a tab there is only one state, so clearing twice compares as equal below and costs
    // no repaint.
    if (tab < 0) state = tab::kBoxNormal;
    if (tab == boxTab_ && state == boxState_) return;
    boxTab_ = tab;
    boxState_ = state;
    update();
}

bool ucXTab::eventFilter(QObject* watched, QEvent* event)
{
    // The mouse went from the strip straight onto a page.
    if (watched == stack_ && event->type() == QEvent::Enter) setHovered(-1);
    if (watched == watched_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // Every change of a shown window's place or size is a step; placing it before it shows is not.
        const QString step = moveStatus_.Step(watched_->geometry());
        if (watched_->isVisible() && !step.isEmpty()) {
            emit Status(step);
            moveEnd_.start();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ucXTab::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    emit DblClick();
}

void ucXTab::keyPressEvent(QKeyEvent* event)
{
    // Keys a page's widget left unhandled come up here; only the strip's own focus switches tabs.
    if (!hasFocus()) return QWidget::keyPressEvent(event);
    bool ctrl = event->modifiers() & Qt::ControlModifier;
    bool tabKey = true;
    switch (event->key()) {
    case Qt::Key_Right: model_.KeyDown(tab::TabKey::Right, ctrl); break;
    case Qt::Key_Left: model_.KeyDown(tab::TabKey::Left, ctrl); break;
    case Qt::Key_PageDown: model_.KeyDown(tab::TabKey::PageDown, ctrl); break;
    case Qt::Key_PageUp: model_.KeyDown(tab::TabKey::PageUp, ctrl); break;
    default: tabKey = false; break;
    }
    // Sent after the model has handled the key, so a handler asking for the active tab gets the
    // new one. Keys that produce no text, such as the arrows, give no KeyPress.
    emit KeyDown(WindowsKeyCode(event->key()), ShiftCode(event->modifiers()));
    if (!event->text().isEmpty()) emit KeyPress(event->text().at(0).unicode());
    if (!tabKey) return QWidget::keyPressEvent(event);
    event->accept();
}

void ucXTab::keyReleaseEvent(QKeyEvent* event)
{
    if (hasFocus()) emit KeyUp(WindowsKeyCode(event->key()), ShiftCode(event->modifiers()));
    QWidget::keyReleaseEvent(event);
}

void ucXTab::wheelEvent(QWheelEvent* event)
{
    // Only over the strip: a page's list that has scrolled to its end passes its wheel up to here.
    if (!useWheel_ || event->position().y() > look_.StripHeight() || event->angleDelta().y() == 0)
        return QWidget::wheelEvent(event);
    const bool towardsUser = event->angleDelta().y() < 0;
    if (TabEnabled(ActiveTab())) {
        if (towardsUser) emit MouseScrollUp();
        else emit MouseScrollDown();
    }
    model_.Wheel(towardsUser);
    event->accept();
}

void ucXTab::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The hot tab goes back to the active one when focus comes or goes, and the repaint is needed
    // because the focus rectangle depends on hasFocus().
    model_.SetHotTab(model_.ActiveTab());
    update();
}

void ucXTab::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    model_.SetHotTab(model_.ActiveTab());
    update();
}

void ucXTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new parent can mean a new window. A control not visible yet is left to showEvent, which
    // does the same.
    if (event->type() == QEvent::ParentChange && isVisible()) watchWindow();
    // The control's own Enabled (not a disabled window around it) is a property the holder is told of.
    if (event->type() == QEvent::EnabledChange && testAttribute(Qt::WA_ForceDisabled) != ownDisabled_) {
        ownDisabled_ = testAttribute(Qt::WA_ForceDisabled);
        emit PropertyChanged(QStringLiteral("Enabled"));
    }
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::PaletteChange) {
        model_.SetHotTab(model_.ActiveTab());
        update();
    }
}

void ucXTab::setHovered(int index)
{
    // Called on mouse moves, so an unchanged index must not cause a repaint.
    if (index == hovered_) return;
    hovered_ = index;
    update();
}

void ucXTab::rebuildAccessKeys()
{
    // The old shortcuts go first: with two enabled shortcuts on the same keys Qt reports the press
    // as ambiguous and does not emit activated.
    for (QShortcut* s : shortcuts_) delete s;
    shortcuts_.clear();
    for (char32_t key : model_.AccessKeys()) {
        auto* s = new QShortcut(QKeySequence(static_cast<int>(Qt::ALT) | static_cast<int>(key)), this);
        // Window scope lets the access keys work while the focus is on a page or elsewhere in the
        // same window, not just on the strip.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, key] { model_.AccessKeyPress(key); });
        shortcuts_.push_back(s);
    }
}

} // namespace qz
