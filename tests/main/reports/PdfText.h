#pragma once
// The words of a PDF with their boxes, as `pdftotext -bbox` gives them, and their character cells
// (1/12 inch across, 1/6 inch down from the page's top-left corner).
#include <filesystem>
#include <string>
#include <vector>

namespace qz::reports::test {

struct PdfWord {
    int page = 0;        // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;   // points
    std::string text;
    int column() const;
    int line() const;
};

std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf);
int PdfPages(const std::filesystem::path& pdf);
// The first word of `page` (0: any page) that starts at column x of line y; empty when none.
std::string WordAt(const std::vector<PdfWord>& words, int page, int x, int y);

} // namespace qz::reports::test
