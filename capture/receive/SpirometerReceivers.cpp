#include "capture/receive/SpirometerReceivers.h"

#include "capture/common/CaptureLog.h"
#include "capture/serial/Delimiter.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Text.h"

#include <cstdlib>

namespace qz::receive {

using serial::WaitResult;

namespace {

constexpr char32_t kSoh = 0x01, kEot = 0x04, kEnq = 0x05;

std::string Utf8(std::u32string_view s)
{
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Characters `from` (1-based) to `to` of a record, as UTF-8; shorter records give what they have.
std::string Mid(std::u32string_view s, std::size_t from, std::size_t count)
{
    if (from == 0 || from > s.size())
        return {};
    return Utf8(s.substr(from - 1, count));
}

std::string Trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool IsNumber(const std::string& s)
{
    const std::string t = Trimmed(s);
    if (t.empty())
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}


// The SP-310's examination header (block 100) holds its date at characters 4 to 7 (year), 9 and
// 10 (month) and 12 and 13 (day). An instrument whose clock was never set sends zeros: that is a
// date of its own, "00000000".
bool Sp310HeaderDated(std::u32string_view c)
{
    const std::string ymd = Mid(c, 4, 4) + Mid(c, 9, 2) + Mid(c, 12, 2);
    return qz::IsYmdDate(ymd) || ymd == "00000000";
}

// True when the bytes waiting behind the record just read hold a whole record of their own under the
// current delimiter. The instrument sends one block per answer, so a text with a whole record
// behind it came in front of the block the answer asked for.
bool WholeRecordWaits(serial::Ec& ec)
{
    const int n = ec.InBuffer();
    if (n <= 0)
        return false;
    const std::string waiting = ec.PeekBytes(static_cast<std::size_t>(n), ec.NowMs());
    const std::string delimiter = ec.Delimiter();
    serial::RecordFramer framer(delimiter);
    for (const char b : waiting) {
        if (!framer.Feed(static_cast<unsigned char>(b)))
            continue;
        if (!framer.Kept().empty())
            return true;
        framer = serial::RecordFramer(delimiter);
    }
    return false;
}

// The start phase of the block-list exchange: ENQ is answered (after `onEnq`), records other than
// SOH are passed over (kept raw with a log line); returns with the header record.
WaitResult StartPhase(serial::Ec& ec, const capture::CaptureContext& ctx, std::string& header,
                      const std::function<void()>& onEnq)
{
    for (;;) {
        // The ENQ is a record of its own: it is answered at once, also under a delimiter it lacks.
        WaitResult r = FirstRecord(ctx, ec, header, RecordWait{1000, 100}, {}, serial::Ec::Controls::EndRecord);
        if (r != WaitResult::Ok)
            return r;
        const auto c = Chars(DecodeRecord(header));
        if (c[0] == kEnq) {
            if (onEnq)
                onEnq();
            ec.Delimiter("ETB");
            if ((r = ec.ASCII("ACK")) != WaitResult::Ok)
                return r;
            continue;
        }
        if (c[0] == kSoh)
            return WaitResult::Ok;
        KeepStray(ctx, header);
    }
}

struct ListOptions {
    bool is0150 = true;     // else 1150/3120
    bool idleEnd = false;   // code 1150: 5 s of quiet after a text block ends the reception
};

// Jyusin0150 and Jyusin1150: one engine, their differences as options.
Outcome BlockListExchange(ReceiveCall& call, const std::string& folder, const std::string& prefix, ListOptions o)
{
    auto& ec = call.ec;
    const auto& ctx = call.ctx;
    ec.ReplyMode = 1;
    BlockStore store(ctx, folder, prefix);
    // Every block of an examination is answered as it comes, and the parser opens the blocks by name:
    // what a kill left of an examination goes over at the next start as far as it was answered.
    KeepEachAnsweredBlock(store);
    bool madeAtEnq = false;  // 1150/3120: the folder was made anew at this reception's ENQ
    for (;;) {
        std::string header;
        WaitResult r = StartPhase(ec, ctx, header, o.is0150 ? std::function<void()>() : [&] {
            store.Recreate();
            madeAtEnq = true;
        });
        if (r != WaitResult::Ok)
            return Ended(ec, r);
        const std::u32string h = Chars(DecodeRecord(header));
        if (Mid(h, 7, 4) != "0000") {
            // A damaged header is logged and its bytes kept as raw data; the program keeps running
            // for the next ENQ.
            const std::string head = "通信データ異常です(H-0000)。一旦終了します。制御コード=" + std::to_string(static_cast<unsigned>(h[0]));
            if (o.is0150) {
                const std::string text = head + "--" + ctx.Code4() + " : " + ctx.Now().LogText();
                LogPair(ctx, text, text);
            } else {
                LogPair(ctx, head + ctx.Tail(), head + ctx.Tail());
            }
            capture::KeepUntaken(ctx, header, "ヘッダーを破棄して次の受信を待ちます -- ");
            continue;
        }
        call.out = Reception{};
        call.out.folder = store.Folder();
        EachBlockAnswered(call.out);
        // A header without an ENQ before it gets a fresh folder too: the blocks of an earlier
        // examination would otherwise be read as this one's.
        if (o.is0150 || !madeAtEnq)
            store.Recreate();
        madeAtEnq = false;
        store.WriteNamed("0000", header);
        KeepRecord(call.out, 0, header);
        store.LogRaw(" -ASC-0000 : ");
        const BlockList list = HeaderBlockList(h);

        PurgeInput(ec, ctx);
        ec.Delimiter("ETB");
        if ((r = ec.WaitMs(1000)) != WaitResult::Ok)
            return Ended(ec, r);
        bool binary = false;
        int position = 0;
        int stored = 0;
        QuietTimer quiet;
        bool ended = false, idle = false;
        bool passedOver = false;  // a text passed over: the block the answer asked for is still to come
        while (!ended) {
            if (!passedOver) {
                if ((r = ec.ASCII("ACK")) != WaitResult::Ok)
                    return Ended(ec, r);
                ++position;
            }
            passedOver = false;
            r = SettleWait(ec, quiet.WaitMs(ec), 500);
            // A stop in the quiet time that ends a 1150 reception ends it as the quiet time would.
            if (r == WaitResult::Idle || (o.idleEnd && StopEndsQuietTime(ec, r, quiet))) {
                idle = quiet.Armed();
                break;
            }
            if (r != WaitResult::Ok)
                return Ended(ec, r);
            quiet.Off();
            if (binary) {
                const std::string bytes = ec.Binary();
                const std::string entry = list.At(position);
                const std::string name = o.is0150 ? FormatDigits(entry, 4) : entry;
                store.WriteNamed(name, bytes, true);
                KeepRecord(call.out, ++stored, bytes);
                store.LogRaw(" -BIN-" + FormatDigits(entry, 4) + " : ");
                if (entry == list.last) {
                    ec.Delimiter("ETX");
                    binary = false;
                } else {
                    ec.Delimiter("ETB");
                }
                PurgeInput(ec, ctx);
            } else {
                const auto line = ec.ReadLine();
                if (line.end == WaitResult::Stopped || line.end == WaitResult::PortLost)
                    return Ended(ec, line.end);
                if (KeptCut(ctx, line)) {
                    // A block without its end is no block. Where a quiet line ends the examination
                    // (1150) the blocks before it are whole: it is left unanswered, and the quiet
                    // time counts from it as from a block, so that a quiet line ends the
                    // examination with those blocks. Elsewhere the examination is given up.
                    if (!o.idleEnd || stored == 0)
                        break;
                    quiet.Arm(ec, 5000);
                    passedOver = true;
                    continue;
                }
                if (!line.bytes.empty()) {
                    const std::u32string c = Chars(DecodeRecord(line.bytes));
                    const std::string number = Mid(c, 7, 4);
                    // A text block is named by its own characters 7 to 10, whatever they hold,
                    // listed in the header or not.
                    if (c[0] != kEot && !IsNumber(number) && WholeRecordWaits(ec)) {
                        // A text that names no block number, with a whole record behind it, came
                        // before the block the answer asked for: taken as that block, it would
                        // have the block purged behind it and the examination read without it,
                        // under no patient and no date. It is kept raw with a log line, and the
                        // block is read next, unanswered until it is there (the quiet time of
                        // 1150 counts from the text, as from a block).
                        KeepStray(ctx, line.bytes);
                        if (o.idleEnd)
                            quiet.Arm(ec, 5000);
                        passedOver = true;
                        continue;
                    }
                    store.WriteNamed(FormatDigits(number, 4), line.bytes);
                    KeepRecord(call.out, ++stored, line.bytes);
                    store.LogRaw(" -ASC-" + FormatDigits(number, 4) + " : ");
                    if (number == list.lastText)
                        binary = true;
                    ec.Delimiter(number == list.last ? "ETX" : "ETB");
                    PurgeInput(ec, ctx);
                    if (o.idleEnd)
                        quiet.Arm(ec, 5000);
                    if (c[0] == kEot)
                        ended = true;
                }
            }
            if (!ended && (r = ec.WaitMs(2000)) != WaitResult::Ok)
                return Ended(ec, r);
        }
        if (!ended && !idle) {
            LogGaveUp(ec, ctx, call.out);
            continue;
        }
        call.out.blockCount = stored;
        if (!ended) {  // the idle end of code 1150 gets no answer
            if (!CompleteUnanswered(ctx, store, call.out))
                continue;
            return Outcome::Complete;
        }
        // The final answer acknowledges the examination: it is stored first.
        if ((r = AnswerMessage(ec, AcceptMessage(call, &store))) != WaitResult::Ok)
            return Ended(ec, r);
        return Outcome::Complete;
    }
}

} // namespace

std::string BlockList::At(int position) const
{
    return position >= 1 && static_cast<std::size_t>(position) <= entries.size()
               ? entries[static_cast<std::size_t>(position) - 1]
               : std::string();
}

BlockList HeaderBlockList(std::u32string_view header)
{
    BlockList list;
    std::string previous;  // entry n - 1 (entry 0 is empty)
    for (int n = 1; n <= 100; ++n) {
        const std::string field = Mid(header, 28 + 4 * static_cast<std::size_t>(n - 1), 4);
        if (Trimmed(field).empty())
            break;
        list.entries.push_back(field);
        if (field > "0300" && list.lastText.empty())
            list.lastText = previous;
        previous = field;
    }
    if (!list.entries.empty())
        list.last = list.entries.back();
    return list;
}

bool HoldsDateAndTime(std::string_view record, std::size_t first)
{
    const std::vector<std::string> fields = qz::Split(record, ',');
    if (fields.size() < first + 5)
        return false;
    std::string part[5];
    for (std::size_t i = 0; i < 5; ++i) {
        part[i] = qz::Trim(fields[first + i]);
        if (!IsNumber(part[i]) || part[i].size() > (i == 0 ? 4u : 2u))
            return false;
    }
    const auto padded = [](const std::string& digits, std::size_t width) {
        return std::string(width - digits.size(), '0') + digits;
    };
    // An instrument whose clock was never set sends zeros: that is a date of its own, "00000000".
    const std::string ymd = padded(part[0], 4) + padded(part[1], 2) + padded(part[2], 2);
    return (qz::IsYmdDate(ymd) || ymd == "00000000") && std::stoi(part[3]) < 24 && std::stoi(part[4]) < 60;
}

Outcome Jyusin0150(ReceiveCall& call)
{
    return BlockListExchange(call, "c150", "c150", {true, false});
}

Outcome Jyusin1150(ReceiveCall& call, const ReceiveRules& rules)
{
    const std::string name = "c" + call.ctx.Code4();
    return BlockListExchange(call, name, name, {false, rules.idleEnds});
}

Outcome Jyusin0310(ReceiveCall& call)
{
    auto& ec = call.ec;
    const auto& ctx = call.ctx;
    ec.ReplyMode = 1;
    BlockStore store(ctx, "c310", "c310");
    KeepEachAnsweredBlock(store);  // as the block-list exchange above
    for (;;) {
        std::string header;
        WaitResult r = StartPhase(ec, ctx, header, {});
        if (r != WaitResult::Ok)
            return Ended(ec, r);
        call.out = Reception{};
        call.out.folder = store.Folder();
        EachBlockAnswered(call.out);
        store.Recreate();
        store.WriteNamed("0000", header);
        KeepRecord(call.out, 0, header);
        const std::u32string h = Chars(DecodeRecord(header));
        const std::string countText = Mid(h, 68, 4);
        if (!IsNumber(countText)) {
            // Not acknowledged; the next header makes the folder anew, so this one is kept raw.
            KeepReceived(ctx, call.out);
            LogLine(ctx, "ヘッダーを破棄して次の受信を待ちます -- ");
            continue;
        }
        const int count = std::stoi(Trimmed(countText));
        std::vector<std::string> entries;
        std::string last;
        for (int n = 1; n <= count; ++n) {
            last = Mid(h, 72 + 8 * static_cast<std::size_t>(n - 1), 3);
            if (n <= 100)
                entries.push_back(last);
        }
        store.LogRaw(" -ASC-000 : ");
        PurgeInput(ec, ctx);
        ec.Delimiter("ETB");
        r = ec.WaitMs(1000);
        if (r == WaitResult::Ok)
            r = ec.ASCII("ACK");
        if (r != WaitResult::Ok)
            return Ended(ec, r);
        int position = 0, stored = 0;
        for (;;) {
            ++position;
            r = SettleWait(ec, kReceiveTimeoutMs, 100);
            if (r == WaitResult::Idle)
                break;
            if (r != WaitResult::Ok)
                return Ended(ec, r);
            if (position == count + 1) {
                // The final answer acknowledges the examination: it is stored first.
                call.out.blockCount = stored;
                if ((r = AnswerMessage(ec, AcceptMessage(call, &store))) != WaitResult::Ok)
                    return Ended(ec, r);
                return Outcome::Complete;
            }
            const std::string entry =
                position <= static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(position) - 1] : "";
            const int value = IsNumber(entry) ? std::stoi(Trimmed(entry)) : -1;
            if (value >= 700) {
                // Not read and not stored: acknowledged after the pause like any block.
            } else if (value >= 600) {
                const std::string bytes = ec.Binary();
                store.WriteNamed(FormatDigits(entry, 4), bytes, true);
                KeepRecord(call.out, ++stored, bytes);
                store.LogRaw(" -BIN-" + FormatDigits(entry, 3) + " : ");
                ec.Delimiter(entry == last ? "EOT" : "ETB");
                PurgeInput(ec, ctx);
            } else {
                const auto line = ec.ReadLine();
                if (line.end == WaitResult::Stopped || line.end == WaitResult::PortLost)
                    return Ended(ec, line.end);
                if (KeptCut(ctx, line))
                    break;  // a block without its end: the examination is given up
                if (!line.bytes.empty() && value == 100 && !Sp310HeaderDated(Chars(DecodeRecord(line.bytes))) &&
                    WholeRecordWaits(ec)) {
                    // The examination header names its date (characters 4 to 13): a text without
                    // it, with a whole record behind it, came before the header, which would be
                    // purged behind it and every later block read without its patient. It is kept
                    // raw with a log line, and the header is read next, unanswered until it is
                    // there. A header alone is the header, dated or not.
                    KeepStray(ctx, line.bytes);
                    --position;
                    continue;
                }
                if (!line.bytes.empty()) {
                    store.WriteNamed(FormatDigits(entry, 4), line.bytes);
                    KeepRecord(call.out, ++stored, line.bytes);
                    store.LogRaw(" -ASC-" + FormatDigits(entry, 3) + " : ");
                    ec.Delimiter(entry == last ? "EOT" : "ETB");
                    PurgeInput(ec, ctx);
                }
            }
            r = ec.WaitMs(1000);
            if (r == WaitResult::Ok)
                r = ec.ASCII("ACK");
            if (r != WaitResult::Ok)
                return Ended(ec, r);
        }
        LogGaveUp(ec, ctx, call.out);
    }
}

namespace {

struct FixedSequence {
    const char* folder;
    int textBlocks;
    int queueBytes;
    bool fourDigits;  // names "0001"; log markers the fixed "-0000 : "
    std::size_t minBurst;
    // The text block that names the examination's date and time (1 or 2), and the field its date
    // begins at: the series has no other mark of its start (HoldsDateAndTime).
    int datedBlock;
    std::size_t dateField;
};

Outcome RunFixedSequence(ReceiveCall& call, const FixedSequence& f)
{
    auto& ec = call.ec;
    const auto& ctx = call.ctx;
    BlockStore store(ctx, f.folder, f.folder);
    ec.Delimiter("ETX");
    int n = 0;
    std::string opening;  // the bytes of the first block of the series in progress
    for (;;) {
        // The first block may take as long as it takes; later ones are given up after the time-out.
        WaitResult r = SettleWait(ec, n == 0 ? -1 : kReceiveTimeoutMs, 100);
        if (r == WaitResult::Idle) {
            LogGaveUp(ec, ctx, call.out);
            n = 0;
            continue;
        }
        if (r != WaitResult::Ok)
            return Ended(ec, r);
        if (f.minBurst > 0 && static_cast<std::size_t>(ec.InBuffer()) < f.minBurst) {
            KeepStray(ctx, ec.Binary());  // too short for a block: passed over, not dropped unkept
            continue;
        }
        char number[16];
        if (n < f.textBlocks) {
            const auto line = ec.ReadLine();
            if (line.end == WaitResult::Stopped || line.end == WaitResult::PortLost)
                return Ended(ec, line.end);
            if (KeptCut(ctx, line)) {
                // A block without its end: the series in progress is given up with it.
                if (n > 0)
                    LogGaveUp(ec, ctx, call.out);
                n = 0;
                continue;
            }
            if (line.bytes.empty())
                continue;
            // Text before the series would take its first block's place and push every block into
            // the place of the next, values read under no patient and no date: a block that stands
            // where the dated block belongs and names no date shows that the blocks before it (or
            // it itself, when the dated block opens the series) are no part of the series. They are
            // kept raw with a log line, and the series is waited for still.
            const bool dated = HoldsDateAndTime(DecodeRecord(line.bytes), f.dateField);
            if (n + 1 == f.datedBlock && !dated) {
                if (n == 0) {
                    KeepStray(ctx, line.bytes);
                    continue;
                }
                KeepStray(ctx, opening);  // block 1 was text before the series; this one may open it
                n = 0;
            } else if (f.datedBlock == 1 && n > 0 && dated) {
                // A first block in the middle of a series: the series before it broke off (the
                // instrument began again), and what came of it is kept the same way.
                KeepStray(ctx, opening);
                n = 0;
            }
            if (n == 0) {
                opening = line.bytes;
                call.out = Reception{};
                call.out.folder = store.Folder();
                store.Recreate();
            }
            ++n;
            std::snprintf(number, sizeof number, f.fourDigits ? "%04d" : "%d", n);
            store.WriteNamed(number, line.bytes);
            KeepRecord(call.out, n, line.bytes);
            if (f.fourDigits)
                store.LogRaw(" -ASC-0000 : ");
            else
                store.Log(n, " -ASC-");
            if (n == f.textBlocks) {
                int size = f.queueBytes;
                ec.InBuffer(size);
            }
        } else {
            const std::string bytes = ec.Binary();
            ++n;
            std::snprintf(number, sizeof number, f.fourDigits ? "%04d" : "%d", n);
            store.WriteNamed(number, bytes, true);
            KeepRecord(call.out, n, bytes);
            store.LogRaw(f.fourDigits ? " -BIN-0000 : " : " -BIN-");
            if (!CompleteUnanswered(call.ctx, store, call.out)) {
                n = 0;
                continue;
            }
            call.out.blockCount = n;
            return Outcome::Complete;
        }
        ec.Delimiter("ETX");
        if ((r = ec.WaitMs(100)) != WaitResult::Ok)
            return Ended(ec, r);
    }
}

} // namespace

Outcome Jyusin0720(ReceiveCall& call, const ReceiveRules& rules)
{
    // Block 2 is the examination's header, its date and time from the row's field.
    const std::string folder = rules.folder.empty() ? "c" + call.ctx.Code4() : std::string(rules.folder);
    return RunFixedSequence(call, {folder.c_str(), 3, 1048576, false, 0, 2, rules.dateField});
}

Outcome Jyusin0230(ReceiveCall& call)
{
    // The measurement record names the examination's date and time in fields 2 to 6; the block of
    // values after bronchodilator has values there.
    return RunFixedSequence(call, {"c230", 2, 40960, true, 10, 1, 2});
}

} // namespace qz::receive
