#pragma once
// The serial capture program's port module `ec`: a table of ports 1..255, one current port that every
// operation works on, line settings, record reads up to a delimiter, block reads, sends with the
// instruments' reply modes, and waits. Its failures are reported through EcHost as the port messages
// and, where they end the program, thrown as PortFatal after the message was reported.
//
// Every wait goes through the Waiter, so a stop ends it (Stopped) instead of turning into an abnormal
// end; the worker that owns the module closes the port afterwards.
#include "serial/Port.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qz::serial {

class RecordFramer;

class EcHost {
public:
    virtual ~EcHost() = default;
    // One failure or warning. `pane` and `log` are the literal with its number (they differ where the
    // window and the capture log use different literals); the host adds the log tail (code, patient ID,
    // entry key, time) and writes the pane first, then the capture log.
    virtual void PortMessage(const std::string& pane, const std::string& log) = 0;
    // Text to and from the instruments' code page (CP932). The bytes are checked: nullopt when one
    // of them does not decode, never a text with a byte guessed.
    virtual std::string ToPortBytes(std::string_view utf8) = 0;
    virtual std::optional<std::string> FromPortBytes(std::string_view bytes) = 0;
};

// Opens a device for the module; the real one is TermiosPortOpener.
class PortOpener {
public:
    virtual ~PortOpener() = default;
    // nullptr when the device is busy or missing, or could not be set up.
    virtual std::unique_ptr<Port> Open(const std::string& device) = 0;
    // True when the last Open found the device free but could not set it up.
    virtual bool LastSetupFailed() const { return false; }
};

class TermiosPortOpener final : public PortOpener {
public:
    std::unique_ptr<Port> Open(const std::string& device) override;
    bool LastSetupFailed() const override { return setupFailed_; }

private:
    bool setupFailed_ = false;
};

// A failure that ends the program; its message went to the host before this was thrown.
class PortFatal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Ec {
public:
    Ec(EcHost& host, PortOpener& opener, Waiter& waiter);
    ~Ec();
    Ec(const Ec&) = delete;
    Ec& operator=(const Ec&) = delete;

    // State the module shares with the capture program (set by its start-up and receive routines).
    std::string Mcd;                  // instrument code, four digits
    // "1": a busy port, and a lost one that the count query or a wait finds, waits instead of
    // ending the program; a record or byte read on a lost port ends it whatever this says.
    std::string ComWait = "0";
    std::string PortWaitState = "0";  // "1" port busy / none current, "2" queue not readable
    int ReplyMode = 0;                // what ASCII sends for an acknowledgement
    std::string KeepDelimiter = "0";  // "1": AsciiLine adds one byte after a non-empty record
    std::string Etx0740Flag = "0";    // "1" after an ETX-ended record of code 0740

    // Device of port number n; /dev/ttyS<n-1> unless set here.
    void SetDevice(int n, std::string device);
    std::string DeviceOf(int n) const;
    // "n (device)", as the busy-port messages name a port.
    std::string PortAndDevice(int n) const;
    // A slot's `Port` value: a number n, or a device path that then stands as port 1. Returns the
    // port number to pass to COMn (0 for an empty or unusable value).
    int MapSlotPort(std::string_view portSetting);

    // Opens port n, or selects it when open; n <= 0 resets every port.
    void COMn(int n);
    int COMn() const { return current_; }
    void COMnClose(int n);
    void PortTableReset();
    bool IsOpen(int n) const;

    void Setting(std::string_view lineText);
    std::string Setting();
    void HandShaking(std::string_view letters);
    std::string HandShaking();
    // Sets the receive queue size; a size above the driver's maximum comes back as that maximum.
    void InBuffer(int& size);
    // Bytes waiting on the current port.
    int InBuffer();
    void TimeOut(int ms);
    int TimeOut() const;
    void Delimiter(std::string_view name);
    std::string Delimiter();

