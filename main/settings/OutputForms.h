#pragma once
// The output-target settings windows as rows of one table: each row names the sections and keys its
// window edits, the boxes with their places, the checks of its save with their messages and the
// order of its writes. OutputFormModel runs a row without the screen (load from the held settings,
// the checks, the keys to write); OutputForm (OutputForm.h) shows it on the settings-form frame.
// A new output target is one more row of OutputForms().
#include "base/foundation/NtIni.h"
#include "main/settings/SettingsSave.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qz { class Settings; }

namespace qz::settings {

enum class FieldKind {
    Folder,   // a folder box with its "参照" button
    Text,     // a text box
    Switch,   // a tick box storing "1" or "0" (a target's `Output`: on or off)
};

// One box of a window. Places are in twips inside the box's group.
struct OutputField {
    std::string name;            // the box's name; checks name it
    std::string section, key;    // what it edits
    FieldKind kind = FieldKind::Text;
    std::string label;           // caption left of the box (the tick box's own text for a switch)
    int group = 0;               // index into OutputFormRow::groups
    int top = 0;                 // the box's top
    int width = 1095;            // the box's width
    int maxLength = 0;           // typing limit, 0 none
    std::string emptyShows;      // shown for an empty held value
    std::string hint;            // text beside (short box) or under (long box) the box
    int hintWidth = 3375;        // width of a hint beside a short box
    std::string folderTitle;     // the folder picker's title (Folder)
    bool enabled = true;
    bool written = true;         // false: shown only
    bool heldAsTyped = false;    // the held setting takes the text as typed (the file holds it trimmed)
};

enum class CheckKind {
    Required,       // empty (as typed: blanks only pass and are written empty) → message
    MaxLength,      // more than `length` characters → message
    Length,         // other than `length` characters → message
    OneOf,          // not one of `values` → message
    FillEmpty,      // empty → set to values[0], no message
    FolderExists,   // not empty as typed, and no existing folder of that text → message
};

struct OutputCheck {
    CheckKind kind = CheckKind::Required;
    std::string field;
    std::string message;
    std::vector<std::string> values;
    std::size_t length = 0;
    std::string whenField, whenValue;   // runs only while that box holds that text
};

struct OutputGroup {
    std::string caption;
    int left = 360, top = 2520, width = 7455, height = 1815;   // in the container
};

struct OutputFormRow {
    std::string name;                 // "FormOutFujitsu"
    std::string menuText;             // the item of the output-settings menu
    std::string caption = "出力設定";
    int width = 8385, height = 6150;  // outer size, twips
    int containerHeight = 5175;
    int updateLeft = 6480, updateTop = 4560;   // the update button in the container
    std::string msgTitle;             // "": the program's title
    std::vector<OutputGroup> groups;
    std::vector<OutputField> fields;  // written in this order
    std::vector<OutputCheck> checks;  // in order
    // An extra button: caption, the opener it runs (a key of the form's openers), group, place and
    // back colour (OLE).
    struct Button {
        std::string caption, opener;
        int group = 0, left = 0, top = 0, width = 0;
        std::uint32_t backColor = 0x00C0DFFF;
    };
    std::vector<Button> buttons;
    // A grey separating line in a group, from (left, top) to (right, top).
    struct Line {
        int group = 0, left = 0, top = 0, right = 0;
    };
    std::vector<Line> lines;
};

// Every output-target window, in the order of the output-settings menu.
const std::vector<OutputFormRow>& OutputForms();
// The row named `name`, null when none.
const OutputFormRow* FindOutputForm(std::string_view name);

class OutputFormModel {
public:
    using FolderExists = std::function<bool(const std::filesystem::path&)>;
    // Folder tests go through `folderExists` (a real directory test by default).
    explicit OutputFormModel(const OutputFormRow& row, FolderExists folderExists = {});

    const OutputFormRow& row() const { return row_; }
    // Every box from the held settings (a switch "1" when the held value is "1", else "0").
    void Load(const qz::Settings& settings);
    const std::string& value(const std::string& field) const;
    void set(const std::string& field, std::string value);

    // The save's checks in order, on the boxes' values (FillEmpty changes a value as it runs).
    std::vector<FormCheck> Checks();
    // Every key the save writes, in order.
    std::vector<NtIni::Entry> Entries() const;
    // After a write: the held settings of the boxes held as typed take the boxes' texts.
    void HoldAsTyped(qz::Settings& settings) const;
    // Checks, `confirm`, then the write (SaveSequence) and HoldAsTyped.
    SaveOutcome Save(qz::Settings& settings, const std::function<bool()>& confirm);

private:
    std::optional<CheckFailure> Run(const OutputCheck& check);

    const OutputFormRow& row_;
    FolderExists folderExists_;
    std::map<std::string, std::string> values_;
};

} // namespace qz::settings
