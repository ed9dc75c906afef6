#pragma once
// A protocol loop of Ostrel2 on the fake port with a fake clock, with an order database beside it.
// The analyser is a script: its first step comes at once, every later one a short time after the
// host's next write (an empty step answers that write with nothing).
#include "capture2/loops/FrameLoops.h"
#include "capture2/loops/LoopTable.h"
#include "capture/receive/AstmSender.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/serialkit/FakePort.h"
#include "tests/capture2/orders/Capture2OrderFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qz::capture2::test {

using serial::test::FakeClock;
using serial::test::FakePort;
using serial::test::FakeWaiter;

inline const std::string kEnq = "\x05", kAck = "\x06", kNak = "\x15", kEot = "\x04";
inline const std::string kStx = "\x02", kEtx = "\x03";

// A glucose analyser frame with its check value.
inline std::string Glucose(const std::string& inner)
{
    const std::string probe = kStx + inner + "00" + kEtx;
    return kStx + inner + RecvFrameSum(probe) + kEtx;
}

// An RS-M1 tympanogram record closed by its ETX: kind at 3, patient at 5, date at 18, ear at 34.
inline std::string Tympanogram(char ear, const std::string& patient = "0000000123")
{
    std::string head(71, ' ');
    auto at = [&](std::size_t pos, const std::string& text) { head.replace(pos - 1, text.size(), text); };
    at(3, "J");
    at(5, patient);
    at(18, "261215");
    at(27, "270");
    at(30, "0150");
    at(34, std::string(1, ear));
    at(68, "1200");
    return head + ",550,-10,35,1700,1750\x03";
}

// Every line of the files in `folder` (a hand-over folder), file by file.
inline std::vector<std::string> LinesIn(const std::string& folder)
{
    std::vector<std::string> lines;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string bytes;
        qz::ReadFileBytes(e.path(), bytes);
        for (std::size_t at = 0; at < bytes.size();) {
            const auto eol = bytes.find("\r\n", at);
            lines.push_back(bytes.substr(at, eol - at));
            at = eol == std::string::npos ? bytes.size() : eol + 2;
        }
    }
    return lines;
}

// Every raw copy kept below the data folder's Slog, joined.
inline std::string RawKept(const std::filesystem::path& base)
{
    std::string all;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(base / "Slog", ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string bytes;
        if (it->is_regular_file() && qz::ReadFileBytes(it->path(), bytes))
            all += bytes;
    }
    return all;
}

// A frame as the analyser sends it.
inline std::string Frame(int n, const std::string& text, bool last = true)
{
    return receive::AstmFrame(n, text, last);
}

class LoopTest : public qz::test::Capture2OrderTest {
protected:
    void SetUp() override
    {
        Capture2OrderTest::SetUp();
        lc.orderDb = [this]() -> qz::sql::Database& { return orders; };
        if (ctx.jyusinWKPath.empty()) ctx.jyusinWKPath = ctx.baseFolder + "/QZ_CommWK";
        if (ctx.jyusinDataPath.empty()) ctx.jyusinDataPath = ctx.baseFolder + "/QZ_CommOut";
    }

    void Play(std::vector<std::string> s, std::int64_t replyMs = 5)
    {
        steps = std::move(s);
        next = 1;
        port.At(clock.NowMs(), steps[0]);
        port.OnWrite = [this, replyMs](FakePort& p, std::string_view) {
            if (next < steps.size()) {
                if (!steps[next].empty())
                    p.At(p.Clock().NowMs() + replyMs, steps[next]);
                ++next;
            }
        };
    }

    // The slot's order folder (order link "4") holding one 1190 order file: S001 with WBC.
    std::filesystem::path OrderFolderWithOneOrder()
    {
        const auto in = std::filesystem::path(ctx.baseFolder) / "orderin";
        std::filesystem::create_directories(in);
        std::string line = "20261217,1,0930,S001,1190,山田 花子,ﾔﾏﾀﾞ ﾊﾅｺ,P01,2,45,DR,0900,0,INFO,F14,Z1,Z2,N,K1,K2,U";
        for (int f = 21; f < 40; ++f)
            line += ",x";
        line += ",WBC";
        EXPECT_TRUE(qz::WriteFileAtomic(in / "1190a.csv", qz::ToCp932(line) + "\r\n"));
        ctx.settings.orderPT = "4";
        lc.orderPath = in.string();
        return in;
    }

    LoopEnd Run(const char* code)
    {
        ctx.mcd = code;
        const LoopRow* row = FindLoop(code);
        EXPECT_NE(row, nullptr) << code;
        return row ? row->run(lc, *row) : LoopEnd::Stopped;
    }

    // What the host wrote, from write number `from` on.
    std::vector<std::string> Writes(std::size_t from = 0) const
    {
        std::vector<std::string> w;
        for (std::size_t i = from; i < port.Writes().size(); ++i)
            w.push_back(port.Writes()[i].bytes);
        return w;
    }

    bool PaneHas(const std::string& part)
    {
        for (const auto& l : paneLines())
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }

    // Block n of the code's folder `folder` ("c980"): this slot's folder, its blocks named by the code.
    std::string Block(const std::string& folder, int n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "%s_%04d.txt", folder.c_str(), n);
        std::string bytes;
        if (!qz::ReadFileBytes(std::filesystem::path(ctx.baseFolder) / (folder + "_" + ctx.slot) / name, bytes))
            return "<missing>";
        return bytes;
    }

    FakeClock clock;
    FakePort port{clock};
    FakeWaiter waiter{clock};
    LoopContext lc{port, waiter, ctx};
    std::vector<std::string> steps;
    std::size_t next = 0;
};

} // namespace qz::capture2::test