    // One record up to the delimiter or the read time-out, as raw bytes, with how the read ended:
    // Ok (delimiter), Idle (time-out) or Stopped; a port that went away ends the program.
    struct Line {
        std::string bytes;
        WaitResult end = WaitResult::Ok;
    };
    // What a record read does with EOT and ENQ, which instruments of the ENQ/ACK/EOT exchange send
    // without a delimiter behind them.
    enum class Controls {
        AsData,    // bytes like any other: only the delimiter or the time-out ends the record
        // An EOT ends the record it stands in; an ENQ is a record of its own (after other bytes it
        // ends their record and stays for the next read). A delimiter already waiting right behind
        // them is taken with them. Nothing after them is read: the next message's ENQ stays queued.
        EndRecord,
        // The same, but an ENQ already waiting right behind an EOT goes into the EOT's record (the
        // instrument closed one transmission and opened the next within one reception), and other
        // characters already waiting right behind it make it a character of a longer record, read
        // up to the delimiter (only a lone EOT, or one followed by ENQ, ends the record at once).
        EndRecordJoinEnq,
        // The same, but an ENQ right behind the EOT stays for the next read: the EOT ends its
        // message, and the next message is never read as part of it.
        EndRecordEnqApart,
    };
    // With `fromLastByte` the time-out counts from the last byte that came instead of the start of
    // the read, so a record still arriving is never cut and one that stops short ends a time-out
    // after its last byte: the receive routines read a record as soon as its first byte is there.
    Line ReadLine(bool fromLastByte = false, Controls controls = Controls::AsData);
    // Every byte the last ReadLine took off the line, the dropped and ending ones included (what a
    // frame check has to see).
    const std::string& LastLineBytes() const { return lastLine_; }
    // The record the last ReadLine had read when the port went away under it (it then ended the
    // program with PortFatal), as the read would have returned it; empty otherwise. What the
    // instrument sent of it is not lost with the port.
    const std::string& LostLine() const { return lostLine_; }
    // The same record as text, every byte checked (nullopt: a byte does not decode).
    std::optional<std::string> AsciiLine();
    // Every byte waiting now; empty when none is waiting.
    std::string Binary();
    // The next byte of the current port, waiting for it until `deadlineMs` (< 0: no limit); Idle when
    // none came in time. UnreadByte puts the byte just taken back.
    WaitResult NextByte(unsigned char& b, std::int64_t deadlineMs);
    void UnreadByte();
    // The next `count` bytes without taking them, waiting until `deadlineMs` for them to come; fewer
    // when the deadline passed first.
    std::string PeekBytes(std::size_t count, std::int64_t deadlineMs);
    // Sends `text`, or the control bytes of ReplyMode 1..5 after a 100 ms pause. Stopped when a stop
    // came during the pause; a port that took nothing for kSendStallMs, or went away, ends the
    // program with the send's literal (PortFatal), whatever ComWait says.
    WaitResult ASCII(std::string_view text);
    // Sends raw bytes (no reply mode, no conversion).
    WaitResult SendBytes(std::string_view bytes);
    // Discards the receive queue and returns what it held (read ahead, and what the device had
    // waiting right before the purge), so that the caller keeps it: a purge drops nothing without
    // trace.
    [[nodiscard]] std::string InBufferClear();
    // Takes what came and was not handed out yet (read ahead, and what the device holds now) without
    // a purge, for a receiver that ends before it got to those bytes to keep them; empty when no port
    // is open or the device cannot be read.
    [[nodiscard]] std::string TakeUnread();
    // A pause; Stopped when a stop ends it early.
    WaitResult WaitMs(int ms);
    // Waits until bytes are queued on the current port, a stop, or `timeoutMs` (< 0: no limit).
    WaitResult WaitBytes(std::int64_t timeoutMs);
    // Waits until no byte has come for `quietMs` (the bytes stay queued): the end of a block that has
    // no end mark of its own.
    WaitResult WaitQuiet(int quietMs);
    std::int64_t NowMs() { return waiter_.NowMs(); }
    Waiter& waiter() { return waiter_; }
    EcHost& host() { return host_; }

    // Milliseconds without progress after which a send gives up.
    static constexpr std::int64_t kSendStallMs = 30000;

private:
    struct Record {
        std::unique_ptr<Port> port;
        std::string delimiter;
        int timeOut = 0;
        // Bytes taken from the device in one read but not handed out yet: the device is read in
        // blocks, never a byte per call, and nothing read ahead is lost between two messages.
        std::string ahead;
        std::size_t aheadPos = 0;
        std::size_t AheadLeft() const { return ahead.size() - aheadPos; }
        void DropAhead() { ahead.clear(); aheadPos = 0; }
    };
    [[noreturn]] void Fatal(const std::string& pane, const std::string& log);
    [[noreturn]] void Fatal(const std::string& literal) { Fatal(literal, literal); }
    WaitResult Lost(const std::string& fatalLiteral);
    Port* CurrentOpen();
    // The literals that end the program when the port will not give the bytes it holds: the record
    // read's, and the block read's for the byte reads.
    static constexpr std::string_view kAsciiReadFailed = "文字列受信に失敗しました(Get AsciiLine)。Error = ";
    static constexpr std::string_view kBinaryReadFailed = "バイナリーデータの受信に失敗しました(Get Binary)。Error = ";
    // Reads what the device holds now into the current port's read-ahead: the count read, 0 when
    // nothing is there, -1 when the device cannot be queried; a read that fails ends the program
    // with `readFailed`.
    long FillAhead(std::string_view readFailed = kAsciiReadFailed);
    // The next byte when one is there now (read ahead or waiting on the device), without taking it.
    bool PeekNow(unsigned char& b);
    // Takes the delimiter that waits right behind an EOT or ENQ (CR, LF or its control byte, at
    // most two bytes), so that it does not make an empty record of its own.
    void TakeTrailingDelimiter(const RecordFramer& framer);

    EcHost& host_;
    PortOpener& opener_;
    Waiter& waiter_;
    std::array<Record, 256> table_;
    std::array<std::string, 256> devices_;
    int current_ = 0;
    std::string lastLine_;
    std::string lostLine_;
};

} // namespace qz::serial
