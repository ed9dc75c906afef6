#pragma once
// Print to file: a printer device name that is an absolute path ending in ".pdf" stands for a PDF
// file instead of an installed printer. Every job writes the next free file of that name, "x.pdf",
// then "x-2.pdf", "x-3.pdf", ..., so several jobs to one such device keep every document.
#include <filesystem>
#include <string_view>

namespace qz {

bool IsPdfFileDevice(std::string_view device);
std::filesystem::path NextPdfFile(std::string_view device);

} // namespace qz
