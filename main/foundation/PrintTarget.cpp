/*
 * Recognises device names that stand for PDF files and picks the first unused file name for a job.
 */
#include "main/foundation/PrintTarget.h"

#include "base/foundation/Text.h"

#include <string>

namespace fs = std::filesystem;

namespace qz {

bool IsPdfFileDevice(std::string_view device)
{
    const fs::path p(device);
    return p.is_absolute() && p.has_stem() && AsciiLower(p.extension().string()) == ".pdf";
}

fs::path NextPdfFile(std::string_view device)
{
    const fs::path first(device);
    std::error_code ec;
    fs::path p = first;
    // An error from exists() counts as a free name, so the loop ends there.
    for (int n = 2; fs::exists(p, ec); ++n)
        p = first.parent_path() / (first.stem().string() + "-" + std::to_string(n) + first.extension().string());
    return p;
}

} // namespace qz
