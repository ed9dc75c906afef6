// The spirometer's block protocol (3130): ENQ, a header block, text blocks, byte blocks, EOT, each
// step acknowledged. Header and text blocks are framed by their ETX or ETB and keep the check
// character after it (the parser counts it among a block's last characters). Byte blocks carry no
// end mark: each arrival is one piece of a block, answered at once and saved as a file of its own;
// what comes in the 500 ms after that answer is the next arrival, as the spirometer's own link has
// it. The pieces are told apart by the block numbers they carry and joined again by the parser. The
// header names the last text block. Every block is its block file as soon as it is complete, in the
// folder the ENQ made anew; at EOT the control file listing them and the parse follow. A
// transmission that stops coming (or is begun anew by an ENQ) is kept raw, never dropped unseen; one
// sent again after a connection cut after its answer is kept once.
#include "capture3/link/Links.h"

#include <utility>
#include <vector>

#include "capture/common/CaptureLog.h"
#include "capture/receive/ReceiveFrame.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/CheckedRecord.h"

namespace qz::capture3 {

namespace {

constexpr char kEnq = 0x05, kSoh = 0x01, kStx = 0x02, kEot = 0x04, kAck = 0x06, kNak = 0x15;
// After a byte arrival is answered, what comes within this time makes the next arrival.
constexpr std::int64_t kByteArrivalHoldMs = 500;
// The subject record of a transmission (patient, date): the examination hangs on it.
constexpr std::string_view kSubject = "0101";

struct SavedFile {
    std::string number;  // the name part after "c3130_"
    std::string bytes;
    bool binary = false;
};

std::string Cut(std::string_view s, std::size_t from, std::size_t n)
{
    return from < s.size() ? std::string(s.substr(from, n)) : std::string();
}

bool Blank(const std::string& entry) { return entry.find_first_not_of(' ') == std::string::npos; }

class SpiroLink final : public LinkBase {
public:
    explicit SpiroLink(const LinkEnv& env) : LinkBase(env, kSpiroMessageLimit) {}

    void Feed(std::string_view bytes, std::int64_t nowMs, LinkOutput& out) override
    {
        if (bytes.empty()) return;
        lastAt_ = nowMs;
        // A check character that the network cut off from its block arrives alone or just before the
        // next block's own start; anything else is already the next block and keeps its first byte.
        // Once the byte blocks have begun, a byte block's second byte may be anything: only a check
        // character that comes alone is one.
        const bool check = bytePhase_ ? bytes.size() == 1 && !StartsSomething(bytes[0]) : IsCheckCharacter(bytes);
        if (checkMayFollow_ && block_.empty() && byteUnit_.empty() && check) {
            LateCheck(bytes[0]);
            bytes.remove_prefix(1);
        }
        checkMayFollow_ = false;
        if (!bytePhase_) bytes = FeedText(bytes, out);
        if (bytePhase_ && bytes.size() == 1 && (bytes[0] == kEot || bytes[0] == kEnq)) {
            // The spirometer ends (or begins anew): what came before it is an arrival of its own, and
            // the control character is no part of it. A control byte among data is data.
            if (!byteUnit_.empty()) TakeHeld(out);
            bytes[0] == kEot ? End(out) : Start(out);
            bytes = {};
        }
        if (bytePhase_ && !bytes.empty()) {
            if (holdUntil_ >= 0) {
                byteUnit_.append(bytes);  // read as one arrival when the hold ends
            } else {
                ByteBlock(std::string(bytes), out);
                holdUntil_ = nowMs + kByteArrivalHoldMs;
            }
        }
        if (held_ + block_.size() + byteUnit_.size() > limit_) {
            GiveUp("受信データが上限を超えた", HeldRaw(), out);
            Reset();
        }
        if (!rows_.empty() || !block_.empty() || !byteUnit_.empty()) open_ = true;
        out.wakeAtMs = NextWake();
    }

    void Tick(std::int64_t nowMs, LinkOutput& out) override
    {
        if (holdUntil_ >= 0 && nowMs >= holdUntil_) {
            holdUntil_ = -1;
            if (!byteUnit_.empty()) {
                TakeHeld(out);
                holdUntil_ = nowMs + kByteArrivalHoldMs;
            }
        }
        if (open_ && nowMs >= lastAt_ + receive::kReceiveTimeoutMs) {
            KeepHeld("EOTが来ない");
            Reset();
            strayOnly_ = false;  // the quiet line ends what the stray bytes were
        }
        out.wakeAtMs = NextWake();
    }

private:
    static bool StartsSomething(char c) { return c == kEnq || c == kEot || c == kSoh || c == kStx; }
    // After ETX or ETB: the next byte is the block's check character unless it starts something, or
    // it is followed by a byte that does not (then the block came without one).
    static bool IsCheckCharacter(std::string_view rest)
    {
        return !StartsSomething(rest[0]) && (rest.size() == 1 || StartsSomething(rest[1]));
    }

