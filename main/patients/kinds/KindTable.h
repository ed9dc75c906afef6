#pragma once
// The kinds of patient file that other systems of the site drop for the main program, one row
// each: which files the folder road takes, how the file's text is decoded, and the reader that
// turns the text into patient upserts. Everything else (finding the files, waiting until they are
// steady, one transaction per file, removing or setting a file aside) is PatientImport's.
//
// Adding a kind: write `void ReadXxx(const KindFile&, KindContext&)` in a file of its own in this
// folder, declare it in the block below and give it a row in KindTable.cpp.
#include <array>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qz::sql { class Database; }

namespace qz::patients {

// One file, as its kind's reader sees it.
struct KindFile {
    std::string_view text;   // the decoded text (UTF-8), every byte checked
    bool singleFile = false; // read by the single-file road (the set names the file)
};

// What a reader stores with: the results database, inside the file's transaction.
struct KindContext {
    qz::sql::Database& db;
    bool animal = false;                          // User/Animal "1": the veterinary upsert of kind 2
    std::chrono::system_clock::time_point now{};  // the tick's time (two-digit years)
    // The lines of the file that gave no patient (too short to be a record, an empty patient ID),
    // each with its CR LF: kept as a copy of their own beside the set-aside files once the file's
    // patients are stored, with a log line, so that nothing the file held goes without a trace.
    std::string refused;
};

// A file that cannot be read as its kind's layout: the file is set aside, the reason logged.
class KindFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stores the patients of one file. Database failures (qz::sql::SqliteError) pass through: the
// file's transaction is then rolled back.
using KindReader = void (*)(const KindFile& file, KindContext& ctx);

enum class TextForm {
    Cp932, // Shift_JIS (CP932) text; a byte sequence it does not define refuses the file
    Utf16, // UTF-16 little-endian, with or without a byte-order mark
    Xml,   // an XML document in the encoding its byte-order mark or declaration names, UTF-8 when
           // neither names one; handed over as UTF-8 with the declaration kept
};

struct KindRow {
    std::string_view kind;                  // "2".."15"
    std::array<std::string_view, 2> passes; // extensions of the folder road, lower case, in pass
                                            // order ("" ends the list, "*" takes every file)
    bool folderOnly = false;                // the set's file name is not used: always the folder road
    TextForm form = TextForm::Cp932;
    KindReader read = nullptr;
};

// The row of a kind ("2".."15"); nullptr for any other text.
const KindRow* FindKind(std::string_view kind);

// ---- the readers, one file each ---------------------------------------------------------------
void ReadKanjaTxt(const KindFile& file, KindContext& ctx); // kind 2
void ReadFujitsu(const KindFile& file, KindContext& ctx);  // kind 3
void ReadOrca(const KindFile& file, KindContext& ctx);     // kind 4
void ReadToshiba(const KindFile& file, KindContext& ctx);  // kind 5
void ReadMedicom(const KindFile& file, KindContext& ctx);  // kind 6
void ReadBml(const KindFile& file, KindContext& ctx);      // kind 7
void ReadMedicom2(const KindFile& file, KindContext& ctx); // kind 8
void ReadDynamics(const KindFile& file, KindContext& ctx);  // kind 9
void ReadLabotec(const KindFile& file, KindContext& ctx);   // kind 10
void ReadSecom(const KindFile& file, KindContext& ctx);     // kind 11
void ReadAiClinic(const KindFile& file, KindContext& ctx);  // kinds 12 and 13
void ReadClius(const KindFile& file, KindContext& ctx);     // kind 14
void ReadHitachi(const KindFile& file, KindContext& ctx);   // kind 15
// ---- end of the readers -----------------------------------------------------------------------

} // namespace qz::patients
