// Every registered parser on arbitrary receptions: the input's first byte picks the parser (new
// parsers join by being registered), the rest is split at 0xFF into the reception's records, or its
// block files for a parser that reads them. A parser may refuse the reception but never fail, and
// every line it hands over has the result-file shape.
#include "capture/parsers/registry/ParserTable.h"
#include "capture/receive/ReceiveFrame.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace qz::parsers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto entries = ParserEntries();
    if (size == 0 || entries.empty()) return 0;
    const ParserEntry& entry = entries[data[0] % entries.size()];
    if (entry.input == ParserInput::LinkFolder) return 0;  // the import cycle reads files, not receptions

    static std::map<std::string, std::unique_ptr<test::Harness>> harnesses;
    auto& h = harnesses[std::string(entry.code)];
    if (!h) {
        h = std::make_unique<test::Harness>(std::string(entry.code));
        h->ctx.settings.outIP = "1";
        h->ctx.settings.log = "1";
    }
    std::vector<std::string> parts(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF && parts.size() < 64) parts.emplace_back();
        else parts.back() += static_cast<char>(data[i]);
    }
    // Received records reach a parser decoded from CP932, as the receive routines hand them over;
    // block files hold the port's bytes as they came.
    ParseReport r;
    if (entry.input == ParserInput::BlockFiles) {
        r = h->RunBlocks(parts, static_cast<int>(parts.size()) - 1);
    } else {
        for (std::string& part : parts) part = qz::receive::DecodeRecord(part);
        r = h->Run(parts);
    }
    if (r.failed) std::abort();
    for (const auto& file : h->Files())
        for (const std::string& line : file) {
            const auto commas = std::count(line.begin(), line.end(), ',');
            if (line.rfind("ERROR:", 0) != 0 && commas != 18) std::abort();
            if (line.find('\r') != std::string::npos) std::abort();
        }
    return 0;
}
