#include "capture/serial/Ec.h"

#include "capture/serial/Delimiter.h"
#include "serial/TermiosPort.h"

#include <cctype>
#include <cmath>

namespace qz::serial {
namespace {

// The module's error number: no operation sets it, so every message carries 0.
const std::string kErr = "0";

const std::string kNoPort = "対象となるポート番号が指定されていません";

constexpr char kEotByte = 0x04, kEnqByte = 0x05;

std::string NoPort(const char* tag) { return kNoPort + tag + "。Error = " + kErr; }
std::string DcbRead(const char* tag) { return "現在設定値(DCB)の読み込みに失敗しました" + std::string(tag) + "。Error = " + kErr; }
std::string DcbWrite(const char* tag) { return "現在設定値(DCB)の書き込みに失敗しました" + std::string(tag) + "。Error = " + kErr; }

} // namespace

std::unique_ptr<Port> TermiosPortOpener::Open(const std::string& device)
{
    TermiosPort::OpenError error = TermiosPort::OpenError::None;
    auto port = TermiosPort::Open(device, &error);
    setupFailed_ = !port && error == TermiosPort::OpenError::Setup;
    return port;
}

Ec::Ec(EcHost& host, PortOpener& opener, Waiter& waiter) : host_(host), opener_(opener), waiter_(waiter) {}

Ec::~Ec() = default;

void Ec::Fatal(const std::string& pane, const std::string& log)
{
    host_.PortMessage(pane, log);
    throw PortFatal(log);
}

WaitResult Ec::Lost(const std::string& fatalLiteral)
{
    if (ComWait == "1") {
        host_.PortMessage("受信バッファのデータバイト数の読み取りに失敗しました。Waitします(Get InBuffer) Error = " + kErr,
                          "受信バッファのデータバイト数の読み取りに失敗しました。Waitします(Get InBuffer) Error = " + kErr);
        PortWaitState = "2";
        return WaitResult::PortLost;
    }
    Fatal(fatalLiteral);
}

Port* Ec::CurrentOpen()
{
    return current_ > 0 && current_ <= 255 ? table_[current_].port.get() : nullptr;
}

void Ec::SetDevice(int n, std::string device)
{
    if (n >= 1 && n <= 255)
        devices_[n] = std::move(device);
}

std::string Ec::DeviceOf(int n) const
{
    if (n >= 1 && n <= 255 && !devices_[n].empty())
        return devices_[n];
    return TermiosPort::DeviceForNumber(n);
}

int Ec::MapSlotPort(std::string_view setting)
{
    while (!setting.empty() && std::isspace(static_cast<unsigned char>(setting.front())))
        setting.remove_prefix(1);
    while (!setting.empty() && std::isspace(static_cast<unsigned char>(setting.back())))
        setting.remove_suffix(1);
    if (setting.empty())
        return 0;
    bool digits = true;
    for (char c : setting)
        digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (digits)
        return setting.size() > 4 ? 256 : std::stoi(std::string(setting));
    if (setting.front() != '/')
        return 0;
    SetDevice(1, std::string(setting));
    return 1;
}

std::string Ec::PortAndDevice(int n) const
{
    // The number alone does not say which device was meant. A slot that names a path has no port
    // number of its own (it opens as number 1): the path is what it named.
    if (n >= 1 && n <= 255 && !devices_[n].empty()) return devices_[n];
    return std::to_string(n) + " (" + DeviceOf(n) + ")";
}

bool Ec::IsOpen(int n) const
{
    return n >= 1 && n <= 255 && table_[n].port != nullptr;
}

void Ec::COMn(int n)
{
    if (n <= 0) {
        PortTableReset();
        return;
    }
    if (n > 255)
        Fatal("指定されたポート番号は許容範囲にありません(Let COMn) -- Error= " + kErr,
              "指定されたポート番号は許容範囲にありません(Let COMn) -- Error=" + kErr);
    if (table_[n].port) {
        current_ = n;
        return;
    }
    // The exclusive open stands in for the old handle file: a port another program holds is busy.
    auto port = opener_.Open(DeviceOf(n));
    current_ = n;
    const std::string setupFailed = "ポートの標準設定が出来ませんでした(Let COMn)。Error = " + kErr;
    // A device that opened but refused its standard set-up is no busy port: waiting will not help.
    if (!port && opener_.LastSetupFailed())
        Fatal(setupFailed);
    if (!port) {
        if (ComWait == "1") {
            const std::string text =
                "既に使用されているか存在しないポートです。Waitします(Let COMn)。COM = " + PortAndDevice(n);
            host_.PortMessage(text, text);
            PortWaitState = "1";
            return;
        }
        Fatal("既に使用されているか存在しないポートです。別ポートを使用して下さい(Let COMn)。COM = " + PortAndDevice(n));
    }
    // Standard set-up: 9600,n,8,1, no flow control with DTR and RTS on, both queues purged. Every
    // step runs; a failure is reported once at the end, and the port is not kept half set up.
    bool ok = port->SetLine(LineSettings{});
    ok = port->SetFlow(Flow::None) && ok;
    ok = port->Purge(true, true) && ok;
    if (!ok)
        Fatal(setupFailed);
    table_[n].port = std::move(port);
}

void Ec::COMnClose(int n)
{
    if (n <= 0) {
        PortTableReset();
        return;
    }
    if (n > 255 || !table_[n].port)
        return;
    table_[n].port.reset();
    table_[n].delimiter.clear();
    table_[n].timeOut = 0;
    table_[n].DropAhead();
}

void Ec::PortTableReset()
{
    for (int n = 1; n <= 255; ++n) {
        table_[n].delimiter = "CR";
        table_[n].timeOut = 0;
        table_[n].port.reset();
        table_[n].DropAhead();
    }
    current_ = 0;
}

void Ec::Setting(std::string_view lineText)
{
    if (current_ == 0)
        Fatal(NoPort("(Let Setting)"));
    Port* port = CurrentOpen();
    LineSettings now;
    if (!port || !port->GetLine(now))
        Fatal(DcbRead("(Let Setting)"));
    const auto parsed = ParseLineText(lineText, now);
    if (!parsed)
        Fatal("設定文字列の解析に失敗しました(Let Setting)。Error = " + kErr);
    // What Linux cannot run (1.5 stop bits, 4 data bits, odd rates) fails here rather than differ.
    if (!port->SetLine(*parsed))
        Fatal(DcbWrite("(Let Setting)"));
    port->Purge(true, true);
}

std::string Ec::Setting()
{
    if (current_ == 0)
        Fatal(NoPort("(Get Setting)"));
    Port* port = CurrentOpen();
    LineSettings now;
    if (!port || !port->GetLine(now))
        Fatal(DcbRead("(Get Setting)"));
    return FormatSetting(now);
}

void Ec::HandShaking(std::string_view letters)
{
    if (current_ == 0)
        Fatal(NoPort("(Let HandShaking)"));
    Port* port = CurrentOpen();
    Flow now{};
    if (!port || !port->GetFlow(now))
        Fatal(DcbRead("(Let HandShaking)"));
    if (!port->SetFlow(FlowFromLetter(letters)))
        Fatal("ハンドシェークを書き込めませんでした(Let HandShaking)。Error = " + kErr);
}

std::string Ec::HandShaking()
{
    if (current_ == 0)
        Fatal(NoPort("(Get HandShaking)"));
    Port* port = CurrentOpen();
    Flow now{};
    if (!port || !port->GetFlow(now))
        Fatal(DcbRead("(Get HandShaking)"));
    return FlowLetters(now);
}

void Ec::InBuffer(int& size)
{
    if (current_ == 0)
        Fatal(NoPort("(Let InBuffer)"));
    if (size < 2048)
        Fatal("バッファの値が少なすぎます(Let InBuffer)。Error = " + kErr);
    Port* port = CurrentOpen();
    if (!port)
        Fatal("受信バッファサイズの読み取りに失敗しました(Let InBuffer)。Error = " + kErr);
    const std::size_t max = port->MaxInputQueue();
    if (max != 0 && static_cast<std::size_t>(size) > max) {
        const std::string text = "ポートの最大バッファサイズを越えた設定をしようとしました(Let InBuffer)。Error = " + kErr;
        host_.PortMessage(text, text);
        size = static_cast<int>(max);
    }
    if (!port->SetInputQueue(static_cast<std::size_t>(size)))
        Fatal("受信バッファサイズの書き込みに失敗しました(Let InBuffer)。Error = " + kErr);
    LineSettings now;
    if (!port->GetLine(now))
        Fatal(DcbRead("(Let InBuffer)"));
    if (!port->SetLine(now))
        Fatal(DcbWrite("(Let InBuffer)"));
}

int Ec::InBuffer()
{
    if (current_ == 0) {
        if (ComWait == "1") {
            const std::string text = kNoPort + "。Waitします(Get InBuffer)　Error = " + kErr;
            host_.PortMessage(text, text);
            PortWaitState = "1";
            return 0;
        }
        Fatal(NoPort("(Get InBuffer)"));
    }
    Port* port = CurrentOpen();
    const long n = port ? port->Available() : -1;
    if (n < 0) {
        Lost("受信バッファのデータバイト数の読み取りに失敗しました(Get InBuffer)。Error = " + kErr);
        return 0;
    }
    return static_cast<int>(n + static_cast<long>(table_[current_].AheadLeft()));
}

void Ec::TimeOut(int ms)
{
    if (current_ != 0)
        table_[current_].timeOut = ms;
}

int Ec::TimeOut() const
{
    return current_ != 0 ? table_[current_].timeOut : 0;
}

void Ec::Delimiter(std::string_view name)
{
    if (current_ == 0)
        Fatal(NoPort("(Let Delimiter)"));
    table_[current_].delimiter = NormaliseDelimiter(name);
}

std::string Ec::Delimiter()
{
    if (current_ == 0)
        Fatal(NoPort("(Get Delimiter)"));
    return table_[current_].delimiter;
}

Ec::Line Ec::ReadLine(bool fromLastByte, Controls controls)
{
    std::int64_t start = waiter_.NowMs();
    if (current_ == 0)
        Fatal(NoPort("(Get AsciiLine)"));
    Record& rec = table_[current_];
    const int timeOut = rec.timeOut;
    lastLine_.clear();
    lostLine_.clear();
    RecordFramer framer(rec.delimiter);
    const std::string stateLiteral = "受信バッファの状態を取得できませんでした(Get AsciiLine)。Error = " + kErr;
    Line line;
    auto finish = [&](WaitResult end) {
        line.end = end;
        line.bytes = framer.Kept();
        if (!line.bytes.empty() && KeepDelimiter == "1")
            line.bytes.push_back(framer.PadByte());
        return line;
    };
    auto lost = [&] {
        lostLine_ = finish(WaitResult::PortLost).bytes;
        Fatal(stateLiteral);
    };
    for (;;) {
        if (timeOut > 0 && waiter_.NowMs() - start >= timeOut)
            return finish(WaitResult::Idle);
        // Bytes after the delimiter stay in the read-ahead for the next read.
        while (rec.aheadPos < rec.ahead.size()) {
            const char b = rec.ahead[rec.aheadPos++];
            if (controls != Controls::AsData && (b == kEnqByte || b == kEotByte) &&
                framer.ControlByte() != static_cast<unsigned char>(b)) {
                if (b == kEnqByte && framer.Kept().find_first_not_of("\r\n") != std::string::npos) {
                    // Other bytes came first: they are a record of their own, the ENQ opens the next.
                    --rec.aheadPos;
                    return finish(WaitResult::Ok);
                }
                if (b == kEnqByte)
                    framer = RecordFramer(rec.delimiter);  // line ends before an ENQ are no record
                lastLine_.push_back(b);
                framer.Feed(static_cast<unsigned char>(b));
                const std::size_t beforeDelimiter = lastLine_.size();
                TakeTrailingDelimiter(framer);
                unsigned char next = 0;
                const bool joins = controls == Controls::EndRecordJoinEnq || controls == Controls::EndRecordEnqApart;
                if (b == kEotByte && joins && PeekNow(next)) {
                    if (next == kEnqByte && controls == Controls::EndRecordEnqApart) {
                        // the next message's ENQ: it stays queued for the next read
                    } else if (next == kEnqByte) {
                        ++table_[current_].aheadPos;
                        lastLine_.push_back(static_cast<char>(next));
                        framer.Feed(next);
                        TakeTrailingDelimiter(framer);
                    } else if (lastLine_.size() == beforeDelimiter) {
                        continue;  // other characters behind the EOT: they and the EOT are one record
                    }
                }
                return finish(WaitResult::Ok);
            }
            lastLine_.push_back(b);
            if (framer.Feed(static_cast<unsigned char>(b))) {
                if (framer.EndedOnControl() && rec.delimiter == "ETX" && Mcd == "0740")
                    Etx0740Flag = "1";
                return finish(WaitResult::Ok);
            }
        }
        // A record read ends the program on a port it can no longer query, whatever ComWait says:
        // only the count query waits for a lost port.
        const long got = FillAhead();
        if (got < 0)
            lost();
        if (got > 0) {
            if (fromLastByte)
                start = waiter_.NowMs();
            continue;
        }
        if (timeOut > 0 && waiter_.NowMs() - start >= timeOut)
            return finish(WaitResult::Idle);
        const WaitResult r = waiter_.Wait(CurrentOpen(), Waiter::Want::Read, timeOut > 0 ? start + timeOut : -1);
        if (r == WaitResult::Ok)
            continue;
        if (r == WaitResult::PortLost)
            lost();
        return finish(r);
    }
}

bool Ec::PeekNow(unsigned char& b)
{
    Record& rec = table_[current_];
    if (rec.aheadPos >= rec.ahead.size() && FillAhead() <= 0)
        return false;
    Record& now = table_[current_];
    if (now.aheadPos >= now.ahead.size())
        return false;
    b = static_cast<unsigned char>(now.ahead[now.aheadPos]);
    return true;
}

void Ec::TakeTrailingDelimiter(const RecordFramer& framer)
{
    for (int taken = 0; taken < 2; ++taken) {
        unsigned char b = 0;
        if (!PeekNow(b))
            return;
        const bool control = framer.ControlByte() >= 0 && b == framer.ControlByte();
        if (b != '\r' && b != '\n' && !control)
            return;
        ++table_[current_].aheadPos;
        lastLine_.push_back(static_cast<char>(b));
        if (control)
            return;
    }
}

long Ec::FillAhead(std::string_view readFailed)
{
    Port* port = CurrentOpen();
    const long waiting = port ? port->Available() : -1;
    if (waiting <= 0)
        return waiting;
    Record& rec = table_[current_];
    if (rec.aheadPos == rec.ahead.size())
        rec.DropAhead();
    bool failed = false;
    const std::string bytes = port->Read(static_cast<std::size_t>(waiting), &failed);
    if (failed || bytes.empty())
        Fatal(std::string(readFailed) + kErr);
    rec.ahead += bytes;
    return static_cast<long>(bytes.size());
}

WaitResult Ec::NextByte(unsigned char& b, std::int64_t deadlineMs)
{
    if (current_ == 0)
        Fatal(NoPort("(Get Binary)"));
    const std::string stateLiteral = "受信バッファの状態を取得できませんでした(Get Binary)。Error = " + kErr;
    for (;;) {
        Record& rec = table_[current_];
        if (rec.aheadPos < rec.ahead.size()) {
            b = static_cast<unsigned char>(rec.ahead[rec.aheadPos++]);
            return WaitResult::Ok;
        }
        // As the record read: a port that cannot be queried ends the program.
        const long got = FillAhead(kBinaryReadFailed);
        if (got < 0)
            Fatal(stateLiteral);
        if (got > 0)
            continue;
        const WaitResult r = waiter_.Wait(CurrentOpen(), Waiter::Want::Read, deadlineMs);
        if (r == WaitResult::PortLost)
            Fatal(stateLiteral);
        if (r != WaitResult::Ok)
            return r;
    }
}

void Ec::UnreadByte()
{
    if (current_ > 0 && current_ <= 255 && table_[current_].aheadPos > 0)
        --table_[current_].aheadPos;
}

std::string Ec::PeekBytes(std::size_t count, std::int64_t deadlineMs)
{
    if (current_ == 0)
        Fatal(NoPort("(Get Binary)"));
    const std::string stateLiteral = "受信バッファの状態を取得できませんでした(Get Binary)。Error = " + kErr;
    for (;;) {
        Record& rec = table_[current_];
        if (rec.AheadLeft() >= count)
            return rec.ahead.substr(rec.aheadPos, count);
        const long got = FillAhead(kBinaryReadFailed);
        if (got < 0)
            Fatal(stateLiteral);
        if (got > 0)
            continue;
        const WaitResult r = waiter_.Wait(CurrentOpen(), Waiter::Want::Read, deadlineMs);
        if (r == WaitResult::PortLost)
            Fatal(stateLiteral);
        if (r != WaitResult::Ok)
            break;
    }
    const Record& rec = table_[current_];
    return rec.ahead.substr(rec.aheadPos);
}

WaitResult Ec::WaitQuiet(int quietMs)
{
    const std::string literal = "受信バッファのデータバイト数の読み取りに失敗しました(Get InBuffer)。Error = " + kErr;
    for (;;) {
        if (current_ == 0 || FillAhead() < 0)
            return Lost(literal);
        const WaitResult r = waiter_.Wait(CurrentOpen(), Waiter::Want::Read, waiter_.NowMs() + (quietMs > 0 ? quietMs : 0));
        if (r == WaitResult::Idle)
            return WaitResult::Ok;
        if (r == WaitResult::PortLost)
            return Lost(literal);
        if (r != WaitResult::Ok)
            return r;
    }
}

std::optional<std::string> Ec::AsciiLine()
{
    const Line line = ReadLine();
    return line.bytes.empty() ? std::string() : host_.FromPortBytes(line.bytes);
}

std::string Ec::Binary()
{
    if (current_ == 0)
        Fatal(NoPort("(Get Binary)"));
    Record& rec = table_[current_];
    std::string bytes = rec.ahead.substr(rec.aheadPos);
    rec.DropAhead();
    Port* port = CurrentOpen();
    const long waiting = port ? port->Available() : -1;
    if (waiting < 0)
        Fatal("受信バッファの状態を取得できませんでした(Get Binary)。Error = " + kErr);
    if (waiting == 0)
        return bytes;
    bool failed = false;
    const std::string more = port->Read(static_cast<std::size_t>(waiting), &failed);
    if (failed || more.size() != static_cast<std::size_t>(waiting))
        Fatal("バイナリーデータの受信に失敗しました(Get Binary)。Error = " + kErr);
    return bytes + more;
}

WaitResult Ec::ASCII(std::string_view text)
{
    if (text.empty())
        return WaitResult::Ok;
    if (current_ == 0)
        Fatal(NoPort("(Let ASCII)"));
    LineSettings now;
    if (!CurrentOpen() || !CurrentOpen()->GetLine(now))
        Fatal(DcbRead("(Let ASCII)"));
    static constexpr std::string_view kReplies[] = {
        {}, {"\x06\x00", 2}, {"\x06", 1}, {"\x02", 1}, {"\x03", 1}, {"\x02\x00\x06\x00\x03", 5}};
    if (ReplyMode >= 1 && ReplyMode <= 5) {
        const WaitResult r = WaitMs(100);
        if (r != WaitResult::Ok)
            return r;
        return SendBytes(kReplies[ReplyMode]);
    }
    return SendBytes(host_.ToPortBytes(text));
}

WaitResult Ec::SendBytes(std::string_view bytes)
{
    const std::string failLiteral = "文字列送信に失敗しました(Let ASCII)。Error = " + kErr;
    std::int64_t lastProgress = waiter_.NowMs();
    while (!bytes.empty()) {
        Port* port = CurrentOpen();
        if (!port)
            Fatal(failLiteral);
        const long n = port->Write(bytes);
        if (n < 0)
            Fatal(failLiteral);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            lastProgress = waiter_.NowMs();
            continue;
        }
        // Nothing taken: the instrument holds the line off. Wait for room, a stop, or give up after a
        // long stall instead of retrying for ever.
        const WaitResult r = waiter_.Wait(port, Waiter::Want::Write, lastProgress + kSendStallMs);
        if (r == WaitResult::Stopped)
            return r;
        if (r == WaitResult::Idle || r == WaitResult::PortLost)
            Fatal(failLiteral);
    }
    return WaitResult::Ok;
}

