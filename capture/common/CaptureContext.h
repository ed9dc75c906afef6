#pragma once
// The state a capture program works with, passed explicitly instead of living in globals.
//
// Usage:
//   qz::capture::CaptureProcess process;              // one per program run (counter, clock, pane)
//   process.pane = [&](const std::string& line) { ... queue to the window ... };
//   qz::capture::CaptureContext ctx;                  // filled from the command tail and the INI
//   ctx.process = &process;
//   ctx.mcd = "0490"; ctx.slot = "1"; ctx.baseFolder = "/data/QZ_Varnet";
//   ctx.jyusinWKPath = ...; ctx.jyusinDataPath = ...; ctx.settings.name = "XN-350";
//   // each reception may take a copy of ctx; the copies share `process`.
//
// Plain C++ only: the window hooks in through `CaptureProcess::pane` and `CaptureProcess::endProgram`.
#include "base/foundation/Files.h"
#include "base/foundation/SyncTogether.h"
#include "capture/common/FloodBudget.h"
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace qz::capture {

struct StartTables;  // capture/common/StartTables.h
class ResendMemory;  // capture/common/ResendMemory.h

// A local date and time as the capture routines print it.
struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;

    // "YYYYMMDDHHMMSS"
    std::string Stamp() const;
    // "YYYY-MM-DD HH:MM:SS"
    std::string LogText() const;
    // "YYYYMMDD", "YYYYMM", "YYYY-MM-DD"
    std::string Ymd() const;
    std::string Ym() const;
    std::string DashedYmd() const;
    // Seconds since 1970-01-01 of the time read as it stands: one running count to compare and
    // subtract (a quiet time, a minute's flood), not a moment of the world's clock.
    std::int64_t Seconds() const;

    static LocalTime Now();  // the system's local time
};

// What lives for the whole capture program and is shared by every reception.
struct CaptureProcess {
    CaptureProcess();
    // Result-file and side-file names take the next value of this counter (first name: 1).
    std::atomic<std::int32_t> fileCounter{0};
    // Set by the stop button, the end handlers and the fatal exit; every wait checks it.
    std::atomic<bool> stopFlag{false};
    // Set once the program is ending (the end button, SIGTERM, the fatal exit): a link-folder import
    // stops where it is. The stop button only ends the port's work and a folder listing; an input
    // being imported when it is pressed is still imported whole.
    std::atomic<bool> ending{false};
    // When set, the program's end is logged as an abnormal end.
    std::atomic<bool> abnormalEnd{false};
    // The HI-302 parser family's loop counter: the raw copies of an HI-302 examination are stamped
    // with it ("0000" in a fresh process); its waveform writer leaves in it the number of samples
    // of the last MVV curve after bronchodilator.
    std::atomic<std::int32_t> hi302LoopCounter{0};

    // Time source of names, stamps and log lines; tests replace it.
    std::function<LocalTime()> now = [] { return LocalTime::Now(); };
    // Receives each log-pane line (newest on top is the window's business). May be called from the
    // receive worker thread: the window must queue it.
    std::function<void(const std::string&)> pane;
    // Called by a folder import at its named steps ("handed-over": an input's results are over and
    // it is about to be let go), for tests that change the link folder at that moment.
    std::function<void(const std::string& step, const std::filesystem::path& input)> importStepForTests;
    // How a folder import locks the inputs it claims (flock when empty); tests stand in a share
    // whose locks fail or do nothing.
    qz::FileLock fileLock = qz::FileLockForTests();
    // Asked by the fatal exit to end the program (close the port, unload the window, quit).
    std::function<void()> endProgram;

    // Serialises the capture-log writes of this process.
    std::mutex logMutex;

    // File names of the capture log. Ostrel2/Ostrel3/OstrelS share the writer with their own names.
    std::string logStem = "OstrelAPP";          // <stem><code 0000>.log
    std::string rotatedLogStem = "Ostrel_APP_";  // <stem><code 0000> <YYYY-MM-DD>.log
    std::uintmax_t logRotateBytes = 1000000;     // rotate when the log is larger than this
    // Tests hear of each flush that makes result files, raw copies and attachments durable.
    qz::SyncRecorder synced;
    // Kept raw copies of one name stem (code, slot and second): the numbers 1 to `takenUpTo` are
    // taken, so the next copy of that second looks for its free name after them.
    struct RawNames {
        std::mutex mutex;
        std::string stem;
        int takenUpTo = 0;
    } rawNames;
    // What the bounded keeper of stray bytes (CaptureLog.h, KeepUntaken) holds between calls: the
    // copy of the current second and what it took, and what the log has not said yet.
    struct Strays {
        std::mutex mutex;
        std::int64_t second = -1;       // the second the copies below are of
        std::map<std::string, std::string> copies;  // their name stems (folder, code, slot, stamp), made
        std::uintmax_t secondBytes = 0;  // what they took this second
        bool copyFailed = false;     // a copy could not be made: nothing more this second
        bool boundSaid = false;      // the line that the second's bound cut a piece was said
        std::string linesKey;        // the folder and code the lines below are counted for
        std::int64_t minuteStart = -1;  // the first line of the current minute was said then
        int linesSaid = 0;              // lines said within that minute
        long unsaidPieces = 0;          // pieces whose line the minute's bound left unsaid
        std::uintmax_t unsaidBytes = 0, unsaidKept = 0;
    } strays;

