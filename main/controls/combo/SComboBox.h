#pragma once
// The owner-drawn combo box. Items and selection are ComboList, the open list's navigation is
// ComboDrop, the closed face is PaintComboFace; this widget keeps the face state, takes Qt's
// events and shows the images. Items count from 1; ListIndex -1 means none.
//
// SelectionMade is raised only when the user picks an item of the open list, never when a host
// writes ListIndex or Text. Hover comes from enter/leave events, and the drop-down list is a
// Qt::Popup, so a press anywhere else closes it.
#include "main/controls/combo/ComboDrop.h"
#include "main/controls/combo/ComboList.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdint>

class QLineEdit;

namespace qz::combo {
struct ComboFaceInput;
}

namespace qz {

class ComboPopup;

class SComboBox : public QWidget {
    Q_OBJECT
public:
    explicit SComboBox(QWidget* parent = nullptr);
    ~SComboBox() override;

    // --- items ---
    void AddItem(const QString& text, const controls::ItemOptions& o = {});
    void Clear();
    bool RemoveItem(int index);
    bool ChangeItem(int index, const QString& text, const controls::ItemOptions& o = {});
    bool ItemEnabled(int index, bool enabled);
    void OrderList(int order = 1);
    int FindItemText(const QString& text, int compare = 0) const;
    QString List(int index);
    QString ItemText(int index) const;   // reads without selecting
    int ListCount() const { return list_.ListCount(); }
    int NewIndex() const { return list_.NewIndex(); }

    // --- selection and text ---
    int ListIndex() const { return list_.ListIndex(); }
    void setListIndex(int index);
    QString Text() const;
    void setText(const QString& text);

    // --- appearance ---
    int AppearanceCombo() const { return appearance_; }
    void setAppearanceCombo(int a);
    int XpAppearance() const { return xpAppearance_; }
    void setXpAppearance(int a);
    int Style() const { return style_; }   // 0 editable, 1 list only
    void setStyle(int style);
    // The list rows' text: 0 left (the default), 1 right, 2 centred.
    int Alignment() const { return alignment_; }
    void setAlignment(int alignment)
    {
        alignment_ = alignment;
        update();
    }
    bool AutoCompleteWord() const { return autoComplete_; }
    void setAutoCompleteWord(bool on) { autoComplete_ = on; }
    // OLE colours (system colours are translated when stored).
    void setBackColor(std::uint32_t ole);
    std::uint32_t BackColor() const { return back_; }
    void setNormalColorText(std::uint32_t ole);
    void setListColor(std::uint32_t ole);
    void setDisabledColor(std::uint32_t ole);
    std::uint32_t DisabledColor() const { return list_.DisabledColor(); }
    // Background of the window the box sits on (the rounded appearances show it in their corners).
    void setContainerColor(std::uint32_t ole);
    // The other colours of the face and the list. Those the closed face paints with repaint it
    // (which closes an open list); the list's colours and the borders of the hot and pressed faces
    // show at the next repaint.
    void setArrowColor(std::uint32_t ole) { SetFaceColor(arrow_, ole); }
    std::uint32_t ArrowColor() const { return arrow_; }
    void setGradientColor1(std::uint32_t ole) { SetFaceColor(gradient1_, ole); }
    std::uint32_t GradientColor1() const { return gradient1_; }
    void setGradientColor2(std::uint32_t ole) { SetFaceColor(gradient2_, ole); }
    std::uint32_t GradientColor2() const { return gradient2_; }
    void setNormalBorderColor(std::uint32_t ole) { SetFaceColor(normalBorder_, ole); }
    std::uint32_t NormalBorderColor() const { return normalBorder_; }
    void setHighLightBorderColor(std::uint32_t ole) { SetListColor(highlightBorder_, ole); }
    std::uint32_t HighLightBorderColor() const { return highlightBorder_; }
    void setSelectBorderColor(std::uint32_t ole) { SetListColor(selectBorder_, ole); }
    std::uint32_t SelectBorderColor() const { return selectBorder_; }
    void setHighLightColorText(std::uint32_t ole) { SetListColor(highlightText_, ole); }
    std::uint32_t HighLightColorText() const { return highlightText_; }
    void setSelectListColor(std::uint32_t ole) { SetListColor(selectListColor_, ole); }
    std::uint32_t SelectListColor() const { return selectListColor_; }
    void setSelectListBorderColor(std::uint32_t ole) { SetListColor(selectListBorder_, ole); }
    std::uint32_t SelectListBorderColor() const { return selectListBorder_; }

