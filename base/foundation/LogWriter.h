#pragma once
// The main program's log: one line per call, "<code>-<YYYY-MM-DD HH:MM:SS> <message>" CR LF in
// CP932, appended to QZ_Varnet.log in the data folder. A log above 1,000,000 bytes is moved aside
// to "QZ_Comm_ <YYYY-MM-DD>.log" (one copy a day, a later rotation replaces it) before the line is
// written. The old log is moved by rename, so its lines are never lost: when the move fails the
// line is appended to the old log and the move is tried again on the next call. Every writer of
// one log (several in one program, threads, other programs) takes a lock on the log file itself
// around the size test, the move and the line, so only one of them ever moves a log aside.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace qz {

struct LogFileFormat {
    std::string fileName = "QZ_Varnet.log";
    std::string rotatedPrefix = "QZ_Comm_ ";
    std::uintmax_t maxBytes = 1000000;
};

class LogWriter {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit LogWriter(std::filesystem::path folder, LogFileFormat format = {}, Clock clock = {});

    void setFolder(std::filesystem::path folder);
    std::filesystem::path folder() const;
    std::filesystem::path file() const;

    // Appends one line. Returns false when the line could not be written (nothing is shown: the
    // log is the place failures are reported to).
    bool LogWrite(std::string_view code, std::string_view message);

private:
    mutable std::mutex mutex_;
    std::filesystem::path folder_;
    LogFileFormat format_;
    Clock clock_;
};

// A log line's text with every control character but TAB written as "\x0A" (two hex digits): a
// patient ID or a value from outside that holds a line end or a NUL never starts a line of its own
// nor cuts the log for a reader. CR LF pairs that end the text stay (a program's own empty line
// after its line). Every program's log lines go through it once, as they are written.
std::string LogLineText(std::string_view text);

// Local time as "YYYY-MM-DD HH:MM:SS" (the log's stamp and the callers' message convention).
std::string LogTimeText(std::chrono::system_clock::time_point t);

} // namespace qz
