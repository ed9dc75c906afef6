#include "capture/shell/ReceiveLoop.h"

#include "capture/common/ProcessNames.h"
#include "capture/common/CheckedRecord.h"

#include "capture/common/BlockFile.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/parsers/registry/ParserTable.h"
#include "capture/receive/LeftReception.h"
#include "capture/receive/ReceiveTable.h"
#include "capture/serial/Ec.h"
#include "capture/shell/WindowReceivers.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace qz::shell {
namespace {

using serial::WaitResult;

// How much of a record's opening bytes tells a record sent anew from the rest of one that was cut.
constexpr std::size_t kCutHeadBytes = 16;

bool Contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

std::string Trim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// The text without its last character (a multi-byte character goes whole).
std::string WithoutLastChar(std::string_view s)
{
    if (s.empty()) return {};
    std::size_t end = s.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return std::string(s.substr(0, end));
}

std::vector<std::string> SplitComma(const std::string& s)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto pos = s.find(',', start);
        out.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) return out;
        start = pos + 1;
    }
}

// Stop bits in their shortest decimal form (1, 1.5, 2).
std::string ShortNumber(float v)
{
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : "0";
}

std::string DelimiterName(const std::string& code)
{
    if (code == "1") return "ETB";
    if (code == "2") return "CRLF";
    if (code == "3") return "EOT";
    return "ETX";
}

} // namespace