    static bool TextBlockForm(std::string_view block)
    {
        if (block.size() < 10 || block[0] != kStx) return false;
        for (char c : block.substr(6, 4))
            if (c < 0x21 || c > 0x7E) return false;
        return true;
    }

    // Text phase: blocks up to their ETX or ETB; returns what follows once the byte phase begins.
    std::string_view FeedText(std::string_view bytes, LinkOutput& out)
    {
        while (!bytes.empty() && !bytePhase_) {
            // ENQ and EOT never occur inside a header or text block: one that does cuts the block
            // short and still begins or ends the transmission.
            const std::size_t end = bytes.find_first_of(std::string_view("\x03\x17\x05\x04", 4));
            if (end != std::string_view::npos && (bytes[end] == kEnq || bytes[end] == kEot)) {
                block_.append(bytes.substr(0, end));
                if (bytes[end] == kEot) {
                    if (!block_.empty()) {
                        Abandon("ブロックが途中で終わった", block_);
                        strayOnly_ = strayOnly_ || rows_.empty();
                    }
                    block_.clear();
                    End(out);
                } else {
                    Start(out);  // keeps the cut block raw with the rest
                }
                bytes.remove_prefix(end + 1);
                continue;
            }
            if (end == std::string_view::npos) {
                block_.append(bytes);
                if (block_[0] != kSoh) LogBlock(Cut(block_, 6, 4), "受信データ途中受診(Write) -- ", " -ASC-");
                return {};
            }
            block_.append(bytes.substr(0, end + 1));
            bytes.remove_prefix(end + 1);
            const bool checked = !bytes.empty() && IsCheckCharacter(bytes);
            if (checked) {
                block_ += bytes[0];  // its check character
                bytes.remove_prefix(1);
            } else {
                checkMayFollow_ = bytes.empty();
            }
            std::string block = std::move(block_);
            block_.clear();
            if (block[0] == kSoh)
                Header(block, checked, out);
            else
                TextBlock(block, checked, out);
        }
        return bytes;
    }

    void Start(LinkOutput& out)
    {
        const bool stray = rows_.empty() && !HeldRaw().empty();
        KeepHeld("送信が最初からやり直された");
        Reset();
        strayOnly_ = strayOnly_ || stray;
        open_ = true;
        MakeFolder();
        out.reply += kAck;
    }

    void Header(const std::string& block, bool checked, LinkOutput& out)
    {
        if (Cut(block, 6, 4) != "0000") {
            const int code = block.size() >= 7 ? static_cast<unsigned char>(block[6]) : 0;
            capture::LogMessage(ctx_, "通信データ異常です(H-0000)。一旦終了します。制御コード=" + std::to_string(code));
            Abandon("ヘッダーが異常な", block);
            Reset();
            open_ = true;  // the transmission is still open: its EOT ends it
            return;
        }
        Save("0000", block, false);
        LogBlock("0000", "受信データ出力(Write) -- ", " -ASC-");
        out.reply += kAck;
        AddRow("0000", "c3130_0000.txt", block, checked);
        for (std::size_t k = 0; k < 100; ++k) {
            const std::string entry = Cut(block, 27 + 4 * k, 4);
            if (Blank(entry)) break;
            if (entry > "0300") {
                lastTextBlock_ = Cut(block, 23 + 4 * k, 4);
                break;
            }
        }
    }

    void TextBlock(const std::string& block, bool checked, LinkOutput& out)
    {
        const std::string n = Cut(block, 6, 4);
        // The spirometer's text block opens with STX and carries its number, four characters of
        // text, at characters 7 to 10. Bytes an ETX ended without that form (noise, a wrong speed)
        // are no block: answered as a block is, kept as stray bytes, and neither a file nor a row
        // of the transmission.
        if (!TextBlockForm(block)) {
            out.reply += kAck;
            KeepUnread("ブロックの形でないデータを受信した", block);
            lastText_ = -1;
            strayOnly_ = strayOnly_ || rows_.empty();
            return;
        }
        strayOnly_ = false;
        Save(n, block, false);
        LogBlock(n, "受信データ出力(Write) -- ", " -ASC-");
        out.reply += kAck;
        AddRow(n, "c3130_" + n + ".txt", block, checked);
        if (!lastTextBlock_.empty() && n == lastTextBlock_) bytePhase_ = true;
    }

