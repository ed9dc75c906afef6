// Every XML and HL7 reader of the capture programs on an arbitrary document: the input's first
// byte picks the reader, the rest is one file of its link folder (taken by two ticks of its import)
// or the stream its link receives (split at 0xFF into what arrives). The seeds hold documents
// nested far deeper than any reader may walk by recursion. A reader reads, refuses or sets the
// document aside, but never fails, and every line it hands over stays one line.
#include "base/foundation/AtomicFile.h"
#include "capture3/link/Link.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/fuzz/LinkStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

struct Reader {
    const char* code;
    const char* file;  // the name the document takes in the link folder; null: a link's stream
};

// The selector byte modulo the table's size picks the row; scripts/fuzz.sh seeds by row number.
const Reader kReaders[] = {
    {"1410", "r.xml"},  // IDEXX station files, parsed as XML
    {"2210", "r.xml"},  // JOIA refracto-keratometer, XML read by its tags
    {"1645", "r.xml"},  // CT-1 tonometer
    {"2340", "r.xml"},  // LM-1800 lens meter
    {"1020", "r.xml"},  // CM-200 bone densitometer
    {"2370", "r.dat"},  // IMMUNO AG1, HL7 segments in a file
    {"2550", nullptr},  // POCT1-A conversation
    {"3140", nullptr},  // vital-signs monitor XML
    {"2360", nullptr},  // HL7 2.5 (BiOLiS)
    {"2590", nullptr},  // HL7 2.5 (MEK-9100)
    {"2970", nullptr},  // HL7 without answers
    {"3110", nullptr},  // HL7 without answers
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const Reader& reader = kReaders[data[0] % std::size(kReaders)];
    // A fresh data folder for each input: nothing one document left reaches the next.
    qz::parsers::test::Harness h(reader.code);
    h.ctx.settings.log = "1";
    if (reader.file) {
        const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "InData";
        std::filesystem::create_directories(in);
        h.ctx.settings.inData = in.string();
        const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
        if (!qz::WriteFileAtomic(in / reader.file, bytes)) std::abort();
        for (int tick = 0; tick < 2; ++tick)
            if (h.Tick().failed) std::abort();
    } else {
        const auto link = qz::fuzz::MakeProgramLink(h.ctx);
        if (!link) std::abort();
        qz::fuzz::DriveLink(*link, data + 1, size - 1);
    }
    if (!qz::fuzz::LinesWhole(h)) std::abort();
    return 0;
}
