#pragma once
// What every link of Ostrel3 shares: its context, block folder, reception log lines, the parse of a
// complete message and the give-up of a stream that does not frame.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "capture3/link/Link.h"
#include "capture/receive/ReceiveFrame.h"

namespace qz::capture3 {

class LinkBase : public Link {
public:
    void Tick(std::int64_t, LinkOutput&) override {}

protected:
    LinkBase(const LinkEnv& env, std::size_t limit = kMessageLimit);

    // "c" + the four-digit code: the block folder in the data folder and the block files' prefix.
    receive::BlockStore Store() const;
    // "<lead><code> -ASC-<n 0000> : <time>" to the pane, the same after "QZ_Comm " to the capture log.
    void LogReception(int n, std::string_view lead = "受信データ出力(Write) -- ") const;
    bool EndsAfterParse() const;

    // What became of a complete message, for the answer that acknowledges it.
    enum class Kept {
        Parsed,   // the parser ran and every result file it made is in the hand-over folder
        Raw,      // no parser: the message is kept raw
        NotKept,  // a result file could not be written or handed over (its reason logged, the raw
                  // message kept where that was possible): the message must not be acknowledged
        Resent    // the slot kept this very message before: it is answered as accepted, nothing of
                  // it goes over again
    };
    // Where the bytes of a complete message stand besides what its parser makes of it.
    enum class Held {
        InBlocks,  // its block files hold it whole
        Nowhere    // the code writes no block files, or they could not be written
    };
    // Runs the code's parser on a complete message. Without a parser the message is kept raw and the
    // gap logged; nothing is handed over. A message from which nothing went over (a kind the parser
    // does not read, no results in it) and that no block file holds is kept raw with a log line too;
    // one in its block files is a normal part of the exchange (a query, a conversation without
    // readings) and gets no raw copy of its own. `raw`: the message's bytes. With `inWork` the
    // parse's result files stay in the work folder, made durable there (RoutineRules::
    // keepsFilesInWork), and are named in it for the link to hand over at its exchange's end;
    // without it they go over at once.
    struct InWork {
        std::filesystem::path file;
        std::string kanjyaId, entryKey;  // whom its closing line names when it goes over
    };
    Kept Parse(const parsers::ParseInput& input, std::string_view raw, Held held,
               std::vector<InWork>* inWork = nullptr);
    // Parse, then the program's end in ID entry modes "2" and "3" (not after a message that was not
    // kept: the instrument is to send it again).
    Kept ParseAndMaybeEnd(const parsers::ParseInput& input, std::string_view raw, Held held, LinkOutput& out,
                          std::vector<InWork>* inWork = nullptr);
    // A frame of messages begins: the messages of one frame are never resends of one another (a
    // sender resends a frame whole, later), however their identities compare.
    void BeginFrame()
    {
        frameIds_.clear();
        inFrame_ = true;
    }
    // ParseAndMaybeEnd for a message the instrument may send again when its answer was lost: one
    // whose identity (`protocolId`, what the protocol marks a resend by, with its `content`; both
    // empty: none) the slot kept within the sender's retry time is Resent and only logged; any
    // other is parsed, and once its results are durable its identity is remembered before it is
    // answered. Kept durably is answered as kept, also when the memory cannot be written.
    // `inWork` as for Parse.
    Kept ParseOnce(std::string_view protocolId, std::string_view content, const parsers::ParseInput& input,
                   std::string_view raw, Held held, LinkOutput& out, std::vector<InWork>* inWork = nullptr);
    // ParseAndMaybeEnd for a link whose answer ends its exchange, nothing after it showing whether it
    // arrived, and whose message does not mark itself as sent again (`content`, its identity). The
    // same content again within the sender's retry time, on this connection or on a later one, is
    // either the sender's resend or a second measurement of equal records: kept again and said
    // (NoteKeptBoth), since a doubled record can be deleted and a dropped one is never seen. Once
    // the sender went on after its answer on the same connection, it had that answer: the same
    // content then is another measurement, kept without a word.
    Kept ParseAfterLastAnswer(std::string_view content, const parsers::ParseInput& input, std::string_view raw,
                              Held held, LinkOutput& out);
    // One received piece for the parser, every byte checked (parsers::AddCheckedRecord): a record
    // that is not Shift_JIS goes to `input.undecoded` with its bytes and the records that hang on it
    // (the parse refuses it alone), never in with a byte guessed.
    static void AddRecord(parsers::ParseInput& input, std::string_view bytes);
    // One received XML document for the parser, decoded as it says (parsers::AddCheckedDocument).
    static void AddDocument(parsers::ParseInput& input, std::string_view bytes);
    // Keeps the raw bytes of a message that was not kept and logs that it was refused.
    void Refused(std::string_view raw) const;
    // A message a rule refuses unread (its encoding, its size): `line` logged, its bytes kept whole
    // in a raw copy of their own.
    void KeepRefused(std::string_view line, std::string_view raw) const;
    // For a parser that reads its message from the block files: true when a block could not be
    // stored, and the message is then refused. The parser would find nothing to hand over, and
    // the instrument would be told that its results were kept.
    bool BlocksLost(const receive::BlockStore& store, std::string_view raw) const;
    // A stream that does not frame (over the limit, or bytes no message can hold): logged, its bytes
    // kept raw, the connection to be closed.
    void GiveUp(std::string_view why, std::string_view rawBytes, LinkOutput& out) const;
    // A message that was begun and never ended: logged and its bytes kept raw.
    void Abandon(std::string_view why, std::string_view rawBytes) const;
    // Bytes the link read and took into no message it reads (text between messages, a message of a
    // kind the link does not read): kept raw with the log line "<why>ため受信データを保存しました". What
    // the exchange answers to them is the link's own.
    void KeepUnread(std::string_view why, std::string_view rawBytes) const;

    // The receive time-out of a link whose protocol has none of its own: a message begun and not
    // ended within it (the instrument went quiet, or the connection closed under it) is kept raw with
    // a log line instead of being dropped unseen with the link. Feed calls Heard and returns
    // WakeAt; Tick gives up what is held once Due.
    void Heard(std::int64_t nowMs) { lastHeardMs_ = nowMs; }
    std::int64_t WakeAt(bool holding) const { return holding ? lastHeardMs_ + receive::kReceiveTimeoutMs : -1; }
    bool Due(bool holding, std::int64_t nowMs) const
    {
        return holding && nowMs >= lastHeardMs_ + receive::kReceiveTimeoutMs;
    }

    capture::CaptureContext ctx_;
    ParserLookup parsers_;
    ParsedHook parsed_;
    std::size_t limit_;

private:
    // `line`, then the bytes kept raw, both through the bounded keeper of what the link did not take.
    void SayAndKeep(const std::string& line, std::string_view rawBytes) const;

    std::int64_t lastHeardMs_ = 0;
    std::shared_ptr<LinkCarry> shared_;
    std::vector<std::string> frameIds_;  // the identities kept from the frame in hand (BeginFrame)
    // The identities of the results answered on this connection, the last answered at the back.
    std::vector<std::string> answeredHere_;
    bool inFrame_ = false;
};

// `text` without its first element named `name` (from its start tag to its end tag): what is left
// of an XML message once the part that belongs to its sending (a header, a time stamp of the
// transmission) is taken out. `text` as it is when it holds no such element whole.
std::string WithoutElement(std::string_view text, std::string_view name);

// A number with leading zeros: Digits(3, 4) -> "0003".
std::string Digits(int value, int width);

} // namespace qz::capture3