    // What came during the hold after the last answer: one arrival.
    void TakeHeld(LinkOutput& out)
    {
        std::string unit = std::move(byteUnit_);
        byteUnit_.clear();
        ByteBlock(unit, out);
    }

    void ByteBlock(const std::string& unit, LinkOutput& out)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        if (unit.size() >= 10 && (unit[6] & 0x0F) == 0) {
            lastByteBlock_.clear();
            for (int i = 6; i < 10; ++i) lastByteBlock_ += kHex[unit[static_cast<std::size_t>(i)] & 0x0F];
        } else if (lastByteBlock_.empty()) {
            lastByteBlock_ = "0000";  // a block too short to carry its number
        }
        out.reply += kAck;
        ++chunks_;
        const std::string name = lastByteBlock_ + "_" + Digits(chunks_, 4);
        Save(name, unit, true);
        LogBlock(lastByteBlock_, "受信データ出力(Write) -- ", " -BIN-");
        if (TakenWithSubject(unit)) return;
        rows_.push_back({lastByteBlock_, "c3130_" + name + ".dat", ""});
        rowBytes_.emplace_back();
    }

    // A text block's row, its text checked: a block that does not decode keeps its row without
    // text and is refused alone by the parse. The subject record carries the examination: when it
    // is refused, every block after it up to the next subject record is taken with it, kept raw in
    // its refusal and never read, so that no result goes over without its patient.
    void AddRow(const std::string& code, const std::string& file, const std::string& block, bool checked)
    {
        lastText_ = -1;
        if (code != kSubject && TakenWithSubject(block)) return;
        // The check character is any byte: the block is decoded without it, and its text carries
        // it when it is a character of its own.
        const std::string body = checked ? block.substr(0, block.size() - 1) : block;
        std::optional<std::string> text = capture::CheckedRecordText(body, undecoded_);
        if (code == kSubject) subjectRefused_ = !text;
        if (text && checked) *text += CheckText(block.back());
        if (!text && checked) undecoded_.back().bytes = block;
        rows_.push_back({code, file, text ? *text : std::string()});
        rowBytes_.push_back(block);
        lastText_ = static_cast<int>(rows_.size()) - 1;
        lastTextFile_ = files_.size() - 1;
    }

    static std::string CheckText(char c)
    {
        return static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string();
    }

    // The check character of the last block, come on its own after the block was answered: the
    // block's file, row and control line get it as if it had come with the block.
    void LateCheck(char c)
    {
        if (lastText_ < 0) {
            // The block was taken with a refused subject record, or none is open.
            if (subjectRefused_ && !undecoded_.empty())
                undecoded_.back().bytes += c;
            else
                KeepUnread("ブロックの外のデータを受信した", std::string(1, c));
            return;
        }
        SavedFile& f = files_[lastTextFile_];
        f.bytes += c;
        held_ += 1;
        WriteBlock(f);
        rowBytes_[static_cast<std::size_t>(lastText_)] += c;
        auto& row = rows_[static_cast<std::size_t>(lastText_)];
        if (!row.text.empty())
            row.text += CheckText(c);
        else if (!undecoded_.empty())
            undecoded_.back().bytes += c;  // the block did not decode: its bytes go whole
        lastText_ = -1;
    }

    bool TakenWithSubject(const std::string& bytes)
    {
        if (!subjectRefused_ || undecoded_.empty()) return false;
        undecoded_.back().bytes += bytes;
        return true;
    }

    void End(LinkOutput& out)
    {
        const bool strayOnly = std::exchange(strayOnly_, false);
        if (rows_.empty() && (strayOnly || !open_)) {
            // Nothing but stray bytes since the last transmission's end, or an EOT with no
            // transmission open: there is no examination to read, and the bytes are stray ones.
            if (!open_ && !strayOnly) KeepUnread("送信の外でEOTを受信した", std::string(1, kEot));
            Reset();
            out.reply += kAck;
            return;
        }
        std::string control;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            control += qz::ToCp932(rows_[i].code + "," + rows_[i].file + ",") + rowBytes_[i] + "\r\n";
        Save("9999", control, false);
        LogBlock("9999", "受信管理データ出力(Write) -- ", " -ASC-");
        const bool lost = blocksLost_;
        parsers::ParseInput input;
        input.folder = Store().Folder();
        input.rows = std::move(rows_);
        input.undecoded = std::move(undecoded_);
        input.blockCount = static_cast<int>(input.rows.size());
        std::string raw, examination;
        for (const SavedFile& f : files_) {
            raw += f.bytes;
            if (f.number != "0000") examination += f.bytes;
        }
        Reset();
        // The EOT is answered once the results are stored; NAK when they could not be (nor the
        // blocks the parser reads). The examination is its records as they came, without the
        // header that announces them. A spirometer that may not have had the answer to its EOT
        // sends the whole transmission again, on the same connection or its next one, and nothing
        // tells that from a second examination of equal records: kept both, and said. The next
        // examination on the same connection shows that the answer before it arrived.
        if (lost) Refused(raw);
        LinkOutput unused;  // the link never ends the program
        const bool kept = !lost && (examination.empty() ? Parse(input, raw, Held::InBlocks)
                                                        : ParseAfterLastAnswer(examination, input, raw, Held::InBlocks,
                                                                               unused)) != Kept::NotKept;
        out.reply += kept ? kAck : kNak;
    }