std::size_t CharCount(std::string_view utf8)
{
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool PrepareEntry0910(std::string& entry, const std::string& yymmdd)
{
    if (entry.empty() || entry.front() == '\x02') return true;
    if (auto p = entry.find('\x02', 1); p != std::string::npos) {
        entry = WithoutLastChar(std::string_view(entry).substr(p));
        return true;
    }
    auto p = entry.find("8a");
    if (p == std::string::npos) return false;
    entry = "\x02" "01" + yymmdd + std::string(20, ' ') + WithoutLastChar(std::string_view(entry).substr(p));
    return true;
}

namespace {

// What the parser of a reception gets from it.
void TakeReception(const receive::Reception& r, ShellState& state, parsers::ParseInput& in)
{
    in.records = r.records;
    in.undecoded = r.undecoded;
    in.blockCount = r.blockCount;
    in.folder = r.folder;
    in.frameFault = r.frameFault;
    in.framedLineFeeds = r.framedLineFeeds;
    in.cutShort = r.cutShort;
    // The kind of this message only: an unknown kind runs no parser rather than the last one's.
    state.dataTypeMark = r.dataTypeMark;
    state.dataTypeMark2 = r.dataTypeMark2;
}

} // namespace

RoutineEnd RunRegisteredRoutine(RoutineCall& c)
{
    receive::ReceiveCall call{c.ec, c.ctx, {}, &c.state.receiveMemory};
    if (c.keep)
        call.keep = [&c](const receive::Reception& r) {
            parsers::ParseInput in;
            TakeReception(r, c.state, in);
            const receive::Stored stored = c.keep(in);
            // Kept: the next start has nothing of it to take up (a further message of the
            // transmission marks its folder anew).
            if (stored == receive::Stored::Kept) receive::SettleLeft(r.folder);
            return stored;
        };
    // Through the receive frame: a reception that a stop or a lost port cuts short is kept raw there.
    receive::Outcome outcome;
    if (const WindowReceiver own = FindWindowReceiver(c.plan.routine)) {
        outcome = receive::RunReception(call, own);
    } else if (const receive::ReceiveEntry* e = receive::FindReceiveRoutine(c.ctx.Code4())) {
        outcome = receive::RunReception(call, e->run);
    } else {
        return RoutineEnd::Missing;
    }
    switch (outcome) {
    case receive::Outcome::Stopped: return RoutineEnd::Stopped;
    case receive::Outcome::PortLost: return RoutineEnd::PortLost;
    case receive::Outcome::Complete: break;
    }
    TakeReception(call.out, c.state, c.out);
    c.stored = call.out.stored;
    return RoutineEnd::Complete;
}

parsers::ParserRoutine RegisteredParser(std::string_view routine)
{
    for (const auto& e : parsers::ParserEntries())
        if (e.routine == routine) return e.run;
    return nullptr;
}

ReceiveLoop::ReceiveLoop(capture::CaptureContext& ctx, serial::Ec& ec, ShellState& state, LoopHost& host)
    : ctx_(ctx), ec_(ec), state_(state), host_(host), runRoutine_(RunRegisteredRoutine),
      findParser_(RegisteredParser)
{
}

bool ReceiveLoop::Stopped() const
{
    return (ctx_.process && ctx_.process->stopFlag.load()) || ec_.waiter().StopRequested();
}

void ReceiveLoop::Log(std::string_view message, bool wide)
{
    capture::LogMessage(ctx_, message, wide ? capture::PaneSpacing::Wide : capture::PaneSpacing::Normal);
}

bool ReceiveLoop::OpenPort()
{
    ec_.Mcd = ctx_.Code4();
    ec_.ComWait = ctx_.settings.comWait;
    int port = 0;
    for (;;) {
        ec_.PortWaitState = "0";
        port = ec_.MapSlotPort(ctx_.settings.port);
        ec_.COMn(port);
        if (Stopped()) return false;
        if (ec_.PortWaitState != "1") break;
        if (ec_.WaitMs(10000) == WaitResult::Stopped) return false;
    }
    Log("通信開始:");
    const auto& s = ctx_.settings;
    ec_.Setting(std::to_string(s.baudRate) + "," + s.parity + "," + std::to_string(s.dataBits) + "," +
                ShortNumber(s.stopBits));
    ec_.HandShaking(s.handshake);
    ec_.Delimiter(DelimiterName(s.delimiter));
    ec_.TimeOut(s.timeOut);
    int queue = 20480;
    ec_.InBuffer(queue);
    const std::string condition = std::to_string(ec_.COMn()) + ":" + ec_.Setting() + ":" + ec_.HandShaking() + ":" +
                                  ec_.Delimiter() + ":" + std::to_string(ec_.TimeOut()) + ":" +
                                  std::to_string(ec_.InBuffer());
    capture::LogPaneAndFile(ctx_, "通信条件(Condition) " + condition, "通信条件： " + condition);
    Log("受信開始(Wait) -- ", true);
    return !Stopped();
}

ReceiveLoop::Got ReceiveLoop::JyusinRecord(int index)
{
    if (index < 0 || index >= ShellState::kRecordCount) return Got::Record;
    const RecordRules& rules = RecordRulesOf(ctx_.mcd);
    const int slowPoll = rules.pollPauseMs;
    std::string accumulator;
    bool joining = false;
    // The read time-out cut a record: what comes up to the next delimiter is its rest, no record.
    bool afterCut = false;
    std::string cutHead;  // the first bytes of the record the read time-out cut
    auto lost = [&] { return ec_.PortWaitState == "2"; };
    // A port that failed is closed here, so that the loop's next opening opens the device anew
    // instead of selecting the dead one.
    auto closeSlotPort = [&] { ec_.COMnClose(ec_.MapSlotPort(ctx_.settings.port)); };
    auto portLost = [&] {
        closeSlotPort();
        return Got::PortLost;
    };
    for (;;) {
        if (!rules.delimiter.empty()) ec_.Delimiter(rules.delimiter);

        int count = 0;
        for (;;) {
            if (slowPoll && ec_.WaitMs(slowPoll) == WaitResult::Stopped) return Got::Stopped;
            if (ec_.COMn() == 0) {
                // No port is current: the module ends the program, or (ComWait "1") says to wait
                // for one; then the wait goes on after ten seconds.
                ec_.InBuffer();
                if (ec_.PortWaitState == "1") {
                    if (ec_.WaitMs(10000) == WaitResult::Stopped || Stopped()) return Got::Stopped;
                    ec_.PortWaitState = "0";
                    closeSlotPort();
                    continue;
                }
            }
            const WaitResult r = ec_.WaitBytes(-1);
            if (r == WaitResult::Stopped || Stopped()) return Got::Stopped;
            if (r == WaitResult::PortLost || lost()) return portLost();
            count = ec_.InBuffer();
            if (lost()) return portLost();
            if (count != 0) break;
        }
        // The instrument may still be sending: read only once the count stops changing.
        for (;;) {
            if (ec_.WaitMs(100 + slowPoll) == WaitResult::Stopped || Stopped()) return Got::Stopped;
            const int again = ec_.InBuffer();
            if (lost()) return portLost();
            if (again == count) break;
            count = again;
        }
        const serial::Ec::Line line = ec_.ReadLine();
        const auto keepRaw = [&] {
            capture::KeepRawBytes(ctx_, line.bytes, std::atoi(ctx_.mcd.c_str()), ctx_.Now().Stamp(), 1);
        };
        if (line.end == WaitResult::Stopped || line.end == WaitResult::PortLost) {
            // A stop or a lost port in the middle of a record: what came of it is kept, not thrown away.
            if (!line.bytes.empty())
                keepRaw();
            return line.end == WaitResult::Stopped ? Got::Stopped : portLost();
        }
        if (line.end == WaitResult::Idle && !line.bytes.empty()) {
            // The read time-out ran out before the delimiter: the record is unfinished. It is kept
            // raw and said, never parsed, and nothing of it joins the next one.
            if (joining)
                capture::KeepRawText(ctx_, accumulator, std::atoi(ctx_.mcd.c_str()), ctx_.Now().Stamp(), 1);
            keepRaw();
            Log("受信Err(TimeOut)：区切りのない受信を破棄しました -- ");
            accumulator.clear();
            joining = false;
            afterCut = true;
            cutHead = line.bytes.substr(0, kCutHeadBytes);
            continue;
        }
        // What comes up to the next delimiter is the cut record's rest, unless it opens the way the
        // cut record opened: then the instrument gave the cut one up and sent a record anew.
        if (std::exchange(afterCut, false) && !line.bytes.empty() && line.bytes.rfind(cutHead, 0) != 0) {
            // The rest of the record cut before: kept raw beside its first part, never parsed.
            keepRaw();
            Log("受信Err(TimeOut)：区切りのない受信の残りを破棄しました -- ");
            continue;
        }
        // A lone delimiter is no record, also not the second half of a joined one: wait again.
        if (line.bytes.empty()) continue;
        // A record read whole is stored even when a stop came meanwhile: the loop parses what it
        // has in hand and ends before the next record. Its bytes are checked: one that does not
        // decode leaves its entry empty and is refused by the parse (with the part it was to join).
        std::string& entry = state_.records[static_cast<std::size_t>(index)];
        const std::string bytes = joining ? ec_.host().ToPortBytes(accumulator) + line.bytes : line.bytes;
        const std::optional<std::string> checked = capture::CheckedRecordText(line.bytes, undecoded_);
        if (!checked) {
            undecoded_.back().bytes = bytes;
            entry.clear();
            Log("受信完了(Edit) -- ");
            return Got::Record;
        }
        const std::string& record = *checked;
        entry = joining ? accumulator + record : record;

        if (CharCount(entry) < rules.shortBelow) {
            keepRaw();  // read over by the next record, so kept as it came
            Log("受信Err(Edit)<10 -- ");
            continue;
        }
        if (rules.firstUnsaid && index < 1) return Got::Record;
        if (rules.joinBelowCommas > 0 && !joining) {
            std::size_t commas = 0;
            for (char c : entry) commas += c == ',';
            if (commas < rules.joinBelowCommas) {
                accumulator = entry;
                joining = true;
                continue;
            }
        }
        Log("受信完了(Edit) -- ");
        return Got::Record;
    }
}

ReceiveLoop::Stage ReceiveLoop::Receive(const DispatchEntry* entry, parsers::ParseInput& input)
{
    undecoded_.clear();
    const Stage stage = ReceiveStage(entry, input);
    if (undecoded_.empty())
        return stage;
    if (stage != Stage::InHand) {
        // Not parsed: what did not decode is kept as it came, as the records beside it are.
        for (const capture::UndecodedRecord& bad : undecoded_)
            capture::KeepRawBytes(ctx_, bad.bytes, std::atoi(ctx_.mcd.c_str()), ctx_.Now().Stamp(), 1);
        undecoded_.clear();
        return stage;
    }
    // The records of a reception in several records make one sample: one that does not decode takes
    // the others with it (kept raw), and the parse refuses it with nothing else to read.
    const StageSpec plan = entry ? entry->stage : StageOf(ctx_.mcd);
    if (plan.stage != qz::shell::Stage::SingleRecord) {
        receive::KeepReceived(ctx_, input.records);
        input = parsers::ParseInput{};
    }
    input.undecoded = std::move(undecoded_);
    undecoded_.clear();
    return stage;
}

ReceiveLoop::Stage ReceiveLoop::ReceiveStage(const DispatchEntry* entry, parsers::ParseInput& input)
{
    const StageSpec plan = entry ? entry->stage : StageOf(ctx_.mcd);
    auto& rec = state_.records;
    auto take = [&](int from, int to) {
        input.records.assign(rec.begin() + from, rec.begin() + std::min(to, ShellState::kRecordCount - 1) + 1);
    };
    // A stop ends a multi-record reception before its next record; a record already read stays in
    // hand and is parsed.
    auto one = [&](int i) -> std::optional<Stage> {
        switch (JyusinRecord(i)) {
        case Got::Stopped: return Stage::Stopped;
        case Got::PortLost: return Stage::Reopen;
        case Got::Record: break;
        }
        return std::nullopt;
    };
    // A reception that a stop or a lost port ends after some of its records is not parsed; the
    // records it had are kept as raw data rather than left to be overwritten.
    auto more = [&](int i, int first) -> std::optional<Stage> {
        const std::optional<Stage> s = i > first && Stopped() ? std::optional<Stage>(Stage::Stopped) : one(i);
        if (s && i > first)
            receive::KeepReceived(ctx_, std::vector<std::string>(rec.begin() + first, rec.begin() + i));
        return s;
    };

    switch (plan.stage) {
    case qz::shell::Stage::NoReception:
        return Stage::InHand;
    case qz::shell::Stage::SingleRecord: {
        if (auto s = one(0)) return *s;
        take(0, 0);
        if (plan.record.readTwice) input.records.push_back(rec[0]);
        return entry && undecoded_.empty() ? Check(*entry, input) : Stage::InHand;
    }
    case qz::shell::Stage::FixedRecords:
    case qz::shell::Stage::OneOrBothEars: {
        const int last = plan.stage == qz::shell::Stage::OneOrBothEars && ctx_.oneEar != "0" ? 0 : plan.last;
        for (int i = 0; i <= last; ++i)
            if (auto s = more(i, 0)) return *s;
        take(0, last);
        return Stage::InHand;
    }
    case qz::shell::Stage::UntilCom: {
        // The stage switches to ETX part-way. The ammonia analyser keeps ETX for the rest of the
        // run once switched; the others start each reception again on the slot's delimiter.
        if (plan.endIndex != EndIndex::Code1940) ec_.Delimiter(DelimiterName(ctx_.settings.delimiter));
        int end = plan.last + 1;
        for (int i = 0; i <= plan.last; ++i) {
            if (auto s = more(i, 0)) return *s;
            if (Trim(rec[i].size() > 46 ? std::string_view(rec[i]).substr(46, 4) : "") == "COM." ||
                Contains(rec[i], "COM.")) {
                end = i;
                break;
            }
            if (i == plan.switchAfter) ec_.Delimiter("ETX");
        }
        if (plan.endIndex == EndIndex::Code0850) state_.endIndex0850 = end;
        if (plan.endIndex == EndIndex::Code1940) state_.endIndex1940 = end;
        take(0, std::min(end, plan.last));
        return Stage::InHand;
    }
    case qz::shell::Stage::UntilHash2: {
        int end = 2;
        for (int i = 0; i <= plan.last; ++i) {
            if (auto s = more(i, 0)) return *s;
            if (Contains(rec[i], "#2,")) {
                end = i;
                if (plan.record.saysEnd)
                    capture::CaptureLogWrite(ctx_, "0", "終了判定 --(I:) " + std::to_string(i) + ctx_.Tail());
                break;
            }
        }
        state_.endIndex0870 = end;
        take(0, std::min(end, plan.last));
        return Stage::InHand;
    }
    case qz::shell::Stage::Blocks0290: {
        const auto folder =
            std::filesystem::path(ctx_.baseFolder) / capture::ProcessName(ctx_, capture::Kept::BlockFolder, "c290");
        int i = 1;
        for (; i < ShellState::kRecordCount; ++i) {
            if (auto s = more(i, 1)) return *s;
            if (rec[i].empty()) continue;
            if (i == 1) {
                std::error_code ec;
                std::filesystem::remove_all(folder, ec);
                std::filesystem::create_directories(folder, ec);
            }
            capture::RecordFileWrite2(folder, "c290", std::to_string(i), rec[i]);
            if (Contains(rec[i], "END OF DATA")) break;
        }
        take(0, i);
        input.records[0].clear();
        input.blockCount = std::min(i, ShellState::kRecordCount - 1);
        input.folder = folder;
        return Stage::InHand;
    }
    case qz::shell::Stage::Joined0370: {
        rec[0].clear();
        for (int i = 1; i < ShellState::kRecordCount; ++i) {
            if (auto s = more(i, 1)) return *s;
            rec[0] += rec[i];
            if (CharCount(rec[i]) >= 350) break;
        }
        take(0, 0);
        return Stage::InHand;
    }
    case qz::shell::Stage::Routine: {
        RoutineCall call{plan, ec_, ctx_, state_, input};
        // A message that the routine takes as one kept already (sent again) runs no parser: it
        // ends no program either.
        keptParse_ = Parse::Skipped;
        if (entry)
            call.keep = [this, entry](parsers::ParseInput& in) { return KeepNow(*entry, in); };
        switch (runRoutine_(call)) {
        case RoutineEnd::Complete:
            return call.stored == receive::Stored::Kept      ? Stage::Kept
                   : call.stored == receive::Stored::Refused ? Stage::Refused
                                                              : Stage::InHand;
        case RoutineEnd::Stopped: return Stage::Stopped;
        case RoutineEnd::PortLost: return Stopped() ? Stage::Stopped : Stage::Reopen;
        case RoutineEnd::Missing: return Stage::Unsupported;
        }
    }
    }
    return Stage::InHand;
}

ReceiveLoop::Stage ReceiveLoop::Check(const DispatchEntry& entry, parsers::ParseInput& input)
{
    auto& rec = state_.records;
    auto warn = [&](std::string_view message) {
        // These warnings carry the code and the time, without patient ID and entry key.
        const std::string text = std::string(message) + ctx_.Code4() + ":" + ctx_.Now().LogText();
        capture::LogPaneAndFile(ctx_, text, text);
    };
    // A transmission the check drops is not parsed, but it is kept as it came.
    auto keepDropped = [&] {
        capture::KeepRawText(ctx_, rec[0], std::atoi(ctx_.mcd.c_str()), ctx_.Now().Stamp(), 1);
    };
    switch (entry.check) {
    case qz::shell::Check::None: break;
    case qz::shell::Check::Nines:
        if (rec[0].rfind("99999999", 0) == 0) {
            keepDropped();
            Log("受信データ(99999999)を解析せずに保存しました -- ");
            return Stage::Dropped;
        }
        break;
    case qz::shell::Check::ShortRecord:
        if (CharCount(rec[0]) < 10) {
            warn("データ<10(Warning) -- ");
            keepDropped();
            return Stage::Dropped;
        }
        break;
    case qz::shell::Check::PortLost:
        if (ec_.PortWaitState == "2") return Stage::Reopen;
        break;
    case qz::shell::Check::Join1400:
        rec[1] += rec[0];
        if (!rec[0].empty() && rec[0].back() != '\x1a') {
            warn("データ中途受信（LOOP） -- ");
            return Stage::Dropped;
        }
        input.records = {rec[0], rec[1]};
        break;
    case qz::shell::Check::Reply2760: {
        // The reply acknowledges the transmission: it goes once its results are stored, and not at
        // all when they could not be kept (its exchange knows no negative reply).
        if (ec_.WaitMs(100) == WaitResult::Stopped) return Stage::Stopped;
        const receive::Stored stored = KeepNow(entry, input);
        if (stored == receive::Stored::Refused) return Stage::Refused;
        ec_.ReplyMode = 5;
        ec_.ASCII("STXACKETX");
        return stored == receive::Stored::Kept ? Stage::Kept : Stage::InHand;
    }
    case qz::shell::Check::Skip2960: {
        const auto fields = SplitComma(rec[0]);
        if (fields.size() >= 10 && fields[9] == "5") {
            Log("途中判定のためスキップ -- ");
            keepDropped();
            return Stage::Dropped;
        }
        break;
    }
    }
    return Stage::InHand;
}

void ReceiveLoop::Unsupported(const parsers::ParseInput& input)
{
    Log("システムエラー：未対応機器 -- ", true);
    // Nothing received is dropped: the reception is kept as raw data whatever the slot's Log says.
    KeepInput(input);
    receive::SettleLeft(input.folder);
}

bool ReceiveLoop::KeepInput(const parsers::ParseInput& input)
{
    bool kept = true, any = false;
    std::string raw;
    for (const auto& r : input.records) {
        if (&r != &input.records.front()) raw += "\r\n";
        raw += r;
        any = any || !r.empty();
    }
    if (any)
        kept = !capture::KeepRawText(ctx_, raw, std::atoi(ctx_.mcd.c_str()), ctx_.Now().Stamp(), 1).empty();
    for (const capture::UndecodedRecord& bad : input.undecoded)
        kept = !capture::KeepRawBytes(ctx_, bad.bytes, std::atoi(ctx_.mcd.c_str()), ctx_.Now().Stamp(), 1).empty() && kept;
    return kept;
}

ReceiveLoop::Parse ReceiveLoop::Dispatch(const DispatchEntry& entry, parsers::ParseInput& input)
{
    std::string_view name;
    const MarkParsers marks = MarkParsersOf(entry.choice);
    switch (entry.choice) {
    case ParserChoice::Named: name = entry.parser; break;
    case ParserChoice::NoParser: break;
    case ParserChoice::ByMark0070:
    case ParserChoice::ByMark1670:
        if (state_.dataTypeMark == "J") name = ctx_.oneEar == "1" ? marks.oneEarJ : marks.otherJ;
        else if (state_.dataTypeMark == "M") name = marks.m;
        break;
    case ParserChoice::ByMark1680:
        if (state_.dataTypeMark2 == "@") name = marks.oneEarJ;
        else if (state_.dataTypeMark2 == "D") name = marks.otherJ;
        break;
    case ParserChoice::ByEar1310: name = ctx_.oneEar == "1" ? marks.oneEarJ : marks.otherJ; break;
    case ParserChoice::Prepared0910:
    case ParserChoice::Prepared0911: {
        if (input.records.empty()) input.records.emplace_back();
        const std::string ymd = ctx_.Now().Ymd();
        if (!PrepareEntry0910(input.records[0], ymd.substr(2, 6))) {
            // A record with neither STX nor "8a" is not parsed, and it is not lost either.
            if (KeepInput(input))
                Log("結果のない受信データを保存しました -- ");
            return Parse::Skipped;
        }
        state_.records[0] = input.records[0];
        name = marks.oneEarJ;
        break;
    }
    }
    notKept_ = false;
    leftInWork_.clear();
    if (name.empty()) {
        // A branch without a parser: the reception is kept as raw data, not thrown away.
        notKept_ = !KeepInput(input);
        return Parse::Done;
    }
    const parsers::ParserRoutine routine = findParser_(name);
    if (!routine) return Parse::Unsupported;
    {
        std::lock_guard lock(state_.parseMutex);
        const parsers::ParseReport report = parsers::RunParser(routine, ctx_, input);
        // The loop's own log lines (the end after one reception among them) name the patient and
        // entry key of the reception just parsed.
        ctx_.curKanjyaId = report.kanjyaId;
        ctx_.curEntryKey = report.entryKey;
        state_.NoteParse(report.kanjyaId, report.entryKey);
        notKept_ = report.notKept;
        leftInWork_ = report.leftInWork;
        // No result came of it, not even an error line (a message of a kind the parser does not
        // read, a record it gives no line for; an empty file goes over where the parser's rule says
        // so): the reception is kept raw with a log line, not left to the next reception's folder.
        // One the parser kept raw already (the slot's Log, a record it refused) has its copy. A
        // transmission of control bytes alone (an ENQ and its EOT, as an analyser opens and closes
        // the line with nothing to send) holds nothing to keep.
        bool text = !input.undecoded.empty();
        for (const std::string& r : input.records)
            text = text || receive::CarriesText(r);
        if (text && report.resultLines == 0 && !report.errorLine && !report.notKept && !report.failed &&
            (report.rawKept || KeepInput(input)))
            Log("結果のない受信データを保存しました -- ");
    }
    if (entry.stage.record.clearsAfterParse)
        for (auto& r : state_.records) r.clear();
    return Parse::Done;
}

receive::Stored ReceiveLoop::KeepNow(const DispatchEntry& entry, parsers::ParseInput& input)
{
    keptParse_ = Dispatch(entry, input);
    // An unsupported code ends the program after the routine, as it does when stored then.
    if (keptParse_ == Parse::Unsupported) return receive::Stored::Later;
    if (!notKept_) return receive::Stored::Kept;
    for (const auto& work : leftInWork_) capture::WithdrawWorkFile(work);
    receive::RefuseReception(ctx_, input.records);
    return receive::Stored::Refused;
}

void ReceiveLoop::TakeUpLeft()
{
    const DispatchEntry* entry = FindDispatch(ctx_.mcd);
    if (!entry) return;
    receive::TakeUpLeftReceptions(ctx_, [&](const receive::Reception& r) {
        parsers::ParseInput in;
        TakeReception(r, state_, in);
        return KeepNow(*entry, in);
    });
}

ReceiveLoop::End ReceiveLoop::Run()
{
    try {
        // What a killed run left in its reception folder, before anything new is received.
        TakeUpLeft();
        for (;;) {
            if (!OpenPort()) return End::Stopped;
            bool reopen = false;
            while (!reopen) {
                if (ec_.WaitMs(1) == WaitResult::Stopped || Stopped()) return End::Stopped;
                capture::SayUntaken(ctx_);  // what a flood of stray bytes left unsaid, once its minute is over
                parsers::ParseInput input;
                const DispatchEntry* entry = FindDispatch(ctx_.mcd);
                const Stage stage = Receive(entry, input);
                // Once the reception is dealt with below, the next start has nothing of it to take up.
                const auto settled = [&] { receive::SettleLeft(input.folder); };
                switch (stage) {
                case Stage::Stopped: return End::Stopped;
                case Stage::Dropped: settled(); continue;
                case Stage::Refused: settled(); continue;  // not acknowledged: the instrument is to send it again
                case Stage::Kept: break;
                case Stage::Unsupported: Unsupported(input); return End::Unsupported;
                case Stage::Reopen:
                    if (Stopped() || ec_.WaitMs(10000) == WaitResult::Stopped) return End::Stopped;
                    reopen = true;
                    continue;
                case Stage::InHand: break;
                }
                // A reception in hand is parsed even when a stop came meanwhile: it may have been
                // acknowledged already, and nothing received is thrown away.
                if (!entry) {
                    Unsupported(input);
                    return End::Unsupported;
                }
                const Parse parsed = stage == Stage::Kept ? keptParse_ : Dispatch(*entry, input);
                if (parsed == Parse::Unsupported) {
                    Unsupported(input);
                    return End::Unsupported;
                }
                // Answered already, or never answered: what could not be kept stays as raw data.
                if (stage == Stage::InHand && notKept_) receive::KeepUnstored(ctx_, input.records);
                settled();
                if (parsed == Parse::Done && (ctx_.settings.idEntry == "2" || ctx_.settings.idEntry == "3")) {
                    if (ctx_.process) ctx_.process->stopFlag = true;
                    host_.EndProgram();
                    return End::ProgramEnded;
                }
                if (Stopped()) return End::Stopped;
            }
        }
    } catch (const serial::PortFatal&) {
        return End::Fatal;
    } catch (const capture::ProgramEnd&) {
        return End::Fatal;
    }
}

} // namespace qz::shell
