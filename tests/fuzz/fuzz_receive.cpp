// Every receive routine through the fake port on a fake clock: the input's first byte picks the
// routine, the rest is split at 0xFF into what the instrument sends, each part 20 ms after the
// receiver's last answer. A routine ends (complete, stopped or port lost) and never hangs.
#include "capture/common/CaptureContext.h"
#include "capture/receive/ReceiveTable.h"
#include "tests/capture/serialkit/FakePort.h"
#include "tests/fuzz/FuzzFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace qz::serial::test;
using namespace qz::receive;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto entries = ReceiveEntries();
    if (size == 0 || entries.empty()) return 0;
    const ReceiveEntry& entry = entries[data[0] % entries.size()];

    std::vector<std::string> parts(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF && parts.size() < 64) parts.emplace_back();
        else parts.back() += static_cast<char>(data[i]);
    }

    FakeClock clock;
    FakePort port{clock};
    FakeWaiter waiter{clock};
    FakeOpener opener;
    RecordingEcHost host;
    qz::serial::Ec ec{host, opener, waiter};
    qz::capture::CaptureProcess process;
    qz::capture::CaptureContext ctx;
    opener.Add("/dev/ttyS0", port);
    process.pane = [](const std::string&) {};
    process.now = [] { return qz::capture::LocalTime{2026, 12, 1, 9, 30, 0}; };
    ctx.process = &process;
    ctx.slot = "1";
    ctx.baseFolder = qz::fuzz::FreshFolder().string();
    ctx.mcd = entry.code;
    ec.Mcd = entry.code;
    ec.COMn(1);
    ec.TimeOut(100);

    std::size_t next = 1;
    port.At(10, parts[0]);
    port.OnWrite = [&](FakePort& p, std::string_view) {
        if (next < parts.size()) p.At(p.Clock().NowMs() + 20, parts[next++]);
    };
    ReceiveMemory memory;
    ReceiveCall call{ec, ctx};
    call.memory = &memory;
    entry.run(call);
    return 0;
}