    // What input that gives no result may make the program keep in the slot's hour (FloodBudget.h):
    // raw copies, error files and log lines.
    FloodBudget flood;

    // Each slot's memory of the messages it kept that may be sent again (SlotMemory), one for the
    // whole run, by its file.
    struct ResendMemories {
        std::mutex mutex;
        std::map<std::string, std::shared_ptr<ResendMemory>> bySlot;
    } resendMemories;

    // The tables loaded at start by instrument code (empty until then); never null.
    std::shared_ptr<StartTables> tables;

    // Why the program ends abnormally, as its log line says it; the first reason set holds (what
    // follows it is a consequence). Shown before the end and handed to the program that started it.
    void SetEndReason(const std::string& text);
    std::string EndReason() const;

private:
    mutable std::mutex reasonMutex_;
    std::string endReason_;
};

// The slot's values from the settings INI (section "MC<slot>" unless noted), as the capture
// program's start reads them. Texts keep the INI's value after its empty rule has been applied.
struct SlotSettings {
    std::string name;        // Name: field 6 of every result record
    std::string crpName;     // CrpName ("" -> Name)
    std::string name2;       // Name2 ("" -> Name): window caption
    std::string port;        // Port: number n (/dev/ttyS<n-1>) or a device path
    int baudRate = 0;
    int dataBits = 0;
    std::string parity;
    float stopBits = 0;
    std::string handshake;
    int timeOut = 0;
    std::string delimiter;   // Delimiter (DelimiterCode)
    std::string idEntry;     // IDEntry
    std::string inData;      // InData: link folder of the file importers
    std::string laboOut;
    std::string log;         // Log: "1" saves raw data under Slog
    std::string tani;
    std::string interval;
    // FileQuiet: seconds a file of the link folder stays unchanged before it is read (a copy over a
    // slow share pauses); the reader's default when the INI has none, 0 where no INI was read.
    int quietSeconds = 0;
    std::string tusin = "1";
    std::string hbA1c = "0";
    std::string outPtn = "0";
    std::string outIP = "0";
    std::string inPtn = "0";
    std::string kaisya;
    std::string lotPtn = "0";
    std::string outPath;
    std::string outFile;
    std::string orderPT = "0";
    std::string comWait = "0";
    std::string dataCnt;         // 1460 only
    std::string protocol;        // 2050 only
    std::string refrecsHz;       // 0070 only
    std::string refrecsShigeki;  // 0070 only
    std::string comment = "1";
    std::string logMeisai = "0";
    std::string meisaiOut = "0";
    std::string mostCSV = "0";
    std::string eyeFormat = "0";
    std::string ft01Format = "0";  // FT01Format, 2620 only: "1" the tonometer prints its line format
};

struct CaptureContext {
    CaptureProcess* process = nullptr;  // shared by every copy; see Process()

    // Command tail.
    std::string mcd;              // instrument code, four digits as text
    std::string display = "0";    // DispLay: "1" shows the window
    std::string slot;             // "1".."10"
    std::string baseFolder;       // data folder: INI, logs, tables, block folders
    std::string patientId;        // PatientId
    std::string oneEar = "0";     // OneEar
    std::string entryKey;         // EntryKey: field 3 of every result record

    // Section "User".
    std::string dbPath;           // results database folder ("" -> baseFolder)
    std::string jyusinDataPath;   // hand-over folder
    std::string jyusinDataPath2;  // side files
    std::string jyusinWKPath;     // work folder
    std::string hospCD;

    SlotSettings settings;

    // The patient ID and entry key of the record being built; every log line names them.
    std::string curKanjyaId;
    std::string curEntryKey;

    // `mcd` with four digits when numeric ("490" -> "0490"), unchanged otherwise.
    std::string Code4() const;
    // Log-line tail: "<code 0000>-<CurKanjyaId>-<CurEntryKey>:<YYYY-MM-DD HH:MM:SS>".
    std::string Tail() const;
    LocalTime Now() const;
    // `*process`, or one program-wide instance when none was set.
    CaptureProcess& Process() const;
    // The process's start tables (capture/common/StartTables.h).
    StartTables& Tables() const;
};

} // namespace qz::capture
