// Every link of the network capture program on an arbitrary stream: the input's first byte picks
// the instrument code, the rest is split at 0xFF into what arrives, each part 50 ms after the last,
// the link's timer run whenever it is due and once more after the stream, as a quiet connection
// would. A link answers, refuses or closes the connection, but never fails or hangs, and every line
// its parser hands over stays one line.
#include "capture3/link/Link.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/fuzz/LinkStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace qz::capture3;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsers = NetParsers();
    if (size == 0 || parsers.empty()) return 0;
    const NetParser& parser = parsers[data[0] % parsers.size()];

    // A fresh data folder for each input: nothing one stream left reaches the next.
    qz::parsers::test::Harness h(parser.code);
    h.ctx.settings.log = "1";
    const auto link = qz::fuzz::MakeProgramLink(h.ctx);
    if (!link) return 0;

    qz::fuzz::DriveLink(*link, data + 1, size - 1);
    if (!qz::fuzz::LinesWhole(h)) std::abort();
    return 0;
}
