#pragma once
// The instrument-slot window's model: the ten slots of sections MC1..MC10 as rows of text cells,
// one column per key, loaded from the settings, edited in memory, checked and written back in one
// write of the settings file. The window only shows and edits cells of this table.
#include "main/settings/SettingsSave.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz { class Settings; }

namespace qz::settings {

// Columns of a slot row. 0 is the in-use mark ("1" in use, "0" free); the others hold the key of
// section MC<n> their name gives. OutPtn has three columns, one per kind of output-format choice.
enum Col : int {
    InUse = 0, Mcd, FullName, Port, BaudRate, DataBits, Parity, StopBits, Handshake, TimeOut,
    Delimiter, DispLay, Connect, IDEntry, OutSend, InData, LaboOut, Log, Name, Print,
    PDevice, AddEntry, AddName, OutMode, HbA1c, Tani, Interval, Tusin, CrpName, Name2,
    Wav, WavFile, OrderKey, OrderPT, OrderPath, Path2, OutPtnPdfJpg, OutPtnCsvJpgPdf, OutPtnCsvTxt, OutIP,
    LocalIP, LocalPort, RemoteIP, RemotePort, TCPIP, TCPIP_Use, AddEntry2, AddName2, Kaisya, InPtn,
    LotPtn, DataCnt, ComWait, OrderXS, Protocol, OrderPathRosyu, RefrecsHz, RefrecsShigeki, OrderPT2, OrderPath2,
    OrderKey2, Comment, FT01Format, FileDelete, MeisaiOut, MostCSV, EyeFormat, OutIngaiPath,
    ColCount
};

// The key of section MC<n> a column holds ("OutPtn" for all three of its columns; "" for column 0).
std::string_view KeyOf(int col);

inline constexpr int kSlotCount = 10;

// Outcome of the entry check: 0 every slot in use passed; -1 a check failed; 2 a value could not
// be read at all. `message` is the one text to show when not 0.
struct CheckResult {
    int result = 0;
    std::string message;
    int slot = 0;      // the slot the failure is about (1..10), 0 none
    int column = -1;   // the column the failure is about, -1 none
};


class KikiSlotTable {
public:
    using Row = std::array<std::string, ColCount>;
    using FolderExists = std::function<bool(const std::filesystem::path&)>;

    // Folder tests of the check go through `folderExists` (a real directory test by default).
    explicit KikiSlotTable(FolderExists folderExists = {});

    // Fills slots 1..10 from the values `settings` holds; the current slot becomes the last
    // configured one (0 when none). The changed flag is emptied.
    void Load(const qz::Settings& settings);

    // Row n: 1..10 are the slots; row 0 takes edits while no slot is current and is never saved.
    const Row& row(int n) const { return rows_.at(n); }
    const std::string& cell(int n, int col) const { return rows_.at(n).at(col); }
    bool inUse(int n) const { return cell(n, InUse) == "1"; }

    int currentSlot() const { return current_; }
    void setCurrentSlot(int n);
    // An edit of the current slot's cell. A different value marks the table changed. Ignored while
    // the current slot is free (or none is current): the save would drop it.
    void edit(int col, std::string value);

    // "" after loading, "1" after an instrument was added, a slot freed, all cleared or a cell
    // edited, "0" after a save.
    const std::string& changed() const { return changed_; }

    // Puts instrument `code` into the first free slot with the line settings and defaults of its
    // master row (the fields of db::KensaInitRow) and makes that slot current. Returns the slot,
    // 0 when every slot is in use (nothing changes then).
    int addInstrument(std::string_view code, const std::array<std::string, 51>& master);
    // A pair of slots in use holding the same code (the lowest such pair), or {0, 0}.
    std::pair<int, int> duplicate() const;

    // Frees slot n (no question); returns the code it held. The current slot stays.
    std::string reset(int n);
    // Frees every slot.
    void clearAll();

    // Checks every slot in use in order, stops at the first fault; tidies folder paths, empty
    // intervals and the folders of order links switched off, as it goes.
    CheckResult InputItemCheck();
    // Slot n is in use and its capture program opens the serial port its Port names: not an
    // instrument that writes files, talks over the network or uses its TCP/IP socket, and a Port
    // other than "0" (no line).
    bool OpensSerialPort(int n) const;

    // Every key the save writes, in order: MC1..MC10 (a free slot as its placeholder), then
    // User/MCCnt = the number of slots in use.
    std::vector<std::array<std::string, 3>> SaveEntries() const;
    // The check (when a slot is in use), then `confirm` (when given; false cancels), then all keys
    // in one write of the settings file; after a good write `settings` holds the values as the
    // file holds them and the changed flag is "0". A failed check, a cancel or a failed write
    // changes neither file nor `settings` (`message` says why a check or write failed).
    SaveResult Save(qz::Settings& settings, std::string& message,
                    const std::function<bool()>& confirm = {});

private:
    std::array<Row, kSlotCount + 1> rows_{};
    int current_ = 0;
    std::string changed_;
    FolderExists folderExists_;
};

} // namespace qz::settings
