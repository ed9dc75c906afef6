#include "capture/receive/FrameCheck.h"

#include "capture/receive/ReceiveFrame.h"
#include "capture/common/KeepStep.h"
#include "capture/receive/LastFrameKeep.h"

#include <algorithm>
#include <cstdio>

namespace qz::receive {
namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kEnq = 0x05, kEtb = 0x17;
// The checksum follows its ETX at once; a frame whose checksum does not come in this time is bad.
constexpr std::int64_t kChecksumWaitMs = 1000;

bool SameHex(char a, char b)
{
    auto up = [](char c) { return (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c; };
    return up(a) == up(b);
}

// Reads the `count` checksum characters behind a record cut at its ETX or ETB off the line, and the
// CR LF that already waits behind them.
void TakeChecksum(serial::Ec& ec, std::string& frame, std::size_t count)
{
    const std::string sum = ec.PeekBytes(count, ec.NowMs() + kChecksumWaitMs);
    frame += sum;
    unsigned char b = 0;
    for (std::size_t i = 0; i < sum.size(); ++i)
        ec.NextByte(b, -1);
    for (const char lineEnd : {'\r', '\n'}) {
        if (ec.PeekBytes(1, ec.NowMs()) != std::string(1, lineEnd))
            break;
        ec.NextByte(b, -1);
    }
}

} // namespace

std::string AstmChecksum(std::string_view body)
{
    unsigned sum = 0;
    for (char c : body)
        sum += static_cast<unsigned char>(c);
    char out[3];
    std::snprintf(out, sizeof out, "%02X", sum & 0xFFu);
    return out;
}

FrameFields CheckFrame(std::string_view f)
{
    FrameFields out;
    if (f.size() < 5 || f[0] != kStx)
        return out;
    const std::size_t term = f.size() - 3;
    if (f[term] != kEtx && f[term] != kEtb)
        return out;
    out.continued = f[term] == kEtb;
    const char fn = f[1];
    out.number = fn >= '0' && fn <= '7' ? fn - '0' : -1;
    const std::string sum = AstmChecksum(f.substr(1, term));
    out.valid = out.number >= 0 && SameHex(f[f.size() - 2], sum[0]) && SameHex(f[f.size() - 1], sum[1]);
    return out;
}

FrameVerdict FrameSequence::Take(int number)
{
    if (number == last_ && last_ >= 0)
        return FrameVerdict::Repeat;
    if (expected_ >= 0 && number != expected_)
        return FrameVerdict::BadNumber;
    last_ = number;
    expected_ = (number + 1) % 8;
    return FrameVerdict::New;
}

FrameVerdict RecordFrameCheck::Check(serial::Ec& ec)
{
    const std::string& raw = ec.LastLineBytes();
    // Every ENQ opens a transmission whose frames count from 1 again, wherever it came: alone, behind
    // the EOT of the one before, or in front of its first frame.
    const auto stx = raw.find(kStx);
    if (raw.find(kEnq) < stx)
        seq_.Start(1);
    if (stx == std::string::npos)
        return FrameVerdict::NotFrame;
    // A record may hold more than one frame (a frame ended by ETB and the next one, where the read
    // runs up to ETX): each is checked and counted, and the numbers move on only when all held.
    FrameSequence seq = seq_;
    FrameVerdict verdict = FrameVerdict::NotFrame;
    for (auto at = stx; at != std::string::npos;) {
        std::string frame = raw.substr(at);
        // The frame ends two characters after its first ETX or ETB; a read cut there has not taken them.
        const auto end = frame.find_first_of(std::string_view("\x03\x17", 2), 1);
        if (end != std::string::npos) {
            if (frame.size() < end + 3)
                TakeChecksum(ec, frame, end + 3 - frame.size());
            frame.resize(std::min(frame.size(), end + 3));
        }
        const FrameFields fields = CheckFrame(frame);
        if (!fields.valid)
            return FrameVerdict::BadChecksum;
        verdict = seq.Take(fields.number);
        if (verdict != FrameVerdict::New)
            return verdict;
        at = raw.find(kStx, at + end + 3);
    }
    seq_ = seq;
    return verdict;
}

bool FrameDamaged(FrameVerdict v)
{
    return v == FrameVerdict::BadChecksum || v == FrameVerdict::BadNumber;
}

std::string FrameFaultText(FrameVerdict v)
{
    return v == FrameVerdict::BadNumber ? "フレーム番号不一致" : "チェックサム不一致";
}

bool FrameRefused(const capture::CaptureContext& ctx, FrameVerdict v, const std::vector<std::string>& records)
{
    if (!FrameDamaged(v))
        return false;
    LogLine(capture::NamingPatient(ctx, AstmMessagePatient(records)),
            "受信エラー：" + FrameFaultText(v) + "のためNAKを送信しました -- ");
    return true;
}

} // namespace qz::receive