    // Appearance 10 draws these as its button, by state: normal, hot, list open, disabled. The
    // normal and disabled ones repaint at once (closing an open list), the others show at the
    // next repaint.
    void setNormalPictureUser(const QImage& picture) { SetFacePicture(normalPicture_, picture, true); }
    void setHighLightPictureUser(const QImage& picture) { SetFacePicture(hotPicture_, picture, false); }
    void setFocusPictureUser(const QImage& picture) { SetFacePicture(focusPicture_, picture, false); }
    void setDisabledPictureUser(const QImage& picture) { SetFacePicture(disabledPicture_, picture, true); }

    // The pointer over the box by its code (MouseCodes.h); with 99 the MouseIcon shows over the
    // arrow button, the default pointer elsewhere.
    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int code) { mousePointer_ = code; }
    void setMouseIcon(const QPixmap& icon) { mouseIcon_ = icon; }

    // --- list sizes and item data ---
    int MaxListLength() const { return list_.MaxListLength(); }
    void setMaxListLength(int v) { list_.SetMaxListLength(v); }
    int NumberItemsToShow() { return list_.NumberItemsToShow(); }
    void setNumberItemsToShow(int v) { list_.SetNumberItemsToShow(v); }
    // The tag kept with item `index`; empty outside the list.
    QString ItemTag(int index) const { return QString::fromStdString(list_.ItemTag(index)); }
    // "SComboBox 1.0.1X" and the current year.
    static QString GetControlVersion();

    // --- the open list ---
    bool IsDropped() const;
    void ShowList();
    void HideList();
    int FaceState() const { return faceState_; }
    const controls::ComboList& Model() const { return list_; }
    const controls::ComboDrop& Drop() const { return drop_; }
    QWidget* ListWindow() const;
    QLineEdit* EditBox() const { return edit_; }

    // The face as painted now (tests probe it).
    QImage FaceImage() const;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    // The user picked an item of the open list: its text and its number (from 1).
    void SelectionMade(const QString& SelectedItem, int SelectedItemIndex);
    // The drop-down list is about to open (for hosts that remember the text shown before a pick).
    void ListOpened();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    friend class ComboPopup;
    void Repaint(int state);
    void RestFace();   // normal, or hot while the mouse is over the box
    void Pick();
    void ListKey(int qtKey);
    void Typed(const QString& text);
    void PlaceEdit();
    void ShowText();
    QImage ListImage(QSize size) const;
    combo::ComboFaceInput Face() const;
    void SetFaceColor(std::uint32_t& field, std::uint32_t ole);
    void SetListColor(std::uint32_t& field, std::uint32_t ole);
    void SetFacePicture(QImage& field, const QImage& picture, bool redraw);

    controls::ComboList list_;
    controls::ComboDrop drop_;
    ComboPopup* popup_ = nullptr;
    QLineEdit* edit_ = nullptr;
    int appearance_ = 1, xpAppearance_ = 1, style_ = 0, alignment_ = 0;
    bool autoComplete_ = false;
    bool hover_ = false;
    bool lastKeyErased_ = false;
    bool settingText_ = false;
    int faceState_ = 1;
    std::uint32_t back_ = 0x00FFFFFF, normalText_ = 0x00C56A31, container_ = 0x00D8E9EC;
    std::uint32_t listColor_ = 0x00FFFFFF, selectListColor_ = 0x00C56A31, selectListBorder_ = 0x006B2408;
    std::uint32_t highlightText_ = 0x00FFFFFF, selectBorder_ = 0x00C56A31, listBorder_ = 0x00C56A31;
    std::uint32_t arrow_ = 0x00C56A31, gradient1_ = 0x00FF90FF, gradient2_ = 0x00C0E0FF;
    std::uint32_t normalBorder_ = 0x00DEEDEF, highlightBorder_ = 0x00C56A31;
    QImage normalPicture_, hotPicture_, focusPicture_, disabledPicture_;
    int mousePointer_ = 0;
    QPixmap mouseIcon_;
};

// Shows entry `found` (from 1) of the first `own` entries of `box`, which are its choices; with
// `found` below 1, `text`, a stored value that none of them shows, on an entry of its own after
// them. An entry of that kind shown before goes. A box without the entry asked for shows none.
void ShowChoiceOrOwn(SComboBox& box, int own, int found, const QString& text);

} // namespace qz
