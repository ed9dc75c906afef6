#include "main/reports/WorkbookOutput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <unistd.h>

#include "main/reports/Workbook.h"

namespace qz::reports {

bool WorkbookOutput::convert(const std::filesystem::path& input, const std::string& format,
                             const std::filesystem::path&, std::filesystem::path&, std::string& error)
{
    error = input.string() + ": no converter to " + format;
    return false;
}

bool PrintWorksheet(const Workbook& workbook, WorkbookOutput& output, const std::string& printer,
                    const std::filesystem::path& workFolder, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(workFolder, ec);
    std::string name = (workFolder / "print-XXXXXX.xlsx").string();
    const int fd = ::mkstemps(name.data(), 5);
    if (fd < 0) {
        error = workFolder.string() + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    const std::filesystem::path copy = name;
    const bool ok = workbook.saveCopy(copy, error, Workbook::CopyFor::Printing) && output.print(copy, printer, error);
    std::filesystem::remove(copy, ec);
    return ok;
}

} // namespace qz::reports
