#pragma once
// The tab control of the program's windows: a strip of tabs over a framed page area. Each tab's page
// is a widget of its own (page(i)), shown while the tab is active. A switch raises BeforeTabSwitch
// with the new index (a handler may cancel it), shows the page, then raises TabSwitch with the index
// left. Tabs are chosen with the left button, the arrow keys (and Ctrl+Page Up/Down) while the strip
// has the focus, Alt+access key anywhere in the window, and the wheel over the strip.
//
//   auto* tabs = new qz::ucXTab(this);
//   tabs->setTabCount(2);
//   tabs->setPage(0, generalPage);
//   tabs->setTabCaption(0, "&General");
//   connect(tabs, &qz::ucXTab::BeforeTabSwitch, this, [](int next, bool* cancel) { ... });
//
// The rules live in tab::TabModel; the strip is painted by tab::PaintTabStrip from the control's
// state. A new control has the new-instance values (three tabs "Tab 0".."Tab 2", theme 0, tabs 20
// and 18 pixels high); a window's control is loaded from its saved settings with ReadProperties
// (WindowDesign: theme 1 and tabs 25 pixels high) and saved with WriteProperties.
#include "main/controls/PropertyBag.h"
#include "main/controls/tab/MoveStatus.h"
#include "main/controls/tab/TabLook.h"
#include "main/controls/tab/TabModel.h"

#include <QFont>

#include <memory>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QShortcut;
class QStackedWidget;

namespace qz::tab { struct StripInput; }

namespace qz {

class ucXTab : public QWidget {
    Q_OBJECT
public:
    explicit ucXTab(QWidget* parent = nullptr);
    ~ucXTab() override;

    // Rebuilds the control from saved settings, each key with its default when absent ("TabCount"
    // 3, captions "Tab0", "Tab1", ..., "TabTheme" 1, heights 20 and 18, the system colours): no
    // repaint is asked for by the value and no notice is given. A count below 1 loads one tab and an
    // active tab outside the range tab 0. The access keys come from the captions.
    void ReadProperties(const PropertyBag& bag);
    // Writes every setting with its default (the bag leaves out those equal to it).
    void WriteProperties(PropertyBag& bag) const;
    // The saved settings the program's windows were designed with: theme 1 with its colours and
    // both tab heights 25.
    static PropertyBag WindowDesign();

    int ActiveTab() const { return model_.ActiveTab(); }
    // Outside 0 .. TabCount - 1: tab 0. The active index again: nothing at all.
    void setActiveTab(int index);
    int LastActiveTab() const { return model_.LastActiveTab(); }

    int TabCount() const { return model_.TabCount(); }
    // Refused (false) below 1. New tabs get blank pages and the captions "Tab n".
    bool setTabCount(int count);

    QString TabCaption(int index) const;  // empty outside the range
    bool setTabCaption(int index, const QString& caption);
    bool TabEnabled(int index) const { return model_.TabEnabled(index); }
    bool setTabEnabled(int index, bool enabled);

    // The page of a tab; setPage puts `page` in place of the tab's current page (which is deleted).
    QWidget* page(int index) const;
    void setPage(int index, QWidget* page);
    // The tab whose page `page` is, or -1.
    int pageIndex(const QWidget* page) const;