std::string Ec::TakeUnread()
{
    if (current_ == 0)
        return {};
    Record& rec = table_[current_];
    std::string unread = rec.ahead.substr(rec.aheadPos);
    rec.DropAhead();
    Port* port = CurrentOpen();
    const long waiting = port ? port->Available() : -1;
    if (waiting > 0)
        unread += port->Read(static_cast<std::size_t>(waiting));
    return unread;
}

std::string Ec::InBufferClear()
{
    if (current_ == 0)
        Fatal(kNoPort + "(InBufferClear) -- Error=" + kErr);
    // Read right before the purge, so that only what comes in between goes unseen. A device that
    // cannot be read here fails the purge too, which reports it.
    std::string dropped = TakeUnread();
    Port* port = CurrentOpen();
    if (!port || !port->Purge(true, false))
        Fatal("受信バッファのクリアに失敗しました(InBufferClear) -- Error= " + kErr,
              "受信バッファのクリアに失敗しました(InBufferClear) -- Error=" + kErr);
    return dropped;
}

WaitResult Ec::WaitMs(int ms)
{
    if (ms <= 0)
        return waiter_.StopRequested() ? WaitResult::Stopped : WaitResult::Ok;
    return waiter_.Sleep(ms);
}

WaitResult Ec::WaitBytes(std::int64_t timeoutMs)
{
    if (current_ > 0 && current_ <= 255 && table_[current_].AheadLeft() > 0)
        return waiter_.StopRequested() ? WaitResult::Stopped : WaitResult::Ok;
    Port* port = CurrentOpen();
    if (!port)
        return Lost("受信バッファのデータバイト数の読み取りに失敗しました(Get InBuffer)。Error = " + kErr);
    const WaitResult r = waiter_.Wait(port, Waiter::Want::Read, timeoutMs < 0 ? -1 : waiter_.NowMs() + timeoutMs);
    if (r == WaitResult::PortLost)
        return Lost("受信バッファのデータバイト数の読み取りに失敗しました(Get InBuffer)。Error = " + kErr);
    return r;
}

} // namespace qz::serial
