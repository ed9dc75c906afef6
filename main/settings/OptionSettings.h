#pragma once
// The general settings window's model: one value per box of the window (sections User, BarCode
// and Label), filled from the held settings, checked in the window's order and turned into the
// keys of one write of the settings file. The window only copies its boxes to and from here.
//
// Box values: a text box or printer caption holds its text; a check box "1" ticked / "0" not;
// a list or a row of option buttons the 0-based index of its choice, -1 while none is chosen.
// A list with no choice, like a row of options with none selected, keeps the stored value.
#include "base/foundation/NtIni.h"
#include "main/settings/SettingsSave.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qz { class Settings; }

namespace qz::settings {

// The boxes, named after the key each shows.
enum class Opt : int {
    HospName, HospCD, Open, Open2, NaviDisp, DispStatus, Close, DispPos, DispX, DispY,
    DispQZB, DispSend, DispDelete, DispPrint, ViewOrder, ViewFont, ViewDisp, ViewDispInit,
    TaniSend, LogSave, ReSend, NyouHantei, ID0, ID_Folder, KaisyaQZB, SendOther,
    PrintMode, TaniPrint, FlgPrint,
    Patient, PathPatient, FilePatient, Patient2, PathPatient2, FilePatient2,
    PatientOut, PathPatientOut, FilePatientOut, PatientOutSex, PatientOutBirth, Animal,
    BarStyle, BarStart, BarStop, BarCheck, BarName, BarShowData, BarOrderOut, BarOut, BarPrinter,
    BarStartX, BarStartY, BarLineWeight, BarDpi, BarAlign,
    LabelOut, LabelPrinter, LabelStartX, LabelStartY,
    Entry, Entry2, IDCLR, ReView, IDEntry, YMDAdd, DeleteDisp, KensaSYA_R, KensaKaisu, KensaGlu,
    QZBaseNew, KijyunInit, ApacheCheck,
    Count
};

enum class OptKind { Text, Check, List, Options };

struct OptField {
    Opt opt;
    const char* section;
    const char* key;
    OptKind kind;
};

// Every box in the window's order of tabs.
const std::vector<OptField>& OptionFields();
const OptField& FieldOf(Opt opt);

// The entries of a list box (its texts) and the values they store.
const ChoiceList& OptionChoices(Opt opt);

// Where the linked patient-record product keeps its data, for the two information lines of the
// first tab.
struct LinkedProductPlace {
    std::string netFlag;   // "off": a local drive; anything else: a network share
    std::string host, dir, drive;
};
// The two lines: "患者情報： …name.csv" and "QZ_Baseドライブ： <drive>".
std::array<std::string, 2> LinkedProductLines(const LinkedProductPlace& place);

class OptionSettings {
public:
    // Fills every box from the values `settings` holds.
    void Load(const qz::Settings& settings);

    const std::string& text(Opt opt) const { return text_[Index(opt)]; }
    void setText(Opt opt, std::string value) { text_[Index(opt)] = std::move(value); }
    bool checked(Opt opt) const { return text(opt) == "1"; }
    void setChecked(Opt opt, bool on) { setText(opt, on ? "1" : "0"); }
    // The chosen entry of a list / option button of a row, -1 for none.
    int choice(Opt opt) const { return choice_[Index(opt)]; }
    void setChoice(Opt opt, int index) { choice_[Index(opt)] = index; }

    // The checks of the update button, in order. Each names its message and the box to focus
    // (the key's name; "" for the printer captions).
    std::vector<FormCheck> Checks() const;
    // The folders in use that are not there (a folder a program makes or a drive mounted later may
    // be meant), in the window's order: the box and the question to ask about it.
    std::vector<CheckFailure> MissingFolders() const;
    // Every key the save writes, in the window's order. A CODE-128 or JAN kind unticks the check
    // digit box first; the start and stop characters are written only for NW-7.
    std::vector<NtIni::Entry> Entries();

private:
    static std::size_t Index(Opt opt) { return static_cast<std::size_t>(opt); }
    // The failure of a box's check, naming the section and key when the file lacked the key.
    std::optional<CheckFailure> refuse(const char* message, Opt opt) const;
    // The value the key of a list or option row stores now (the loaded one while none is chosen).
    std::string chosenValue(Opt opt) const;

    std::array<std::string, static_cast<std::size_t>(Opt::Count)> text_{};
    std::array<int, static_cast<std::size_t>(Opt::Count)> choice_{};
    // The stored values as loaded (kept by a list with no choice).
    std::array<std::string, static_cast<std::size_t>(Opt::Count)> stored_{};
    // The keys the loaded file did not have.
    std::array<bool, static_cast<std::size_t>(Opt::Count)> absent_{};
    // A list that shows its default entry for a stored value no entry stores: while that entry is
    // still chosen, the save keeps the stored value instead of writing the entry's.
    std::array<bool, static_cast<std::size_t>(Opt::Count)> shownByDefault_{};
};

} // namespace qz::settings