    const tab::TabLook& look() const { return look_; }
    // The drawing style (tab::TabStyleKind; any other value draws no tabs): stored unchecked,
    // repainted, and the holder told "TabStyle".
    int TabStyle() const { return look_.tabStyle; }
    void setTabStyle(int style);
    // Sets the whole look at once; each appearance property whose value it changes raises
    // PropertyChanged with its name ("ActiveTabBackEndColor", ..., "TabStripBackColor", "UseFocusedColor").
    void setLook(const tab::TabLook& look);
    // One appearance property (a colour or a tab height of the look, or the focus-mark switch):
    // stored, repainted, and the holder told with the property's name even when the value was
    // already that. False (nothing set) for a field that is no such property.
    bool setLookColor(std::uint32_t tab::TabLook::*field, std::uint32_t color);
    bool setLookHeight(int tab::TabLook::*field, int pixels);
    void setUseFocusedColor(bool on);
    // The strip's background (OLE colour): the container's background until one is set, then the
    // set colour, whatever the container shows.
    std::uint32_t TabStripBackColor() const;
    void setTabStripBackColor(std::uint32_t color);
    // The surface's text colour (OLE colour): set, repainted, and the holder told "ForeColor". A
    // drawing pass leaves in it the caption colour of the tab painted last (the outer border
    // colour where close boxes are drawn after the tabs), and in the surface's background the
    // active tab's end colour (the disabled colour while that tab is disabled): those are what the
    // saved state records under "ForeColor" and "BackColor".
    std::uint32_t ForeColor() const { return surfaceFore_; }
    void setForeColor(std::uint32_t color);
    // Writes the theme's scheme into the look (no notice for the colours it writes), repaints and
    // raises PropertyChanged("TabTheme").
    void setTabTheme(int theme);
    // On: theme 1 with its colours now, and theme 1 again at every later change of the look (the
    // colours then stay). Off changes nothing else.
    bool UseThemeDetection() const { return look_.useThemeDetection; }
    void setUseThemeDetection(bool on);
    // The scheme of the current theme (1 or 4) written into the look again; other themes keep their
    // colours. ResetColorsToDefault does not repaint, ResetAllColors does.
    void ResetColorsToDefault();
    void ResetAllColors();
    // The desktop's visual-style scheme name: this platform has no Windows XP visual styles, so
    // "None"; IsWinXP is false.
    static QString GetThemeInfo();
    static bool IsWinXP() { return false; }
    // The caption fonts: the active tab's and every other tab's (the one every caption is measured in
    // by the property-pages style). What a font given leaves open (face, size, weight) is the
    // container's font. A new control's active font is the container's made bold, its other font the
    // container's; a control loaded without a saved font has the container's font for it. The
    // control's own font (setFont) does not change them. A font handed over as a shared object is
    // held itself, not copied: a change its holder makes to it later (boldness, size, face) shows at
    // the next repaint without another call.
    QFont ActiveTabFont() const;
    void setActiveTabFont(const QFont& font);
    void setActiveTabFont(std::shared_ptr<QFont> font);
    QFont InActiveTabFont() const;
    void setInActiveTabFont(const QFont& font);
    void setInActiveTabFont(std::shared_ptr<QFont> font);
    bool UseMouseWheelScroll() const { return useWheel_; }
    // Stored and named in PropertyChanged; nothing is repainted.
    void setUseMouseWheelScroll(bool on);

    // A tab's picture, drawn where the look's pictureAlign puts it. A bitmap leaves its pixels of the
    // look's mask colour out (when useMaskColor is on); other pictures keep their own transparency.
    // No value for an index outside the tabs (a null image is a tab without a picture).
    std::optional<QImage> TabPicture(int index) const;
    bool setTabPicture(int index, const QImage& picture, bool isBitmap = true);
    // Tab i gets images[i] as its picture (a bitmap). A list shorter than the tabs stops there: the
    // first tab without an image loses its picture, the later ones keep theirs.
    void CopyTabImages(const std::vector<QImage>& images);
    // Index -1 with removeAll: every tab's picture goes; otherwise only tab `index`'s (none for an
    // index outside the tabs).
    void RemoveTabImages(int index, bool removeAll);

    // Puts `control` on a tab: tab `tabIndex` is made active first (a normal switch; -1 keeps the
    // active tab), then the control goes onto the active tab's page, is placed at `left`, `top`
    // (pixels of this control's surface) with `width` x `height`, and shown. A -1 keeps that value.
    // The control stays with its tab through later switches.
    void AddControl(QWidget* control, int left = -1, int top = -1, int width = -1, int height = -1,
                    int tabIndex = -1);

    // With the look's useControlBox every tab carries a close box (drawn in themes 1 and 4 only, and
    // only there answering the mouse); releasing the left button over a box removes its tab. The box under the mouse is drawn hovered, pressed while the button is down.
    // Removes tab `index` with its page (the page is kept, hidden, as a child of the control); the
    // tabs after it move down one place. The last tab is never removed. Raises TabRemove.
    bool removeTab(int index);
    // Inserts an enabled tab with a blank page after tab `afterIndex` (-1: a new first tab); the tabs
    // after it move up one place. The active tab stays active, unless it stood at the new tab's place:
    // then the new tab is the active one. Raises TabInsert. Refused for an index outside -1 .. TabCount - 1.
    bool insertTab(int afterIndex, const QString& caption);
    int boxTab() const { return boxTab_; }
    int boxState() const { return boxState_; }

    // `bitmap` stretched into width x height at (left, top) of `dest`, pixels of `transparent` left out.
    static void DrawImage(QImage& dest, const QImage& bitmap, QRgb transparent, int left, int top, int width,
                          int height);
    // The platform's open-file dialog ("Open File") at `initDir`, filters written
    // "description|pattern|...|" (empty: every file). The chosen path trimmed, empty when cancelled.
    static QString ShowFileOpenDialog(QWidget* owner, const QString& initDir, const QString& filter);

