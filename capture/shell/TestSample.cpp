#include "capture/shell/TestSample.h"

#include <filesystem>

namespace qz::shell {
namespace {

std::string HexWords(unsigned seed)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (int w = 0; w < 20; ++w) {
        if (w) out += '^';
        for (int d = 0; d < 8; ++d) out += digits[(seed + static_cast<unsigned>(w * 7 + d * 3)) % 16];
    }
    return out;
}

} // namespace

std::vector<std::string> TestSampleFrames()
{
    std::vector<std::string> f;
    f.emplace_back("\x05");
    f.push_back("\x02" "1H|\\^&|||CE-8810^00123^V01.05|||||||P|1|202003121103");
    f.push_back("\x02" "2P|1");
    // Sample 0014 in field 4, fields 7 to 19 empty, field 20 "^17.1".
    f.push_back("\x02" "3O|1|^|0014|^^^HbA1c|R" + std::string(14, '|') + "^17.1");
    f.push_back("\x02" "4R|1|^^^ValueHbA1c|9.0|%||||F|||202003121103");
    f.push_back("\x02" "5R|2|^^^AreaTotal|2699.41|count||||F");
    f.push_back("\x02" "6R|14|^^^EFerogram2|" + HexWords(14) + "||||F");
    for (int i = 7; i <= 110; ++i)
        f.push_back("\x02" + std::to_string(i % 8) + "R|21|^^^EFerogram9|" + HexWords(21) + "||||F");
    return f;
}

capture::CaptureContext TestRunContext(const capture::CaptureContext& ctx)
{
    capture::CaptureContext test = ctx;
    test.settings.name = std::string(kTestMark) + " " + test.settings.name;
    test.entryKey = kTestMark;
    const std::filesystem::path testFolder = std::filesystem::path(ctx.baseFolder) / kTestFolder;
    std::error_code ec;
    std::filesystem::create_directories(testFolder, ec);
    test.jyusinWKPath = test.jyusinDataPath = test.jyusinDataPath2 = testFolder.string();
    return test;
}

} // namespace qz::shell
