#include "capture/receive/SpecialReceivers.h"

#include <cstdio>

namespace qz::receive {

using serial::WaitResult;

Outcome Jyusin0160(ReceiveCall& call)
{
    auto& ec = call.ec;
    const auto& ctx = call.ctx;
    ec.ReplyMode = 1;
    ec.Delimiter("ETB");
    BlockStore store(ctx, "c160", "c160");
    // Every block, the first as well, is waited for after a pause of its own.
    constexpr RecordWait kEvery{1000, 100};
    int n = 1;
    for (;;) {
        std::string bytes;
        WaitResult r = WaitResult::Ok;
        if (n == 1) {
            r = FirstRecord(ctx, ec, bytes, kEvery);
        } else {
            // A message whose closing block never comes is given up.
            const std::int64_t giveUpAt = ec.NowMs() + kEvery.pauseMs + kReceiveTimeoutMs;
            do
                r = SettledRecord(ctx, ec, std::max<std::int64_t>(0, giveUpAt - kEvery.pauseMs - ec.NowMs()), bytes, kEvery);
            while (r == WaitResult::Ok && bytes.empty());
        }
        if (r == WaitResult::Idle) {
            LogGaveUp(ec, ctx, call.out);
            n = 1;
            continue;
        }
        if (r != WaitResult::Ok)
            return Ended(ec, r);
        if (n == 1) {
            call.out = Reception{};
            call.out.folder = store.Folder();
            store.Recreate();
        }
        char number[16];
        std::snprintf(number, sizeof number, "%04d", n);
        store.WriteNamed(number, bytes);
        KeepRecord(call.out, n, bytes);
        std::snprintf(number, sizeof number, "%02d", n);
        std::string marker = " - ";
        marker.append(number).append(" : ");
        store.LogRaw(marker);
        const auto chars = Chars(DecodeRecord(bytes));
        if (chars.size() >= 2 && chars[chars.size() - 2] == 0x0C) {
            // The answer to the closing block acknowledges the message: it is stored first.
            call.out.blockCount = n;
            if ((r = AnswerMessage(ec, AcceptMessage(call, &store))) != WaitResult::Ok)
                return Ended(ec, r);
            return Outcome::Complete;
        }
        PurgeInput(ec, ctx);
        ec.Delimiter("ETB");
        if ((r = ec.ASCII("ACK")) != WaitResult::Ok)
            return Ended(ec, r);
        ++n;
    }
}

Outcome Jyusin0740(ReceiveCall& call)
{
    auto& ec = call.ec;
    const auto& ctx = call.ctx;
    // One pause at the start; each record then settles in steps of 100 ms.
    WaitResult r = ec.WaitMs(1000);
    if (r != WaitResult::Ok)
        return Ended(ec, r);
    ec.Etx0740Flag.assign(1, '0');
    constexpr RecordWait kRecord{0, 100};
    BlockStore store(ctx, "c740", "c740");
    int n = 0;
    for (;;) {
        std::string bytes;
        if (n == 0) {
            r = FirstRecord(ctx, ec, bytes, kRecord);
        } else {
            do
                r = SettledRecord(ctx, ec, kReceiveTimeoutMs, bytes, kRecord);
            while (r == WaitResult::Ok && bytes.empty());
        }
        if (r == WaitResult::Idle) {
            LogGaveUp(ec, ctx, call.out);
            n = 0;
            continue;
        }
        if (r != WaitResult::Ok)
            return Ended(ec, r);
        if (n == 0) {
            call.out = Reception{};
            call.out.folder = store.Folder();
        }
        // One transmission may hold several result lines up to its ETX: the block keeps them apart.
        bytes = WithInnerLineEnds(ec, bytes);
        // The folder is made anew before every record: it holds the latest block only. Under the
        // ETX delimiter the first record already ends the reception.
        store.Recreate();
        store.Write(n, bytes);
        KeepRecord(call.out, n, bytes);
        ++n;
        store.Log(n, " -ASC-");
        if (ec.Etx0740Flag == "1") {
            if (!CompleteUnanswered(ctx, store, call.out)) {
                n = 0;
                continue;
            }
            call.out.blockCount = n;
            return Outcome::Complete;
        }
        PurgeInput(ec, ctx);
        if ((r = ec.WaitMs(500)) != WaitResult::Ok)
            return Ended(ec, r);
    }
}

Outcome Jyusin2290(ReceiveCall& call)
{
    auto& ec = call.ec;
    const auto& ctx = call.ctx;
    ec.ReplyMode = 2;
    constexpr RecordWait kRecord{1000, 10};
    for (;;) {
        std::string bytes;
        WaitResult r = FirstRecord(ctx, ec, bytes, kRecord);
        if (r != WaitResult::Ok)
            return Ended(ec, r);
        BlockStore store(ctx, "c2290", "c2290");
        call.out = Reception{};
        call.out.folder = store.Folder();
        store.Recreate();
        SaveRecord(store, call.out, 0, bytes, " ");
        PurgeInput(ec, ctx);
        // The one answer acknowledges the whole reception: it is stored first.
        call.out.blockCount = 1;
        r = AnswerMessage(ec, AcceptMessage(call, &store), 100);
        if (r != WaitResult::Ok)
            return Ended(ec, r);
        ec.Delimiter("ETX");
        return Outcome::Complete;
    }
}

std::string FrendAnswer(std::string_view message)
{
    const auto chars = Chars(DecodeRecord(message));
    if (chars.size() < 2)
        return {};
    const char32_t type = chars[1];
    if (type != 32 && type != 48 && type != 49 && type != 50 && type != 51 && type != 64 && type != 80)
        return {};
    std::string answer = "$";
    answer.push_back(static_cast<char>(type));
    answer.append({'\x00', '\x01', '\x01'});
    answer.push_back(static_cast<char>(type + 2));
    answer.push_back('\x7F');
    return answer;
}

Outcome Jyusin2220(ReceiveCall& call)
{
    auto& ec = call.ec;
    const auto& ctx = call.ctx;
    ReceiveMemory local;
    ReceiveMemory& memory = call.memory ? *call.memory : local;
    ec.ReplyMode = 5;
    ec.Delimiter("ETX");
    BlockStore store(ctx, "c2220", "c2220");
    // Each message is answered as it comes, a result of its own: what a kill left before the quiet
    // end goes over at the next start.
    KeepEachAnsweredBlock(store);
    // Under reply mode 5 the port sends its own five bytes for any answer text; the text stays what
    // the exchange names, so the choice of answered types is kept.
    auto answer = [&](const std::string& message) {
        const std::string text = FrendAnswer(message);
        return text.empty() ? WaitResult::Ok : ec.ASCII(text);
    };
    constexpr RecordWait kFirst{100, 100}, kLater{0, 100};
    for (;;) {
        std::string bytes;
        WaitResult r = FirstRecord(ctx, ec, bytes, kFirst);
        if (r != WaitResult::Ok)
            return Ended(ec, r);
        call.out = Reception{};
        call.out.folder = store.Folder();
        EachBlockAnswered(call.out);
        store.Recreate();
        int n = 0;
        SaveRecord(store, call.out, 0, bytes, " -ASC-");
        PurgeInput(ec, ctx);
        r = ec.WaitMs(100);
        if (r == WaitResult::Ok)
            r = answer(bytes);
        if (r != WaitResult::Ok)
            return Ended(ec, r);
        ec.Delimiter("ETX");
        QuietTimer quiet;
        quiet.Arm(ec, memory.frendIdleMs);
        for (;;) {
            // An empty read leaves the quiet time off: the next message is waited for without limit.
            r = MessageRecord(ctx, ec, quiet, bytes, kLater);
            // A stop in the quiet time ends the reception as the quiet time would: every reading in
            // it was answered, and the analyser holds them as delivered.
            if (r == WaitResult::Idle || StopEndsQuietTime(ec, r, quiet, bytes))
                break;
            if (r != WaitResult::Ok) {
                call.out.unfinished = bytes;  // a message read in part when the stop came
                return Ended(ec, r);
            }
            quiet.Off();
            if (!bytes.empty()) {
                ++n;
                SaveRecord(store, call.out, n, bytes, " -ASC-");
                memory.frendIdleMs = 10000;
                quiet.Arm(ec, memory.frendIdleMs);
            }
            r = ec.WaitMs(100);
            if (r == WaitResult::Ok && !bytes.empty())
                r = answer(bytes);
            if (r != WaitResult::Ok)
                return Ended(ec, r);
        }
        if (!CompleteUnanswered(ctx, store, call.out)) {
            continue;
        }
        call.out.blockCount = n;
        return Outcome::Complete;
    }
}

} // namespace qz::receive
