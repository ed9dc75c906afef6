#pragma once
// The capture log, the log pane, raw-data saves and the fatal exit.
//
// Usage:
//   LogMessage(ctx, "出力完了(Write) -- ");        // pane + OstrelAPP<code>.log, tail appended
//   LogMessage(ctx, "プログラム開始 -- ", PaneSpacing::Wide);
//   std::string line = CaptureLogWrite(ctx, "0", "text");   // file only; returns the whole line
//   DataSaveFileTxt(ctx, receivedText, 490, ctx.Now().Stamp(), 1);   // only when slot Log == "1"
//   ReportFailure(ctx, "index out of range");     // "処理エラー" line: log and go on
//   ErrEnd(ctx, "QZ_SEQ.DAT unusable");           // faults that must end the program: never returns
#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <stdexcept>
#include <string>
#include <string_view>

#include "capture/common/CaptureContext.h"
#include "capture/common/SettingsTable.h"

namespace qz::capture {

// Thrown by ErrEnd after it has logged and asked the program to end, so that nothing after the
// fatal point runs. The receive worker catches it at its top and leaves its loop.
class ProgramEnd : public std::runtime_error {
public:
    explicit ProgramEnd(const std::string& what) : std::runtime_error(what) {}
};

// Appends `bytes` to a log file (created 0600) under an advisory lock; when the file is larger than
// `limit` its lines first move to the end of `rotated` and the log starts anew. Failures lose the
// bytes silently, as a log must never stop its writer.
void AppendLogFile(const std::filesystem::path& path, const std::filesystem::path& rotated,
                   std::string_view bytes, std::uintmax_t limit);

// Path of the capture log of the context's instrument code.
std::filesystem::path CaptureLogPath(const CaptureContext& ctx);

// Whether a log line is one that input can make the program write again and again (the lines of a
// reception, of stray bytes, of a refusal), which the hour's flood budget bounds, or one of the
// program itself (its start, its end, a wait), which is always written.
enum class LineCause { Input, Program };

// Appends "【検査： <Mcd>-<number>-<YYYY-MM-DD HH:MM:SS>】<message>" (CP932, CR LF) to the capture
// log, rotating it first when it is larger than the limit. Returns the line as built (even when it
// could not be written: a log line that cannot be written is lost without an error). A line caused
// by input goes through the slot's flood budget (FloodBudget.h): past the hour's bound of lines it
// is held back and written only when a result goes over after it, and the bound is said once.
std::string CaptureLogWrite(const CaptureContext& ctx, std::string_view number, std::string_view message,
                            LineCause cause = LineCause::Input);

// Appends a line caused by input (its bytes as the file takes them) to a log of the program (the
// capture log, an end point's communication log) through the slot's flood budget, as
// CaptureLogWrite does; `rotated` is where the log's lines move when it is above the size limit.
void AppendInputLine(const CaptureContext& ctx, const std::filesystem::path& path,
                     const std::filesystem::path& rotated, std::string bytes);

// A result file went over (MoveToHandOver): the lines the flood budget held back for it are written.
void ResultWentOver(const CaptureContext& ctx);
// The flood budget's count of one more error file this hour: false when the hour's bound is spent
// (the file is not made; the bound is said once).
bool TakeErrorFile(const CaptureContext& ctx);

// One log line (LogMessage) for each line of the table's file that did not decode, the first time
// it is met while the program runs (a table an importer loads at every tick logs it once):
// "設定ファイルの<n>行目に読めない文字があるため読み込みません <file> -- ". `logged` is the
// program's list of lines told (file, line number), ctx.Tables().refusalsLogged unless given.
void LogRefusedLines(const CaptureContext& ctx, const SettingsTable& table);
void LogRefusedLines(const CaptureContext& ctx, const SettingsTable& table,
                     std::set<std::pair<std::string, int>>& logged);

enum class PaneSpacing {
    Normal,  // pane and file show the same text
    Wide     // start/end/abnormal/unsupported/wait messages: "--" + three blanks in the pane
};

// The program-wide log form: message (ending in " -- ") + Tail(); to the pane, then to the file
// with number "0". Returns the text as shown in the pane. The line is taken as caused by input
// unless `cause` says it is the program's own (its end).
std::string LogMessage(const CaptureContext& ctx, std::string_view message,
                       PaneSpacing spacing = PaneSpacing::Normal, LineCause cause = LineCause::Input);

// For the few lines whose pane text and file text differ: `paneText` to the pane, `fileText` to
// the capture log with number "0", both as given (no tail added).
void LogPaneAndFile(const CaptureContext& ctx, std::string_view paneText, std::string_view fileText,
                    LineCause cause = LineCause::Input);

// Raw-data saves under <BaseFolder>/Slog/<YYYYMM>/ when the slot's Log setting is "1".
// Names: <code 0000>-<slot 00>-<stamp>_<n 0000>.txt, <code 0000>-<slot 00>-<stamp>_<part>.dat and
// <code 0000>-<slot 00>-<stamp>_<part>.<ext> (ProcessName: a process without a slot names none).
// The text save appends the text as one line (CR LF) to the file of that name, made when missing:
// every text one code saves within one second goes into one file. The file saves are copies, made
// as every raw copy is (KeepRawBytes): a name already taken in that second moves the number on to
// the first free one, so no copy replaces another. Return the path written, or empty when nothing
// was saved (Log off, or a step failed; failures are silent as for the log).
std::filesystem::path DataSaveFileTxt(const CaptureContext& ctx, std::string_view text, int code,
                                      std::string_view stamp, int n);
std::filesystem::path DataSaveFileDat(const CaptureContext& ctx, const std::filesystem::path& source,
                                      int code, std::string_view stamp, std::string_view part);
std::filesystem::path DataSaveFile(const CaptureContext& ctx, const std::filesystem::path& source,
                                   int code, std::string_view stamp, std::string_view n,
                                   std::string_view extension);

// The same place and name as DataSaveFileTxt, kept whatever the slot's Log says: for receptions
// that could not be used, so that nothing received is lost. KeepRawText takes UTF-8 text (saved as
// CP932); KeepRawBytes the bytes as they came from the port. Both end the file with CR LF. Every
// raw copy (these, KeepRawFile, DataSaveFile and DataSaveFileDat) goes through one writer: it
// never replaces a file kept earlier under the same name, the number moves on instead to the first
// free one (past its width with one digit more), taken by an exclusive create and one write, and
// the copy is on disk with its folder when they return. A copy that cannot be made (a full disk)
// returns an empty path and is logged ("受信データの控えを保存できませんでした(Slog) -- "), so
// that its loss is never silent; KeepRawFile does the same.
std::filesystem::path KeepRawText(const CaptureContext& ctx, std::string_view text, int code,
                                  std::string_view stamp, int n);
std::filesystem::path KeepRawBytes(const CaptureContext& ctx, std::string_view bytes, int code,
                                   std::string_view stamp, int n);
// Bytes a receiver, loop or link read and took into no block and no result (text between
// messages, a message of a kind it does not read, a frame it refused), through one bounded keeper
// that every program shares: the pieces of one second go into one raw copy of the process's code
// (copy 1, stamped `stamp` or now, one copy for each stamp given), appended in place, up to
// kStrayCopyBytes a second; a piece the second has no room for is counted, not kept. The log line `line` (none when empty: the caller says it
// itself) follows a piece that was kept, with a line of how much when the bound cut it; past five
// lines within a minute the pieces are counted and said in one line at the minute's end (the next
// call, or SayUntaken), so that endless garbage gives one copy a second and one line a minute.
// Returns the copy that holds the piece; empty when it holds nothing of it (no room, or the copy
// could not be made, which has its own line). Every copy of input that could not be used (these
// and KeepRawText, KeepRawBytes, KeepRawFile) also counts against the slot's flood budget of the
// hour (FloodBudget.h): past it nothing more is kept until the next hour, said once.
std::filesystem::path KeepUntaken(const CaptureContext& ctx, std::string_view bytes, std::string_view line,
                                  std::string_view stamp = {});
// The most that KeepUntaken keeps within one second.
inline constexpr std::uintmax_t kStrayCopyBytes = 64 * 1024;
// The same, the caller's lines said by `say` (given the copy) where the one line would be.
std::filesystem::path KeepUntaken(const CaptureContext& ctx, std::string_view bytes, std::string_view stamp,
                                  const std::function<void(const std::filesystem::path& copy)>& say);
// Says what KeepUntaken left unsaid once its minute is over; the receivers call it while they wait
// and when they end.
void SayUntaken(const CaptureContext& ctx);
// The copy DataSaveFile makes, kept whatever the slot's Log says: a block file that could not be
// used (a binary block, or one skipped), so that nothing received is lost with it.
std::filesystem::path KeepRawFile(const CaptureContext& ctx, const std::filesystem::path& source, int code,
                                  std::string_view stamp, std::string_view n, std::string_view extension);

// The abnormal-end text: "プログラム異常終了 -- 【 <errText> 】" + Tail().
std::string AbnormalEndText(const CaptureContext& ctx, std::string_view errText);

// A failure the program survives (a reception that could not be parsed or kept, a work file that
// could not be moved aside): logs "処理エラー -- 【 <errText> 】" + Tail() to the pane and the capture
// log, and returns. The program goes on waiting for the next reception, so the line never carries
// the abnormal-end text.
void ReportFailure(const CaptureContext& ctx, std::string_view errText);

// The fatal exit, for faults after which the program cannot work (bad start-up tables, a port that
// is gone for good): sets the abnormal-end flag, logs AbnormalEndText to the pane and the capture
// log, keeps it as the end reason, sets the stop flag, asks the program to end
// (CaptureProcess::endProgram) and throws ProgramEnd.
[[noreturn]] void ErrEnd(const CaptureContext& ctx, std::string_view errText);

} // namespace qz::capture