    // A block of the transmission, its file written at once (a kill in the middle of a transmission
    // leaves the blocks that came).
    void Save(const std::string& number, const std::string& bytes, bool binary)
    {
        files_.push_back({number, bytes, binary});
        held_ += bytes.size();
        WriteBlock(files_.back());
    }

    void WriteBlock(const SavedFile& f)
    {
        if (!folderMade_) MakeFolder();  // a transmission begun without its ENQ
        if (!Store().WriteNamed(f.number, f.bytes, f.binary)) blocksLost_ = true;
    }

    // The block folder anew for the transmission: nothing of an earlier one stays in it.
    void MakeFolder()
    {
        folderMade_ = true;
        if (!Store().Recreate()) blocksLost_ = true;
    }

    void LogBlock(const std::string& n, std::string_view lead, std::string_view tag) const
    {
        Store().LogRaw(std::string(tag) + n + " : ", lead);
    }

    // The next time the link wants a tick: the end of a byte arrival's hold, or the receive time-out.
    std::int64_t NextWake() const
    {
        std::int64_t wake = open_ ? lastAt_ + receive::kReceiveTimeoutMs : -1;
        if (holdUntil_ >= 0 && (wake < 0 || holdUntil_ < wake)) wake = holdUntil_;
        return wake;
    }

    // Everything the transmission in progress brought so far, in arrival order.
    std::string HeldRaw() const
    {
        std::string raw;
        for (const SavedFile& f : files_) raw += f.bytes;
        return raw + block_ + byteUnit_;
    }

    // What a transmission left unfinished: logged and kept raw.
    void KeepHeld(std::string_view why) const
    {
        const std::string raw = HeldRaw();
        if (!raw.empty()) Abandon(why, raw);
    }

    void Reset()
    {
        open_ = false;
        rows_.clear();
        rowBytes_.clear();
        undecoded_.clear();
        files_.clear();
        held_ = 0;
        block_.clear();
        byteUnit_.clear();
        holdUntil_ = -1;
        lastTextBlock_.clear();
        lastByteBlock_.clear();
        chunks_ = 0;
        bytePhase_ = false;
        checkMayFollow_ = false;
        subjectRefused_ = false;
        lastText_ = -1;
        folderMade_ = false;
        blocksLost_ = false;
    }

    std::vector<parsers::ParseInput::Row> rows_;  // the reception table, in arrival order
    std::vector<std::string> rowBytes_;            // each row's block as it came (none for a byte block)
    std::vector<capture::UndecodedRecord> undecoded_;  // text blocks that did not decode
    std::vector<SavedFile> files_;                // written at the end, into a fresh folder
    std::size_t held_ = 0;
    std::string block_;          // header or text block in progress
    std::string byteUnit_;       // what came since the last byte arrival was answered
    std::int64_t holdUntil_ = -1; // the end of the hold after that answer; -1: none
    std::string lastTextBlock_;  // from the header: the last block sent as text
    std::string lastByteBlock_;  // number of the byte block in progress
    int chunks_ = 0;             // byte blocks so far
    bool bytePhase_ = false;
    bool subjectRefused_ = false;  // the last subject record did not decode: what follows it is taken
    bool checkMayFollow_ = false;  // a block ended with its arrival: one check character may follow
    bool open_ = false;            // something came since the last EOT
    int lastText_ = -1;            // the row of the last header or text block, while its check may come
    std::size_t lastTextFile_ = 0; // and its file
    bool folderMade_ = false;      // the transmission's block folder was made anew
    bool blocksLost_ = false;      // a block file of the transmission could not be written
    bool strayOnly_ = false;       // what came since the last transmission's end was no block of one
    std::int64_t lastAt_ = 0;      // when it last came
};

} // namespace

std::unique_ptr<Link> MakeSpiroLink(const LinkEnv& env)
{
    return std::make_unique<SpiroLink>(env);
}

} // namespace qz::capture3
