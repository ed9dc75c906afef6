#pragma once
// The settings-table files that the master-file editor edits, as data: one MasterFile per file
// (QZ_KIJYUN.DAT, QZ_HENKAN.DAT, QZ_ENTRY.DAT, QZ_KENSAKOMOKU*.DAT, QZ_GLU.DAT,
// QZ_ORDER_TOSHIBA.DAT, QZ_KENSAKOMOKU2380.DAT). A MasterFile names the loader rule of the file
// (main/foundation/SettingsTables.h: the one reader), its header line and line layout, the row
// limit, the edit fields, the list columns, the input check and the window's texts. The editor
// (MasterEditor) and its window (MasterFileForm) hold no file-specific code.
#include "base/foundation/SettingsTables.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::masters {

inline constexpr const char* kProgramName = "QZ_Varnet";

enum class FieldKind {
    Text,      // a text box
    Choice,    // a fixed list of (text, code); the table holds the code
    ReadOnly,  // a text box that only shows the loaded row's value
};

struct ChoiceItem {
    std::string_view text, code;
};

struct Field {
    std::string_view name;   // control name, also the label's key in tests
    std::string_view label;  // text beside it on the window
    int column = 0;          // table column it edits
    int maxLength = 0;       // characters that can be typed, 0: no limit
    FieldKind kind = FieldKind::Text;
    std::vector<ChoiceItem> choices;   // Choice: in list order; the first is chosen after a clear
    std::string_view noChoiceCode;     // Choice: code stored when no entry is chosen
    bool spacesAsUnderscore = false;   // the table holds "_" where the box shows a blank
    bool breakBefore = false;          // starts a new line of fields on the window
    bool selectOnEnter = true;         // Enter from the field before selects this one's text
    std::string_view subLabel;         // a second line under the label
    std::string_view hint;             // a text right of the box
    std::string_view note;             // a red bold line under the box's line
};

// The field's name in messages: its label, with the second line when it has one.
std::string FieldLabel(const Field& f);

// The first failed check: its message and the field (index into MasterFile::fields) that gets
// the focus with its text selected; -1 leaves the focus where it is.
struct CheckFailure {
    std::string message;
    int field = -1;
};

// What a check may ask of the rest of the program.
struct CheckEnv {
    // True when the instrument master has a named row of this code (as typed).
    std::function<bool(std::string_view code)> instrumentKnown;
};

// Values of the fields as on the window: texts as typed, a choice's code ("" none chosen is
// passed as the field's noChoiceCode).
using Values = std::vector<std::string>;
using CheckFn = std::function<std::optional<CheckFailure>(const Values&, const CheckEnv&)>;

struct ListColumn {
    std::string_view header;
    int widthTwips = 0;
    std::function<std::string(const SettingsTable&, int row)> cell;
};

struct MasterFile {
    std::string caption;         // window caption
    std::string_view container;  // caption of the panel that holds the controls
    int widthTwips = 0, heightTwips = 0;
    TableRule rule;              // the loader's rule: file name, stored columns, row limit
    std::string_view header;     // the comment line written first
    std::string_view list;       // the name of the window's list
    // Writes the file with its built-in rows into the data folder when it is missing, as the start-up
    // or the instrument's capture program would: the editor runs it before it reads the file, so
    // that a first save keeps the built-in rows.
    std::function<void(const std::filesystem::path& folder)> writeMissing;
    // Run after the editor saved the file: the item tables of 2360, 2990 and 3000 are written with
    // their built-in rows when missing, as the start-up does; an existing file is left alone.
    std::function<void(const std::filesystem::path& folder)> afterSave;
    bool trailingComma = false;  // each data line ends with "," after its last field
    int rowLimit = 1000;         // live rows the editor keeps
    bool fourDigitNumbers = true;  // "No." as "0001" (else plain decimal)
    int numberWidthTwips = 1000;
    std::vector<Field> fields;     // in the order of the window
    std::vector<int> enterChain;   // field indices: Enter moves from each to the next
    bool lastEnterToUpdate = true; // Enter in the chain's last field focuses the update button
    bool enterOnUpdate = false;    // Enter on the focused update button runs the update
    int updateLine = -1;           // line of fields (from 0) the update button ends; -1: the last
    // Message boxes carry the program's name "QZ_Varnet" (else the program-wide message title,
    // "J-DOME" in the registry installation).
    bool programTitle = false;
    std::vector<ListColumn> columns;  // after "No."
    CheckFn check;
    std::string_view updatedText, deletedText;
    // The table of the main window's SettingsTables this file is loaded into (null: none, the
    // editor reads the file itself when it opens).
    SettingsTable SettingsTables::*programTable = nullptr;
    // The setting ([section] key "1") under which the start-up loads the program's table; when
    // it is off the table was never loaded and the editor reads the file instead.
    std::string_view loadedBySection, loadedByKey;
    // Rows the save keeps (null: every live row).
    std::function<bool(const SettingsTable&, int row)> keepOnSave;
    // Rows the list shows besides the deletion mark (null: every row).
    std::function<bool(const SettingsTable&, int row)> listed;
    // Cells an update sets besides the fields (column, value).
    std::vector<std::pair<int, std::string>> fixedCells;
    // The update button's face is light orange and the delete button's light green (else both
    // plain silver).
    bool colouredButtons = false;
    // Fields (the first n) in which a typed key empties the message line.
    int clearMessageFields = 1;
    // What the window holds besides the frame: the instrument list with the initial-data read
    // (reference ranges), or the read-only list of glucose categories.
    enum class Extra { None, InitialData, CategoryList } extra = Extra::None;
};

// The files. KomokuFile is null for a code that has no item-code table.
const MasterFile& KijyunFile();
const MasterFile& HenkanFile();
const MasterFile& EntryFile();
const MasterFile* KomokuFile(std::string_view kikiCd);
const MasterFile& GluFile();
const MasterFile& OrderToshibaFile();
const MasterFile& Komoku2380File();

// A text that reads as a decimal number, full-width digits, sign and point read as their
// half-width forms (so that such input reaches the half-width check and its message).
bool NumberLike(std::string_view text);
// The choices field of the manual-entry items: every blank (half- or full-width) becomes "_".
std::string JoinChoices(std::string_view typed);

} // namespace qz::masters
