#include "capture/receive/RecordArrayReceivers.h"

namespace qz::receive {

using serial::WaitResult;

namespace {

// "データ受信(Write) -- <code> : <time>" in the pane, "QZ_Comm " before it in the capture log.
void DataLine(const capture::CaptureContext& ctx, std::string_view what = "データ受信(Write) -- ")
{
    const std::string text = std::string(what) + ctx.Code4() + " : " + ctx.Now().LogText();
    LogPair(ctx, text, "QZ_Comm " + text);
}

char32_t Third(std::string_view bytes)
{
    const auto c = Chars(DecodeRecord(bytes));
    return c.size() >= 3 ? c[2] : 0;
}


} // namespace

int TympanometerLines(bool fixedMLines, std::string_view oneEar, std::string_view hz, std::string_view shigeki)
{
    const bool both = oneEar.empty() || oneEar == "0";
    if (fixedMLines)
        return both ? 7 : 3;
    if (hz.empty())
        hz = "3";
    if (shigeki.empty())
        shigeki = "1";
    const bool one = shigeki == "1";
    if (both) {
        if (hz == "1")
            return one ? 1 : 0;
        if (hz == "2")
            return one ? 3 : 1;
        if (hz == "3")
            return one ? 5 : 2;
        return 0;
    }
    if (hz == "2")
        return 1;
    if (hz == "3")
        return 2;
    return 0;
}

Outcome Jyusin0070(ReceiveCall& call, const ReceiveRules& rules)
{
    // The pause before the first line and its settle steps; the settle steps of the later lines.
    constexpr RecordWait kFirst{1000, 100};
    constexpr RecordWait kLater{0, 100};
    auto& ec = call.ec;
    const auto& ctx = call.ctx;
    for (;;) {
        std::string bytes;
        WaitResult r = FirstRecord(ctx, ec, bytes, kFirst);
        if (r != WaitResult::Ok)
            return Ended(ec, r);
        call.out = Reception{};
        KeepRecord(call.out, 0, bytes);
        DataLine(ctx);
        int lines = 0;
        const char32_t kind = Third(bytes);
        if (kind == U'J') {
            call.out.dataTypeMark = "J";
            if (!ctx.oneEar.empty() && ctx.oneEar != "0")
                return Outcome::Complete;
            lines = 1;
        } else if (kind == U'M') {
            call.out.dataTypeMark = "M";
            lines = TympanometerLines(rules.fixedMLines, ctx.oneEar, ctx.settings.refrecsHz, ctx.settings.refrecsShigeki);
        } else {
            // An unknown kind is not parsed as whatever kind came before.
            LogLine(ctx, "未対応のデータ種別です -- ");
        }
        int i = 0;
        bool complete = true;
        while (i < lines) {
            r = SettledRecord(ctx, ec, kReceiveTimeoutMs, bytes, kLater);
            if (r == WaitResult::Idle) {
                complete = false;
                break;
            }
            if (r != WaitResult::Ok)
                return Ended(ec, r);
            ++i;
            KeepRecord(call.out, i, bytes);
            if (!bytes.empty())
                DataLine(ctx);
        }
        if (!complete) {
            LogGaveUp(ec, ctx, call.out);
            continue;
        }
        call.out.blockCount = i;
        return Outcome::Complete;
    }
}

Outcome Jyusin1680(ReceiveCall& call)
{
    // The pause before the first line and its settle steps; the settle steps of the later lines.
    constexpr RecordWait kFirst{1000, 100};
    constexpr RecordWait kLater{0, 100};
    auto& ec = call.ec;
    const auto& ctx = call.ctx;
    for (;;) {
        std::string bytes;
        WaitResult r = FirstRecord(ctx, ec, bytes, kFirst);
        if (r != WaitResult::Ok)
            return Ended(ec, r);
        call.out = Reception{};
        call.out.records.resize(2);
        KeepRecord(call.out, 0, bytes);
        DataLine(ctx);
        const char32_t kind = Third(bytes);
        if (kind == U'@') {
            call.out.dataTypeMark2 = "@";
            return Outcome::Complete;
        }
        if (kind == U'D') {
            call.out.dataTypeMark2 = "D";
            if (!ctx.oneEar.empty() && ctx.oneEar != "0")
                return Outcome::Complete;
        } else {
            DataLine(ctx, "未対応の検査項目 -- ");
        }
        int i = 0;
        for (;;) {
            r = SettledRecord(ctx, ec, kReceiveTimeoutMs, bytes, kLater);
            if (r == WaitResult::Idle)
                break;
            if (r != WaitResult::Ok)
                return Ended(ec, r);
            ++i;
            KeepRecord(call.out, i, bytes);
            if (!bytes.empty()) {
                DataLine(ctx);
                call.out.blockCount = i;
                return Outcome::Complete;
            }
        }
        LogGaveUp(ec, ctx, call.out);
    }
}

Outcome Jyusin0601(ReceiveCall& call)
{
    // The pause before the first line and its settle steps; the settle steps of the later lines.
    constexpr RecordWait kFirst{1000, 100};
    constexpr RecordWait kLater{0, 100};
    auto& ec = call.ec;
    const auto& ctx = call.ctx;
    ec.ReplyMode = 0;
    ec.Delimiter("CR");
    std::string bytes;
    WaitResult r = FirstRecord(ctx, ec, bytes, kFirst);
    if (r != WaitResult::Ok)
        return Ended(ec, r);
    BlockStore log(ctx, "", "");
    int n = 0;
    KeepRecord(call.out, 0, bytes);
    log.Log(0, " -ASC-");
    // Every line is kept (the list grows), so the count never names a line that is not there.
    QuietTimer quiet;  // armed from the second line on
    for (;;) {
        ec.Delimiter("CR");
        r = MessageRecord(ctx, ec, quiet, bytes, kLater);
        if (r == WaitResult::Idle || StopEndsQuietTime(ec, r, quiet, bytes))
            break;
        if (r != WaitResult::Ok) {
            call.out.unfinished = bytes;  // a line read in part when the stop came
            return Ended(ec, r);
        }
        quiet.Off();
        // An analyser that ends its lines with CR LF leaves the LF at the head of the next line,
        // where the parser looks for the line's key. The LF of the last line comes alone: it keeps
        // the quiet time running, as a line would.
        if (!bytes.empty() && bytes.front() == '\n') {
            bytes.erase(0, 1);
            if (bytes.empty())
                quiet.Arm(ec, 3000);
        }
        if (bytes.empty())
            continue;
        ++n;
        KeepRecord(call.out, n, bytes);
        log.Log(n, " -ASC-");
        quiet.Arm(ec, 3000);
    }
    call.out.blockCount = n;
    return Outcome::Complete;
}

Outcome Jyusin1270(ReceiveCall& call)
{
    // The pause before the line and its settle steps.
    constexpr RecordWait kFirst{1000, 100};
    auto& ec = call.ec;
    ec.ReplyMode = 2;
    ec.Delimiter("ETX");
    std::string bytes;
    WaitResult r = FirstRecord(call.ctx, ec, bytes, kFirst);
    if (r != WaitResult::Ok)
        return Ended(ec, r);
    KeepRecord(call.out, 0, bytes);
    PurgeInput(ec, call.ctx);
    // The one answer acknowledges the whole reception: its results are stored first.
    r = AnswerMessage(ec, AcceptMessage(call), 500);
    if (r != WaitResult::Ok)
        return Ended(ec, r);
    ec.Delimiter("ETX");
    return Outcome::Complete;
}

Outcome Jyusin1430(ReceiveCall& call)
{
    // The pause before the first line and its settle steps; the settle steps of the later lines.
    constexpr RecordWait kFirst{100, 100};
    constexpr RecordWait kLater{0, 1};
    auto& ec = call.ec;
    const auto& ctx = call.ctx;
    ec.ReplyMode = 2;
    ec.Delimiter("CRLF");
    std::string bytes;
    WaitResult r = FirstRecord(ctx, ec, bytes, kFirst);
    if (r != WaitResult::Ok)
        return Ended(ec, r);
    BlockStore log(ctx, "", "");
    std::string joined = bytes;
    int n = 0;
    log.Log(0, " -ASC-");
    QuietTimer quiet;
    quiet.Arm(ec, 3000);
    call.out.records.resize(11);
    for (;;) {
        ec.Delimiter("CRLF");
        r = MessageRecord(ctx, ec, quiet, bytes, kLater);
        if (r == WaitResult::Idle || StopEndsQuietTime(ec, r, quiet, bytes))
            break;
        if (r != WaitResult::Ok) {
            // Cut short: the lines so far go with the reception, for the frame to keep them raw.
            KeepRecord(call.out, 0, joined);
            call.out.unfinished = bytes;
            return Ended(ec, r);
        }
        quiet.Off();
        KeepRecord(call.out, 10, bytes);
        if (bytes.empty())
            continue;
        // Joined as sent, without a separator: a record that the scale cut over two lines reads
        // whole again. Two measurements within the quiet time meet at the first record's checksum
        // field and the second's opening field, neither of which the parsers read.
        joined += bytes;
        ++n;
        log.Log(n, " ");
        quiet.Arm(ec, 3000);
    }
    KeepRecord(call.out, 0, joined);
    return Outcome::Complete;
}

Outcome Jyusin1330(ReceiveCall& call)
{
    // The pause before the first line and its settle steps; the settle steps of the later lines.
    constexpr RecordWait kFirst{100, 100};
    constexpr RecordWait kLater{0, 1};
    auto& ec = call.ec;
    const auto& ctx = call.ctx;
    const std::string code = ctx.Code4();
    ec.ReplyMode = 2;
    ec.Delimiter("CRLF");
    BlockStore store(ctx, "c" + code, code);
    int n = 0;
    auto endLine = [&] {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", n);
        const std::string text = "受信完了 -- " + code + number + " : " + ctx.Now().LogText();
        LogPair(ctx, text, "QZ_Comm " + text);
    };
    for (;;) {
        std::string bytes;
        n = 0;
        WaitResult r = FirstRecord(ctx, ec, bytes, kFirst, "CRLF");
        if (r != WaitResult::Ok) {
            endLine();
            return Ended(ec, r);
        }
        call.out = Reception{};
        call.out.folder = store.Folder();
        store.Recreate();
        SaveRecord(store, call.out, 0, bytes, " -ASC-");
        QuietTimer quiet;  // armed from the second line on
        for (;;) {
            ec.Delimiter("CRLF");
            r = MessageRecord(ctx, ec, quiet, bytes, kLater);
            if (r == WaitResult::Idle || StopEndsQuietTime(ec, r, quiet, bytes))
                break;
            if (r != WaitResult::Ok) {
                endLine();
                call.out.unfinished = bytes;  // a line read in part when the stop came
                return Ended(ec, r);
            }
            quiet.Off();
            if (!bytes.empty()) {
                ++n;
                SaveRecord(store, call.out, n, bytes, " -ASC-");
                quiet.Arm(ec, 3000);
            }
            // Every pass ends with a pause of 1 ms, an empty line's too; the quiet time runs on.
            r = ec.WaitMs(1);
            if (r != WaitResult::Ok) {
                endLine();
                return Ended(ec, r);
            }
        }
        endLine();
        if (!CompleteUnanswered(call.ctx, store, call.out)) {
            continue;
        }
        call.out.blockCount = n;
        return Outcome::Complete;
    }
}

} // namespace qz::receive
