#include "main/patients/linked/ProductFiles.h"

#include "base/foundation/AtomicFile.h"

#include <chrono>

namespace fs = std::filesystem;

namespace qz::patients {

bool SameSizeAndTime(const fs::path& a, const fs::path& b)
{
    std::error_code ec1, ec2;
    const auto sa = fs::file_size(a, ec1);
    const auto sb = fs::file_size(b, ec2);
    if (ec1 || ec2 || sa != sb) return false;
    const auto ta = fs::last_write_time(a, ec1);
    const auto tb = fs::last_write_time(b, ec2);
    if (ec1 || ec2) return false;
    using std::chrono::floor;
    using std::chrono::seconds;
    return floor<seconds>(ta) == floor<seconds>(tb);
}

bool WriteCopyStamped(const fs::path& to, const std::string& bytes, fs::file_time_type stamp, std::string& problem)
{
    if (!qz::WriteFileAtomic(to, bytes, &problem)) return false;
    std::error_code ec;
    fs::last_write_time(to, stamp, ec);
    if (ec) {
        problem = "time stamp: " + ec.message();
        return false;
    }
    return true;
}

} // namespace qz::patients
