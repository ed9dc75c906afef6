#pragma once
// What the protocol loops of Ostrel2 share besides the E1381 engine: log lines with the short tail,
// trace files, the parser call on a finished message, raw copies of what could not be parsed, the
// order look-up and the order-folder import.
#include "capture/parsers/ParseFrame.h"
#include "capture/receive/AstmReceiver.h"
#include "capture2/loops/LoopTable.h"
#include "serial/Port.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::receive {
class PortLink;
class ByteReader;
} // namespace qz::receive

namespace qz::capture2 {

struct OrderAnswer;
class OrderImport;

// A line with the short tail (code, ":", time): `pane` to the pane, `file` to the capture log.
void LogShort(const capture::CaptureContext& ctx, std::string_view pane, std::string_view file);
// A detail line (number "1") of the capture log, written only when the slot's LogMeisai is "1".
void LogDetail(const capture::CaptureContext& ctx, std::string_view text);

// Appends `text` and CR LF to <base>/Trace/<YYYYMM>/<code>-<stamp>.txt when the slot's Log is "1".
void TraceWrite(const capture::CaptureContext& ctx, std::string_view stamp, std::string_view text);

// Runs the code's parser on a finished message (blocks 1..blockCount in `folder`, `raw` their
// bytes) and takes over the patient ID and entry key it names. Without a parser, or when it fails,
// the message's bytes (`raw`) are kept in the raw-data folder and a line says so: nothing received
// is lost and no result is made up. False when the results could not be kept (a result file not
// handed over, a look-up they need not made, or no raw copy without a parser): the message is not
// to be acknowledged.
// `refused`: the caller then refuses the message and the analyser sends it again, so a result file
// left in the work folder is withdrawn (else a restart would hand it over besides the copy sent
// again); otherwise it waits there for the next start, and the line says the data was kept.
// A message from which nothing went over and that asked for nothing (a kind the parser does not
// read) is kept raw with a line too, and so is one the parser refused with an error line.
// The parser gets the pieces (`raw`, as received) decoded once, every byte checked, by `pieces`:
enum class Pieces {
    Blocks,     // the parser reads the block files and checks their lines itself; the texts are kept raw only
    EachAlone,  // each piece a sample of its own: one that does not decode is refused alone (its place empty)
    OneSample,  // the pieces make one sample: one that does not decode refuses them all, kept raw together
    HeadedLines // samples opened by the code's header lines (HeaderLineTable): each line decodes on its own,
                // and a header line that does not decode takes its value lines with it, up to the next one
};
bool RunLoopParser(capture::CaptureContext& ctx, parsers::ParserRoutine parser, const std::filesystem::path& folder,
                   int blockCount, Pieces pieces, const std::vector<std::string>& raw, std::string_view stamp,
                   bool refused);
// RunLoopParser for a loop whose exchange cannot tell a resend from another measurement: a message
// kept whose content equals one kept within the sender's retry time is kept too, and said
// (capture::NoteKeptBoth). `samples`, for a loop whose start takes up what a kill left
// (TakeUpLeftBlocks): the message's blocks that each hold a sample, as written. The analyser, never
// told the whole message was kept, sends all of it again after the start; one of them that the
// take-up handed over within the sender's retry time is said the same way, once, and settled
// (capture::SettleKeptBoth).
bool RunFrameLoopParser(capture::CaptureContext& ctx, parsers::ParserRoutine parser, const std::filesystem::path& folder,
                        int blockCount, Pieces pieces, const std::vector<std::string>& raw, std::string_view stamp,
                        bool refused, const std::vector<std::string>& samples = {});
// What a killed run left in `store`'s folder of a reception whose blocks it answered, taken up at
// the loop's start before anything new is received (receive::TakeUpLeftReceptions): cut where its
// last complete sample ends, it is parsed by `parser` from its block files ("<prefix>_<nnnn>.txt",
// block n entry n of the cut), as a message whose EOT followed them; a sample left out (it went over
// already) is read as an empty block. A parser that reads the pieces (`pieces` other than Blocks)
// gets the cut's blocks that hold text, in order.
void TakeUpLeftBlocks(capture::CaptureContext& ctx, parsers::ParserRoutine parser, const receive::BlockStore& store,
                      Pieces pieces = Pieces::Blocks);
// Keeps the bytes of a message that cannot be parsed in the raw-data folder, with the line naming
// the copy; false when it cannot. Both go through the bounded keeper (capture::KeepUntaken): a
// flood of such messages gives a copy a second and a few lines a minute.
bool KeepUnparsed(const capture::CaptureContext& ctx, const std::vector<std::string>& raw, std::string_view stamp);
// Keeps what a loop read and no message took (a text between messages, a frame of a kind the loop
// does not read, a frame it refused): the line `why` (none when empty: the loop said it already),
// then the raw copy, stamped now, with its line, through the same keeper.
bool KeepStray(const capture::CaptureContext& ctx, std::string_view why, const std::vector<std::string>& raw);

// A loop that returns (`end`) in the middle of a message hands the frame what it holds of it:
// `pieces` as received (the unit it was reading last), `stamp` its first piece's. Returns `end`.
LoopEnd LeaveCutShort(LoopContext& lc, LoopEnd end, std::vector<std::string> pieces, std::string_view stamp = {});
// The frame's side, once the loop has returned: what it left cut short is kept raw, stamped as the
// message, after the line "受信中断：途中までの受信データを保存しました -- ". Pieces of control bytes alone (an
// ENQ, an EOT, a lone STX, line ends) carry nothing and are kept only beside text.
void KeepCutShort(LoopContext& lc);
// A loop's reader at its end (a stop, a lost port): the bytes that came and that the loop never got
// to go with what it left, so that KeepCutShort keeps them too.
void LeaveUnread(LoopContext& lc, receive::PortLink& link);

// The order of `key` for instrument `code`; nullopt (logged) when the order database cannot be
// opened or the look-up failed: no order to answer with, and the loop's code decides whether an
// answer is begun at all.
std::optional<OrderAnswer> LookUpOrder(LoopContext& lc, std::string_view code, std::string_view key);

// The line of an answer the instrument did not take within the send's stall limit (it reads
// nothing): the answer is given up and the loop goes on.
inline constexpr std::string_view kUnreadAnswerLine = "相手が受信しないため送信を中止しました -- ";

// The longest unit a loop reads, that of an E1381 frame; no frame or line of these analysers comes
// near it.
inline constexpr std::size_t kMaxLoopUnit = receive::kMaxAstmFrame;

// Reads one unit ending with a byte of `ends` (kept) into `out`: its first byte without limit
// (< 0) or until `firstDeadlineMs`, every further byte within `gapMs` of the last. Idle: nothing
// came, or the unit broke off (what came of it is in `out`), or it reached kMaxLoopUnit bytes
// without its end (noise that never ends is given up as such a unit).
serial::WaitResult ReadUntil(receive::PortLink& link, receive::ByteReader& in, std::string& out, std::string_view ends,
                             std::int64_t gapMs, std::int64_t firstDeadlineMs = -1);
// The line that gives up the unit ReadUntil broke off: it stopped arriving, or it grew too long.
std::string_view BrokeOffLine(const std::string& unit);

// The order-folder import between messages: with OrderPT "4", each named import looks at its folder
// (OrderPath, OrderPath2) every `everyMs` and imports the order files it finds.
class OrderPolling {
public:
    explicit OrderPolling(LoopContext& lc);
    ~OrderPolling();
    // The deadline of the next look (< 0: none; polling off or `everyMs` 0).
    std::int64_t NextPollMs(std::int64_t everyMs);
    // Looks when the time has come.
    void Poll(const std::string_view (&imports)[2], std::int64_t everyMs);

private:
    bool On() const;
    LoopContext& lc_;
    std::int64_t next_ = -1;
    std::unique_ptr<OrderImport> import_;
};

} // namespace qz::capture2
