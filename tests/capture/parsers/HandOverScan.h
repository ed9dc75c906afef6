#pragma once
// What lies in a hand-over folder before the main program takes it: the files that are error
// files (their first line an "ERROR:" line) and every line of the others, as text.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace qz::test {

struct HandedOver {
    int errorFiles = 0;
    std::vector<std::string> resultLines; // the lines of the files that are no error files
    // Whether a result line holds `text`.
    bool Names(const std::string& text) const
    {
        return std::any_of(resultLines.begin(), resultLines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

inline HandedOver ScanHandOver(const std::filesystem::path& folder)
{
    HandedOver out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string bytes;
        if (!e.is_regular_file() || !qz::ReadFileBytes(e.path(), bytes))
            continue;
        const std::string text = qz::FromCp932(bytes);
        if (text.rfind("ERROR:", 0) == 0) {
            ++out.errorFiles;
            continue;
        }
        for (std::string& line : qz::Split(text, '\n'))
            if (!line.empty())
                out.resultLines.push_back(std::move(line));
    }
    return out;
}

// The given fields (0-based) of every result line in the folder, joined by ":" per line, sorted:
// what went over, whatever file each went in.
inline std::vector<std::string> HandedOverCells(const std::filesystem::path& folder, std::initializer_list<std::size_t> at)
{
    std::vector<std::string> out;
    for (const std::string& line : ScanHandOver(folder).resultLines) {
        const std::vector<std::string> f = qz::Split(line, ',');
        std::string cells;
        for (std::size_t n : at)
            cells += (cells.empty() ? "" : ":") + (n < f.size() ? f[n] : std::string());
        out.push_back(std::move(cells));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A refusal's end in the hand-over folder: its error file is there, and no result line names
// `refused` (what belongs to the refused sample only).
inline ::testing::AssertionResult RefusedAndGone(const std::filesystem::path& folder, const std::string& refused)
{
    const HandedOver out = ScanHandOver(folder);
    if (out.errorFiles == 0)
        return ::testing::AssertionFailure() << "no error file for the refusal";
    if (out.Names(refused))
        return ::testing::AssertionFailure() << "the refused sample went over (" << refused << ")";
    return ::testing::AssertionSuccess();
}

} // namespace qz::test
