#pragma once
// The data folder of a test that runs a built network capture program (Ostrel3, OstrelS): one slot
// on 127.0.0.1 at a free port, its results handed over into `out` and its work files in `work`.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capturesocket/PeerProcess.h"
#include "tests/support/TempDataDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qz::capture3::test {

struct ProgramSlot {
    // Slot `slot` of the analyser `name`, its port under `portKey` (Ostrel3 listens on its
    // RemotePort, OstrelS on its LocalPort), `keys` the slot's further settings.
    explicit ProgramSlot(const std::string& name, int slot = 2, const std::string& keys = "",
                         const std::string& portKey = "RemotePort")
        : slot(slot)
    {
        std::filesystem::create_directories(data);
        qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" +
                                        work.string() + "\r\n[MC" + std::to_string(slot) + "]\r\nName=" + name +
                                        "\r\n" + portKey + "=" + std::to_string(port) +
                                        "\r\nLocalIP=127.0.0.1\r\n" + keys));
    }

    // The command line of the built `program` for `code` on this slot.
    std::vector<std::string> Args(const std::string& program, const std::string& code) const
    {
        return {(qz::test::BinDir() / program).string(), code, "0", std::to_string(slot), data.string(), "", "0", "K1"};
    }
    // The capture log's text for `code`.
    std::string Log(const std::string& code) const
    {
        return qz::capture::test::CaptureFixture::ReadText(data / ("OstrelAPP" + code + ".log"));
    }

    qz::test::TempDataDir dir;
    const std::filesystem::path data = dir.dataFolder(), out = data / "out", work = data / "work";
    const int slot;
    const int port = qz::socketcap::test::FreePort();
};

} // namespace qz::capture3::test
