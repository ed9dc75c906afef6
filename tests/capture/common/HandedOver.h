#pragma once
// What capture programs handed over, read back from the hand-over folder for end-to-end tests:
// one "<Name>/<patient>/<value>" per result line of the given item, in file order (the slot's
// Name is field 6 of every line, the patient field 4, the item code field 8, the value field 14).
#include "tests/capture/common/CaptureFixture.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace qz::capture::test {

inline std::vector<std::string> HandedOverValues(const std::filesystem::path& folder, const std::string& item)
{
    std::vector<std::string> got;
    for (const std::filesystem::path& file : CaptureFixture::Files(folder)) {
        std::istringstream lines(CaptureFixture::ReadText(file));
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
            if (f.size() >= 14 && f[7] == item) got.push_back(f[5] + "/" + f[3] + "/" + f[13]);
        }
    }
    return got;
}

// The same, sorted, for comparing with what was sent whatever order the programs took.
inline std::vector<std::string> SortedHandedOverValues(const std::filesystem::path& folder, const std::string& item)
{
    std::vector<std::string> got = HandedOverValues(folder, item);
    std::sort(got.begin(), got.end());
    return got;
}

} // namespace qz::capture::test
