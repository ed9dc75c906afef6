/*
 * Runs the office suite and the print client as child processes to turn workbooks into PDF and
 * hand them to a printer. print() makes a scratch folder, has convert() put the PDF there, and
 * then either copies it to a file or passes it to the client. show() leaves the workbook to the
 * desktop without converting it. Failures come back as false with a text in error.
 */
#include "main/reports/OfficePrinter.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <cstdlib>
#include <system_error>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "main/foundation/PrintTarget.h"

namespace fs = std::filesystem;

namespace qz::reports {

namespace {

QString Q(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

// Runs a program with an argument list (never a shell) within the time bound.
bool Run(const std::string& program, const QStringList& args, int seconds, std::string& error)
{
    QProcess p;
    // Error output is merged in so that the program's own words end up in the failure text below.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromStdString(program), args);
    if (!p.waitForStarted(30000)) {
        error = program + " cannot be started: " + p.errorString().toStdString();
        return false;
    }
    if (!p.waitForFinished(seconds * 1000)) {
        p.kill();
        // Waits up to ten more seconds for the killed process to end before p is destroyed.
        p.waitForFinished(10000);
        error = program + " did not finish within " + std::to_string(seconds) + " seconds";
        return false;
    }
    const std::string out = qz::TrimWhite(p.readAll().toStdString());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = program + " failed (" + std::to_string(p.exitCode()) + ")" + (out.empty() ? "" : ": " + out);
        return false;
    }
    return true;
}

// A folder of its own for one conversion, removed when done.
struct ScratchFolder {
    // Stays empty when the folder could not be made; callers must check it.
    fs::path path;
    explicit ScratchFolder(const fs::path& under)
    {
        std::error_code ec;
        fs::create_directories(under, ec);
        std::string pattern = (under / "job-XXXXXX").string();
        // mkdtemp replaces the X characters in place, which is why the pattern is a writable
        // string.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

} // namespace

OfficePrinter::OfficePrinter(OfficeSettings settings) : settings_(std::move(settings)) {}

bool OfficePrinter::convert(const fs::path& input, const std::string& format, const fs::path& outFolder,
                            fs::path& output, std::string& error)
{
    // All conversions share one profile folder, which the office suite does not let two instances
    // use at once. The mutex is not recursive, so print() must not hold it when it calls this.
    std::lock_guard lock(busy_);
    std::error_code ec;
    const fs::path profile = settings_.workFolder / "office-profile";
    fs::create_directories(profile, ec);
    fs::create_directories(outFolder, ec);
    if (!fs::is_regular_file(input)) {
        error = input.string() + ": not found";
        return false;
    }
    const QStringList args = {"--headless",
                              "--norestore",
                              "--nolockcheck",
                              "--nodefault",
                              "-env:UserInstallation=" + QUrl::fromLocalFile(Q(profile)).toString(QUrl::FullyEncoded),
                              "--convert-to",
                              QString::fromStdString(format),
                              "--outdir",
                              Q(outFolder),
                              Q(input)};
    if (!Run(settings_.converter, args, settings_.timeoutSeconds, error)) return false;
    // The converter names its result after the input's stem, so a.xlsx becomes a.pdf. `format`
    // doubles as the extension and must be a plain one.
    output = outFolder / (input.stem().string() + "." + format);
    // The office suite can exit with code 0 without writing a file, so the result itself is
    // checked.
    if (!fs::is_regular_file(output) || fs::file_size(output, ec) == 0) {
        error = input.string() + " was not converted to " + format;
        return false;
    }
    return true;
}

bool OfficePrinter::print(const fs::path& workbook, const std::string& printer, std::string& error)
{
    // Must outlive the print client's run below, which reads the PDF from this folder.
    ScratchFolder scratch(settings_.workFolder);
    if (scratch.path.empty()) {
        error = settings_.workFolder.string() + ": no working folder";
        return false;
    }
    fs::path pdf;
    if (!convert(workbook, "pdf", scratch.path, pdf, error)) return false;
    if (IsPdfFileDevice(printer)) {
        std::string bytes;
        if (!qz::ReadFileBytes(pdf, bytes)) {
            error = pdf.string() + ": cannot be read";
            return false;
        }
        // The bytes are copied out because the scratch folder goes away on return.
        return qz::WriteFileAtomic(NextPdfFile(printer), bytes, &error);
    }
    QStringList args;
    // Without -d the client uses its default queue.
    if (!printer.empty()) args << "-d" << QString::fromStdString(printer);
    args << Q(pdf);
    return Run(settings_.printClient, args, settings_.timeoutSeconds, error);
}

bool OfficePrinter::show(const fs::path& workbook, std::string& error)
{
    // Success means that the desktop accepted the file, not that the user has closed it.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Q(workbook)))) {
        error = workbook.string() + ": no program to show it";
        return false;
    }
    return true;
}

} // namespace qz::reports