    // The tab carrying the hover mark, -1 for none.
    int hoveredTab() const { return hovered_; }
    // The tab rectangles of the current size (bounds included).
    tab::TabRect tabRect(int index);

signals:
    // An appearance property was set (the holder's notice of a changed property), after the repaint
    // was asked for.
    void PropertyChanged(const QString& name);
    // Before the switch to `newIndex`; setting *cancel keeps the current tab.
    void BeforeTabSwitch(int newIndex, bool* cancel);
    // After a switch, with the tab that was active before.
    void TabSwitch(int lastIndex);
    // A close box removed the tab `index`.
    void TabRemove(int index);
    // insertTab put a new tab after `afterIndex`.
    void TabInsert(int afterIndex);
    // The mouse: its first move after entering the control, and its leaving. X and Y are pixels of
    // the control.
    void MouseEnter();
    void MouseLeave();
    // Themes 1 and 4: a move over the active tab, else over the tab with the hover mark.
    void MouseHover(int tab, float x, float y);
    // The close boxes where they are drawn (themes 1 and 4): a move over the active (or hover-marked)
    // tab raises Enter on coming into its box, Hover at each further move inside, Exit at each move
    // outside it; MouseDown and MouseUp come for a box under the left button, MouseUp just before
    // its tab is removed.
    void ControlBoxEnter();
    void ControlBoxExit();
    void ControlBoxHover(float x, float y);
    void ControlBoxMouseDown(float x, float y);
    void ControlBoxMouseUp(float x, float y);
    // The wheel over the strip, towards the user (Up) or away (Down), before the tabs move; only while
    // the wheel scrolls and the active tab is enabled.
    void MouseScrollUp();
    void MouseScrollDown();
    // The control's own mouse and key notices, passed on to the holder. Button: 1 left, 2 right,
    // 4 middle; Shift: 1 Shift, 2 Ctrl, 4 Alt; X and Y pixels of the control. MouseDown comes before
    // a left press chooses its tab, KeyDown after the key did; the keys come while the strip has the
    // focus. Click follows a release over the control. MouseDown hands its holder the press itself:
    // the button, X and Y a handler leaves are the press the control then takes (a handler that sets
    // the button to 1 makes a right press choose its tab), so connect it directly.
    void Click();
    void DblClick();
    void MouseDown(int& button, int& shift, float& x, float& y);
    void MouseMove(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);
    void KeyDown(int keyCode, int shift);   // Windows key codes (WindowsKeyCode): Right 39, Page Down 34
    void KeyUp(int keyCode, int shift);
    void KeyPress(int keyAscii);
    // The window holding the control is being moved ("Form is moving...") or resized ("Form is
    // sizing..."), once per step, and "Finished Moving." or "Finished Sizing." when it has stood
    // still for kMoveEndMs (the platform gives no notice of a move's end).
    void Status(const QString& status);
    // Once, just before the control paints for the first time; what a handler sets is painted then.
    void AfterCompleteInit();

public:
    static constexpr int kMoveEndMs = 400;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillInput(tab::StripInput& in) const;
    void mouseNotice(void (ucXTab::*notice)(int, int, float, float), QMouseEvent* event, Qt::MouseButtons buttons);
    void relayout();
    void placePages();
    // The repaint every setter asks for: theme detection first, then the pages and the strip.
    void refreshLook();
    // After a property setter stored its value: the repaint, then the holder's notice.
    void propertySet(const char* name);
    void rebuildAccessKeys();
    void setHovered(int index);
    void setBox(int tab, int state);
    // Close boxes are drawn, and so answer the mouse, only in the themes with hover marks.
    bool boxesShown() const { return look_.useControlBox && look_.HasThemeMarks(); }
    // The first tab whose close box holds the point (right column and bottom row outside), or -1.
    int boxAt(const QPointF& at);
    // The hover and close-box notices of a mouse move to `at` (themes 1 and 4).
    void mouseEvents(const QPointF& at);
    // Follows the moves and sizes of the window holding the control.
    void watchWindow();

    tab::TabModel model_;
    tab::TabLook look_;
    bool stripBackSet_ = false;   // false: the strip takes the container's background
    // The surface's own colours as saved (OLE values): the painters draw from the look, so these
    // only go back into the saved state as they were read.
    std::uint32_t surfaceBack_ = 0x8000000F, surfaceFore_ = 0;
    void keepPaintedColors();
    std::shared_ptr<QFont> activeFont_, inactiveFont_;   // none: the container's font
    QStackedWidget* stack_ = nullptr;
    std::vector<QShortcut*> shortcuts_;
    int hovered_ = -1;
    struct Picture {
        QImage image;
        bool isBitmap = true;
    };
    std::vector<Picture> pictures_;
    int boxTab_ = -1;
    int boxState_ = 0;
    bool useWheel_ = true;
    bool mouseInside_ = false;
    bool inControlBox_ = false;
    bool initCompleted_ = false;
    bool ownDisabled_ = false;
    QPointer<QWidget> watched_;
    tab::MoveStatus moveStatus_;
    QTimer moveEnd_;
};

} // namespace qz
