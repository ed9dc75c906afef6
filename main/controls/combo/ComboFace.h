#pragma once
// The closed face of the owner-drawn combo box: a pure function of (size, properties, state).
//
// Use: the widget keeps its properties and its face state, fills a ComboFaceInput and shows the
// image of PaintComboFace; it places its edit box by LayoutComboFace, keeps its size at least
// ComboMinimumSize and outlines its drop-down list in ComboListBorder. Nothing here touches a window.
//
// Colours are OLE colour values 0x00BBGGRR that are already RGB (the property setters translate
// system colours when they store them). `disabled` is the DisabledColor as its getter returns it
// (the stored colour tinted by 94).
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

#include <cstdint>

namespace qz::combo {

// The face states the control paints: the list open is "pressed".
enum FaceState : int { kDisabled = -1, kNormal = 1, kHot = 2, kPressed = 3 };

struct ComboColors {
    std::uint32_t arrow = 0x00C56A31;
    std::uint32_t back = 0x00FFFFFF;
    std::uint32_t disabled = 0x00AEAEAE;
    std::uint32_t gradient1 = 0x00FF90FF;
    std::uint32_t gradient2 = 0x00C0E0FF;
    std::uint32_t normalBorder = 0x00DEEDEF;
    std::uint32_t highlightBorder = 0x00C56A31;
    std::uint32_t selectBorder = 0x00C56A31;
    std::uint32_t normalText = 0x00C56A31;
    // The background of the window or container the control sits on (appearances 7, 10, 18).
    std::uint32_t container = 0x00D8E9EC;
};

struct ComboFaceInput {
    int w = 0, h = 0;        // pixels
    int appearance = 1;      // AppearanceCombo: 1..20; any other value paints the plain background
    int state = kNormal;     // FaceState
    int xpAppearance = 1;    // colour scheme of appearance 3 (1..7)
    bool listOnly = false;   // Style 1: no edit box, the face paints the text
    bool enabled = true;     // the Enabled property (the text colours follow it, not the state)
    ComboColors colors;
    // What the face shows: the selected item's text and picture, or the Text property when nothing
    // is selected (then `hasSelection` is false and the picture is ignored).
    QString text;
    bool hasSelection = false;
    QImage picture;
    QFont font;
    QFont editFont;   // the text box's: the box is one line of it high
    // Appearance 10 paints the button as one of these, by state.
    QImage normalPicture, hotPicture, focusPicture, disabledPicture;
};

// Where the widget's parts go on a face of the input's size.
struct ComboFaceLayout {
    QRect button;       // the arrow button: (W - 18, 2) to (W - 2, H - 2), right/bottom exclusive
    int textLeft = 8;   // x of the face text and of the edit box
    QRect editBox;      // the edit box (shown unless list-only)
    std::uint32_t editBack = 0, editText = 0;
};

// The smallest size of the control in pixels: 38 x 20, 38 x 21 for appearance 12.
QSize ComboMinimumSize(int appearance);

ComboFaceLayout LayoutComboFace(const ComboFaceInput& in);

// The w x h face, ARGB32; pixels outside the window region (appearance 7 cuts its corners) are
// transparent.
QImage PaintComboFace(const ComboFaceInput& in);

// The window region of the face: the eight-point polygon for appearance 7, else the whole rectangle.
QRegion ComboFaceRegion(const ComboFaceInput& in);

// The outline colour of the drop-down list after the face was painted in `in.state`: the appearances
// that set it in that state give their colour, the others keep `previous`.
std::uint32_t ComboListBorder(const ComboFaceInput& in, std::uint32_t previous);
// The control's BackColor after a redraw: the soft face (appearance 9) makes its own colour the
// control's back colour for good; every other face leaves it.
std::uint32_t ComboBackAfterRedraw(const ComboFaceInput& in);

} // namespace qz::combo
