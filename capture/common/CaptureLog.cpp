#include "capture/common/CaptureLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "capture/common/ProcessNames.h"
#include "capture/common/SafeName.h"
#include "capture/common/StartTables.h"
#include "base/foundation/AppendOnce.h"
#include "base/foundation/LogWriter.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/SyncTogether.h"
#include "base/foundation/TextCodec.h"

namespace fs = std::filesystem;

namespace qz::capture {

namespace {

// Moves the contents of the open log (locked by the caller) to the dated copy and empties it. The
// copy is appended to, so a second rotation on one day keeps the first one's lines; the log is
// truncated rather than deleted so that another program holding it open writes into the new log.
void Rotate(const fs::path& copy, int fd, off_t size) {
    std::string content(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    while (got < content.size()) {
        const ssize_t n = ::pread(fd, content.data() + got, content.size() - got, static_cast<off_t>(got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    content.resize(got);
    const int out = ::open(copy.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (out < 0) return;  // keep the log as it is rather than lose it
    // A copy that the disk cuts short keeps none of it: the next rotation copies the lines whole.
    const bool ok = qz::AppendWhole(out, content, qz::FileSync::Durable);
    ::close(out);
    if (ok && ::ftruncate(fd, 0) != 0) {
        // the lines stay in the log; the next write tries again
    }
}

std::string PaneWithWideGap(std::string_view message) {
    // Start, end and wait messages carry three blanks after "--" in the pane.
    std::string m(message);
    const std::string tail = " -- ";
    if (m.size() >= tail.size() && m.compare(m.size() - tail.size(), tail.size(), tail) == 0)
        m += "  ";
    return m;
}

} // namespace

void AppendLogFile(const fs::path& path, const fs::path& rotated, std::string_view bytes, std::uintmax_t limit) {
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;  // a missing folder loses the line
    // Several programs may share a log: the lock keeps a rotation from cutting into another
    // program's line.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st{};
    if (::fstat(fd, &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > limit) Rotate(rotated, fd, st.st_size);
    // A line the disk cuts short is taken back whole, so that the next line never joins its
    // remains; the line is lost then, as every line is while the disk is full.
    qz::AppendWhole(fd, bytes, qz::FileSync::ReaderSafeOnly);
    ::close(fd);  // releases the lock
}

fs::path CaptureLogPath(const CaptureContext& ctx) {
    return fs::path(ctx.baseFolder) / (ctx.Process().logStem + SafeNamePart(ctx.Code4()) + ".log");
}

namespace {

// The dated copy a rotation of the capture log moves its lines to. Ostrel2's names the day after
// "_" ("Ostrel_ 0980_2026-12-17.log"), the others after a blank.
fs::path RotatedLogPath(const CaptureContext& ctx) {
    const CaptureProcess& p = ctx.Process();
    const char* daySep = p.logStem == "Ostrel" ? "_" : " ";
    return fs::path(ctx.baseFolder) /
           (p.rotatedLogStem + SafeNamePart(ctx.Code4()) + daySep + ctx.Now().DashedYmd() + ".log");
}

// Appends lines as the log file takes them (CP932, each ended by CR LF).
void WriteLogBytes(const CaptureContext& ctx, const std::string& bytes) {
    CaptureProcess& p = ctx.Process();
    std::lock_guard<std::mutex> lock(p.logMutex);
    AppendLogFile(CaptureLogPath(ctx), RotatedLogPath(ctx), bytes, p.logRotateBytes);
}

std::string BuildLogLine(const CaptureContext& ctx, std::string_view number, std::string_view message) {
    return "【検査： " + ctx.mcd + "-" + std::string(number) + "-" + ctx.Now().LogText() + "】" + std::string(message);
}

// The slot and hour the flood budget counts for: two slots, codes or data folders never share a count.
// Every result that goes over asks for it (a large input hands over thousands), so each thread keeps
// the last key it made: the slot's part is joined again only for another data folder, code or slot,
// the hour's only once the clock has left that hour. The clock is read at every call, as before.
// The key is the caller's to pass straight to the budget, before it asks for another.
const FloodBudget::Key& FloodKey(const CaptureContext& ctx) {
    struct Made {
        std::string baseFolder, mcd, slot;
        int year = 0, month = 0, day = 0, hour = -1;
        FloodBudget::Key key;
    };
    thread_local Made made;
    const LocalTime t = ctx.Now();
    if (made.baseFolder != ctx.baseFolder || made.mcd != ctx.mcd || made.slot != ctx.slot || made.key.slot.empty()) {
        made.baseFolder = ctx.baseFolder;
        made.mcd = ctx.mcd;
        made.slot = ctx.slot;
        made.key.slot = ctx.baseFolder + "/" + ctx.Code4() + "/" + ctx.slot;
    }
    if (made.hour != t.hour || made.day != t.day || made.month != t.month || made.year != t.year) {
        char hour[8];
        std::snprintf(hour, sizeof hour, "%02d", t.hour);
        made.key.hour = t.Ymd() + hour;
        made.year = t.year, made.month = t.month, made.day = t.day, made.hour = t.hour;
    }
    return made.key;
}

// The budget's answer, the lines it let go written first (the tail of the slot's hour before).
FloodBudget::Take Written(FloodBudget::Answer answer) {
    for (const FloodBudget::Write& held : answer.held)
        if (held) held();
    return answer.take;
}

// "hh:00", when the counts start anew.
std::string NextHourText(const CaptureContext& ctx) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:00", (ctx.Now().hour + 1) % 24);
    return text;
}

// A bound of the hour, said once when it is reached: the line is the program's (never held).
void SayBound(const CaptureContext& ctx, const std::string& what) {
    LogMessage(ctx, "受信エラー：" + what + " -- ", PaneSpacing::Normal, LineCause::Program);
}

// The flood budget's count of a raw copy of input that could not be used (or of more bytes in one).
bool TakeRaw(const CaptureContext& ctx, std::uintmax_t bytes, bool newCopy) {
    FloodBudget& b = ctx.Process().flood;
    const FloodBudget::Take t = Written(b.Raw(FloodKey(ctx), bytes, newCopy));
    if (t == FloodBudget::Take::NoFirst)
        SayBound(ctx, "受信データの控えがこの1時間の上限(" + std::to_string(b.bounds.rawCopies) + "件 " +
                          std::to_string(b.bounds.rawBytes) + "バイト)に達したため、" + NextHourText(ctx) +
                          "まで控えを保存しません");
    return t == FloodBudget::Take::Yes;
}

} // namespace

void AppendInputLine(const CaptureContext& ctx, const fs::path& path, const fs::path& rotated, std::string bytes) {
    FloodBudget& b = ctx.Process().flood;
    // A held line is written later, maybe by another reception's context: it takes what it needs.
    FloodBudget::Write write = [path, rotated, bytes = std::move(bytes), limit = ctx.Process().logRotateBytes] {
        AppendLogFile(path, rotated, bytes, limit);
    };
    switch (Written(b.Line(FloodKey(ctx), write))) {
    case FloodBudget::Take::Yes: write(); break;
    case FloodBudget::Take::NoFirst:
        SayBound(ctx, "ログがこの1時間の上限(" + std::to_string(b.bounds.lines) + "行)に達したため、" + NextHourText(ctx) +
                          "まで結果のない受信の行を記録しません");
        break;
    case FloodBudget::Take::No: break;
    }
}

std::string CaptureLogWrite(const CaptureContext& ctx, std::string_view number, std::string_view message,
                            LineCause cause) {
    std::string line = BuildLogLine(ctx, number, message);
    if (ctx.baseFolder.empty()) return line;
    std::string bytes = qz::ToCp932(qz::LogLineText(line)) + "\r\n";
    if (cause == LineCause::Input)
        AppendInputLine(ctx, CaptureLogPath(ctx), RotatedLogPath(ctx), std::move(bytes));
    else
        WriteLogBytes(ctx, bytes);
    return line;
}

void ResultWentOver(const CaptureContext& ctx) {
    if (ctx.baseFolder.empty()) return;
    for (const FloodBudget::Write& held : ctx.Process().flood.Delivered(FloodKey(ctx)))
        if (held) held();
}

bool TakeErrorFile(const CaptureContext& ctx) {
    FloodBudget& b = ctx.Process().flood;
    const FloodBudget::Take t = Written(b.ErrorFile(FloodKey(ctx)));
    if (t == FloodBudget::Take::NoFirst)
        SayBound(ctx, "エラーファイルがこの1時間の上限(" + std::to_string(b.bounds.errorFiles) + "件)に達したため、" +
                          NextHourText(ctx) + "までエラーファイルを出力しません");
    return t == FloodBudget::Take::Yes;
}

void LogPaneAndFile(const CaptureContext& ctx, std::string_view paneText, std::string_view fileText, LineCause cause) {
    if (ctx.Process().pane) ctx.Process().pane(std::string(paneText));
    CaptureLogWrite(ctx, "0", fileText, cause);
}

std::string LogMessage(const CaptureContext& ctx, std::string_view message, PaneSpacing spacing, LineCause cause) {
    const std::string tail = ctx.Tail();
    const std::string paneText = (spacing == PaneSpacing::Wide ? PaneWithWideGap(message) : std::string(message)) + tail;
    LogPaneAndFile(ctx, paneText, std::string(message) + tail, cause);
    return paneText;
}

namespace {

void LogRefusedLine(const CaptureContext& ctx, const SettingsTable& table, int line) {
    LogMessage(ctx, "設定ファイルの" + std::to_string(line) + "行目に読めない文字があるため読み込みません " +
                        table.File().string() + " -- ");
}

} // namespace

void LogRefusedLines(const CaptureContext& ctx, const SettingsTable& table,
                     std::set<std::pair<std::string, int>>& logged) {
    for (int line : table.RefusedLines())
        if (logged.insert({table.File().string(), line}).second) LogRefusedLine(ctx, table, line);
}

void LogRefusedLines(const CaptureContext& ctx, const SettingsTable& table) {
    LogRefusedLines(ctx, table, ctx.Tables().refusalsLogged);
}

namespace {

fs::path SlogFolder(const CaptureContext& ctx, bool whateverLog = false) {
    if ((!whateverLog && ctx.settings.log != "1") || ctx.baseFolder.empty()) return {};
    std::error_code ec;
    const fs::path slog = fs::path(ctx.baseFolder) / "Slog";
    fs::create_directory(slog, ec);
    const fs::path month = slog / ctx.Now().Ym();
    fs::create_directory(month, ec);
    if (!fs::is_directory(month, ec)) return {};
    return month;
}

// "<code 0000>-<slot 00>-<stamp>_<n>.<ext>": the code's name with this process's slot.
std::string SlogName(const CaptureContext& ctx, int code, std::string_view stamp, std::string_view n,
                     std::string_view extension) {
    char c4[16];
    std::snprintf(c4, sizeof c4, "%04d", code);
    return ProcessName(ctx, Kept::RawCopy,
                       std::string(c4) + "-" + SafeNamePart(stamp) + "_" + SafeNamePart(n) + "." +
                           SafeNamePart(extension));
}

// The copy's number as the caller gives it ("0001", "4", "001"): its value and its width. A part
// that is not a number has none, and a taken name of it takes "-<k>" after the part.
struct CopyNumber {
    bool numeric = false;
    long value = 0;
    std::size_t width = 0;
};

CopyNumber ParseCopyNumber(std::string_view n) {
    CopyNumber c;
    if (n.empty() || n.size() > 9 || !std::all_of(n.begin(), n.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return c;
    c.numeric = true;
    c.width = n.size();
    for (char ch : n) c.value = c.value * 10 + (ch - '0');
    return c;
}

// The one writer of every raw copy: `bytes` as one write into a file of its own under the copy's
// name, or, when a copy of this second already holds that name (another reception, another slot's
// process restarted under this one's name, a copy kept earlier), under the first free number after
// it (past the width with one digit more), taken by an exclusive create. A copy is never dropped
// for want of a name and never replaces another; it is on disk with its folder when this returns.
fs::path KeepCopy(const CaptureContext& ctx, const fs::path& folder, int code, std::string_view stamp,
                  std::string_view n, std::string_view extension, std::string_view bytes) {
    if (folder.empty()) return {};
    const CopyNumber number = ParseCopyNumber(n);
    const auto named = [&](long k) {
        if (!number.numeric) {
            const std::string part = k == 0 ? std::string(n) : std::string(n) + "-" + std::to_string(k + 1);
            return folder / SlogName(ctx, code, stamp, part, extension);
        }
        char digits[32];
        std::snprintf(digits, sizeof digits, "%0*ld", static_cast<int>(number.width), k);
        return folder / SlogName(ctx, code, stamp, digits, extension);
    };
    // The numbers this process found taken in this second are not tried again: the nth copy of a
    // busy second costs one create, not n.
    CaptureProcess::RawNames& taken = ctx.Process().rawNames;
    std::lock_guard<std::mutex> lock(taken.mutex);
    const std::string stem = (folder / SlogName(ctx, code, stamp, "", extension)).string() + "/" +
                             std::to_string(number.numeric ? number.width : 0) + (number.numeric ? "" : std::string(n));
    if (taken.stem != stem) {
        taken.stem = stem;
        taken.takenUpTo = 0;
    }
    const long first = number.numeric ? number.value : 0;
    const long from = first >= 1 ? std::max<long>(first, taken.takenUpTo + 1L) : first;
    for (long k = from; k < std::numeric_limits<int>::max(); ++k) {
        const fs::path target = named(k);
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return {};
        if (k >= 1 && k == taken.takenUpTo + 1L) taken.takenUpTo = static_cast<int>(k);
        if (fd < 0) continue;
        const bool written = qz::WriteWhole(fd, bytes);
        ::close(fd);
        if (!written) {
            ::unlink(target.c_str());
            return {};
        }
        return qz::SyncFileAndFolder(target, nullptr, &ctx.Process().synced) ? target : fs::path();
    }
    return {};
}

fs::path KeepFileCopy(const CaptureContext& ctx, const fs::path& source, int code, std::string_view stamp,
                      std::string_view n, std::string_view extension, bool whateverLog = false) {
    const fs::path folder = SlogFolder(ctx, whateverLog);
    if (folder.empty()) return {};
    std::string bytes;
    if (!qz::ReadFileBytes(source, bytes)) return {};
    return KeepCopy(ctx, folder, code, stamp, n, extension, bytes);
}

std::string FourDigits(int n) {
    char n4[16];
    std::snprintf(n4, sizeof n4, "%04d", n);
    return n4;
}

} // namespace

fs::path DataSaveFileTxt(const CaptureContext& ctx, std::string_view text, int code, std::string_view stamp,
                         int n) {
    // The raw-data text of one second: every text of the second is appended to one file, in place.
    const fs::path folder = SlogFolder(ctx);
    if (folder.empty()) return {};
    const fs::path target = folder / SlogName(ctx, code, stamp, FourDigits(n), "txt");
    return qz::AppendToFile(target, qz::ToCp932(text) + "\r\n") ? target : fs::path();
}

namespace {

// A kept copy is the only trace of input that could not be used: one that could not be made (a full
// disk) is said, never lost in silence.
fs::path SaidWhenNotKept(const CaptureContext& ctx, fs::path kept) {
    if (kept.empty()) LogMessage(ctx, "受信データの控えを保存できませんでした(Slog) -- ");
    return kept;
}

} // namespace

namespace {

// A copy of input that could not be used: one more for the hour's flood budget (past it none is
// made, said once), and said when it could not be made.
fs::path KeepUnusable(const CaptureContext& ctx, std::uintmax_t size, const std::function<fs::path()>& keep) {
    if (!TakeRaw(ctx, size, true)) return {};
    return SaidWhenNotKept(ctx, keep());
}

} // namespace

fs::path KeepRawText(const CaptureContext& ctx, std::string_view text, int code, std::string_view stamp, int n) {
    const std::string bytes = qz::ToCp932(text) + "\r\n";
    return KeepUnusable(ctx, bytes.size(), [&] {
        return KeepCopy(ctx, SlogFolder(ctx, true), code, stamp, FourDigits(n), "txt", bytes);
    });
}

fs::path KeepRawBytes(const CaptureContext& ctx, std::string_view bytes, int code, std::string_view stamp, int n) {
    return KeepUnusable(ctx, bytes.size() + 2, [&] {
        return KeepCopy(ctx, SlogFolder(ctx, true), code, stamp, FourDigits(n), "txt", std::string(bytes) + "\r\n");
    });
}

namespace {

// Lines said one by one within a minute; beyond them the minute's pieces are said in one line.
constexpr int kStrayLinesPerMinute = 5;

// The line for the pieces of the last minute that got none of their own; the minute after a flood
// says nothing one by one, so a flood gives one line a minute.
void SayUnsaid(const CaptureContext& ctx, CaptureProcess::Strays& st, std::int64_t now) {
    if (st.minuteStart < 0 || now - st.minuteStart < 60) return;
    if (st.unsaidPieces == 0) {
        st.minuteStart = -1;
        st.linesSaid = 0;
        return;
    }
    LogMessage(ctx, "受信エラー：電文外の受信データが続いています(" + std::to_string(st.unsaidPieces) + "件 " +
                        std::to_string(st.unsaidBytes) + "バイトのうち" + std::to_string(st.unsaidKept) +
                        "バイトを保存しました) -- ");
    st.unsaidPieces = 0;
    st.unsaidBytes = st.unsaidKept = 0;
    st.minuteStart = now;
    st.linesSaid = kStrayLinesPerMinute;
}

} // namespace

fs::path KeepUntaken(const CaptureContext& ctx, std::string_view bytes, std::string_view line,
                     std::string_view stamp) {
    return KeepUntaken(ctx, bytes, stamp, [&](const fs::path& copy) {
        if (!line.empty() && !copy.empty()) LogMessage(ctx, line);
    });
}

fs::path KeepUntaken(const CaptureContext& ctx, std::string_view bytes, std::string_view stamp,
                     const std::function<void(const fs::path& copy)>& say) {
    if (bytes.empty()) return {};
    CaptureProcess::Strays& st = ctx.Process().strays;
    std::lock_guard<std::mutex> lock(st.mutex);
    const std::int64_t now = ctx.Now().Seconds();
    SayUnsaid(ctx, st, now);
    // A copy is of one second and one name; another code, slot or data folder keeps its own count.
    const fs::path folder = SlogFolder(ctx, true);
    const std::string copyStamp = stamp.empty() ? ctx.Now().Stamp() : std::string(stamp);
    const int code = std::atoi(ctx.Code4().c_str());
    const std::string key = (folder / SlogName(ctx, code, copyStamp, "", "")).string();
    if (const std::string lines = (folder / SlogName(ctx, code, "", "", "")).string(); st.linesKey != lines) {
        st.linesKey = lines;
        st.minuteStart = -1;
        st.linesSaid = 0;
        st.second = -1;
    }
    if (st.second != now) {
        st.second = now;
        st.copies.clear();
        st.secondBytes = 0;
        st.copyFailed = false;
        st.boundSaid = false;
    }
    // Every piece of one second goes into one copy (one for each stamp a caller gives), up to the
    // second's bound.
    const std::uintmax_t room = st.secondBytes < kStrayCopyBytes ? kStrayCopyBytes - st.secondBytes : 0;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uintmax_t>(bytes.size(), room));
    fs::path kept;
    if (take > 0 && !st.copyFailed) {
        const std::string piece = std::string(bytes.substr(0, take)) + "\r\n";
        // Past the hour's flood budget nothing is kept, and no line says so but the budget's one.
        if (!TakeRaw(ctx, piece.size(), !st.copies.count(key))) return {};
        std::string& copy = st.copies[key];
        if (copy.empty()) {
            kept = KeepCopy(ctx, folder, code, copyStamp, "0001", "txt", piece);
            copy = kept.string();
        } else if (qz::AppendToFile(copy, piece)) {
            kept = copy;
        }
        st.copyFailed = kept.empty();
        if (kept.empty()) st.copies.erase(key);
        if (!kept.empty()) st.secondBytes += take;
    }
    const std::uintmax_t keptBytes = kept.empty() ? 0 : take;
    if (st.minuteStart < 0) {
        st.minuteStart = now;
        st.linesSaid = 0;
    }
    // Past the second's bound one line says so; what else comes in that second is counted.
    const bool overBound = keptBytes < bytes.size() && !(kept.empty() && take > 0);
    if (st.linesSaid >= kStrayLinesPerMinute || (overBound && st.boundSaid)) {
        ++st.unsaidPieces;
        st.unsaidBytes += bytes.size();
        st.unsaidKept += keptBytes;
        return kept;
    }
    ++st.linesSaid;
    if (kept.empty() && take > 0) LogMessage(ctx, "受信データの控えを保存できませんでした(Slog) -- ");
    // The lines say the bytes were kept (or that they could not be), and how much of them when the
    // bound cut them.
    if (say && (!kept.empty() || take > 0)) say(kept);
    st.boundSaid = st.boundSaid || overBound;
    if (overBound)
        LogMessage(ctx, "受信エラー：電文外の受信データは" + std::to_string(bytes.size()) + "バイトのうち" +
                            std::to_string(keptBytes) + "バイトを保存しました -- ");
    return kept;
}

void SayUntaken(const CaptureContext& ctx) {
    CaptureProcess::Strays& st = ctx.Process().strays;
    std::lock_guard<std::mutex> lock(st.mutex);
    SayUnsaid(ctx, st, ctx.Now().Seconds());
}

fs::path DataSaveFileDat(const CaptureContext& ctx, const fs::path& source, int code, std::string_view stamp,
                         std::string_view part) {
    return KeepFileCopy(ctx, source, code, stamp, part, "dat");
}

fs::path DataSaveFile(const CaptureContext& ctx, const fs::path& source, int code, std::string_view stamp,
                      std::string_view n, std::string_view extension) {
    return KeepFileCopy(ctx, source, code, stamp, n, extension);
}

fs::path KeepRawFile(const CaptureContext& ctx, const fs::path& source, int code, std::string_view stamp,
                     std::string_view n, std::string_view extension) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(source, ec);
    return KeepUnusable(ctx, ec ? 0 : size,
                        [&] { return KeepFileCopy(ctx, source, code, stamp, n, extension, true); });
}

std::string AbnormalEndText(const CaptureContext& ctx, std::string_view errText) {
    return "プログラム異常終了 -- 【 " + std::string(errText) + " 】" + ctx.Tail();
}

void ReportFailure(const CaptureContext& ctx, std::string_view errText) {
    // The program goes on: the line is a plain error line, never the abnormal end's text.
    const std::string text = "処理エラー -- 【 " + std::string(errText) + " 】" + ctx.Tail();
    LogPaneAndFile(ctx, text, text);
}

void ErrEnd(const CaptureContext& ctx, std::string_view errText) {
    CaptureProcess& p = ctx.Process();
    p.abnormalEnd = true;
    const std::string text = AbnormalEndText(ctx, errText);
    p.SetEndReason(text);
    LogPaneAndFile(ctx, text, text, LineCause::Program);
    p.ending = true;
    p.stopFlag = true;
    if (p.endProgram) p.endProgram();
    throw ProgramEnd(std::string(errText));
}

} // namespace qz::capture
