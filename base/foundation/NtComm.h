#pragma once
// One serial port with its settings kept in the object and applied all at once when the port opens;
// synchronous byte and text reads and writes, purges, modem lines, DTR, RTS and break. Failures show
// only in the return values. Runs on the same termios core as the capture program's port module.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::serial {
class Port;
class TermiosPort;
}

namespace qz {

class NtComm {
public:
    NtComm();
    // Destroying the object closes a port left open: a descriptor cannot outlive its owner here.
    ~NtComm();
    NtComm(const NtComm&) = delete;
    NtComm& operator=(const NtComm&) = delete;

    // Port n is the device /dev/ttyS<n-1> unless DeviceName names one. The number is read back as
    // 8 bits: one above 255 (stored by OpenPort2) throws std::overflow_error.
    std::uint8_t PortNumber() const;
    void PortNumber(std::uint8_t n) { portNumber_ = n; }
    const std::string& DeviceName() const { return deviceName_; }
    void DeviceName(std::string path) { deviceName_ = std::move(path); }

    std::uint32_t BaudRate() const { return baudRate_; }
    void BaudRate(std::uint32_t b) { baudRate_ = b; }
    // Windows codes: parity 0 none, 1 odd, 2 even, 3 mark, 4 space; stop bits 0 one, 1 one and a
    // half, 2 two. A value outside 0..255 throws std::overflow_error and changes nothing.
    std::int32_t Parity() const { return parity_; }
    void Parity(std::int32_t v);
    std::int32_t DataBits() const { return dataBits_; }
    void DataBits(std::int32_t v);
    std::int32_t StopBits() const { return stopBits_; }
    void StopBits(std::int32_t v);
    // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 DTR/DSR; any other value clears flow control and line control.
    int Handshake() const;
    void Handshake(int v);
    std::int32_t TimeOut() const { return timeOut_; }
    void TimeOut(std::int32_t ms) { timeOut_ = ms; }

    bool CD();
    bool Dtr() const { return dtr_; }
    void Dtr(bool on);
    bool Dsr();
    bool Rts() const { return rts_; }
    void Rts(bool on);
    bool Cts();
    bool RI();
    void Break(bool on);

    std::int32_t WriteBufferSize() const { return writeBufferSize_; }
    void WriteBufferSize(std::int32_t n) { writeBufferSize_ = n; }
    std::int32_t ReadBufferSize() const { return readBufferSize_; }
    void ReadBufferSize(std::int32_t n) { readBufferSize_ = n; }
    // Bytes in the output / input queue; -1 when the port is not open or cannot be queried.
    std::int32_t WriteBufferDataSize();
    std::int32_t ReadBufferDataSize();

    // The open device for a byte loop that waits on it itself (poll on its descriptor); nullptr
    // while no port is open.
    serial::Port* Device();

    bool OpenPort1();
    // Stores the number as given (not cut to 8 bits), then opens as OpenPort1.
    bool OpenPort2(std::int32_t n);
    bool ClosePort();

    bool WriteBinary(const std::vector<std::uint8_t>& bytes);
    // Text goes out as CP932.
    bool WriteText(std::string_view utf8);
    // Every byte waiting now (empty when none).
    std::vector<std::uint8_t> ReadBinary1();
    // Exactly `length` bytes within the time-outs, else empty (bytes of a short read are dropped).
    std::vector<std::uint8_t> ReadBinary2(std::int32_t length);
    std::string ReadText1();
    std::string ReadText2(std::int32_t length);
    bool ClearWriteBuffer();
    bool ClearReadBuffer();

    // The flag word as the Windows device-control block holds it (flow and line control bits).
    std::uint32_t FlagWord() const { return flags_; }

private:
    bool ModemBit(int bit);

    std::int32_t portNumber_ = 1;
    std::string deviceName_;
    std::uint32_t baudRate_ = 9600;
    std::int32_t parity_ = 0;
    std::int32_t dataBits_ = 8;
    std::int32_t stopBits_ = 0;
    std::uint32_t flags_ = 0x0001;  // binary mode only: DTR and RTS control disabled until Handshake
    std::int32_t timeOut_ = 1000;
    std::int32_t readBufferSize_ = 102400;
    std::int32_t writeBufferSize_ = 102400;
    bool dtr_ = false;
    bool rts_ = false;
    std::unique_ptr<serial::TermiosPort> port_;
};

} // namespace qz
