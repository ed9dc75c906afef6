/*
 * Runs a Python script as a child process to make templates and to dump a sheet as tab-separated
 * lines, which ReadSheet turns into a map. RecordingOutput uses the same reader to capture each
 * printout at the moment it is printed.
 */
#include "tests/main/reports/XlsxTool.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <sstream>

#include "base/foundation/AtomicFile.h"

namespace qz::reports::test {

int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string& out, int seconds)
{
    QProcess p;
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    p.start(QString::fromStdString(program), list);
    // The limit applies to starting and to finishing separately, so a call can take about twice
    // `seconds`.
    if (!p.waitForStarted(seconds * 1000)) return -1;
    if (!p.waitForFinished(seconds * 1000)) {
        p.kill();
        // The killed process is waited for so that it has ended before the QProcess is destroyed.
        p.waitForFinished(5000);
        return -1;
    }
    out = p.readAllStandardOutput().toStdString();
    const std::string err = p.readAllStandardError().toStdString();
    if (p.exitStatus() != QProcess::NormalExit) return -1;
    // Error output is added just for a failing exit code. On success it would mix warnings into
    // the lines ReadSheet parses.
    if (p.exitCode() != 0) out += err;
    return p.exitCode();
}

void MakeTemplate(const std::filesystem::path& out, const std::string& layoutJson)
{
    const std::filesystem::path layout = out.string() + ".json";
    ASSERT_TRUE(qz::WriteFileAtomic(layout, layoutJson));
    std::string text;
    // ASSERT leaves this function but not its caller. Called from SetUp, the fatal failure still
    // keeps the test body from running.
    ASSERT_EQ(RunProgram("/usr/bin/python3", {QZ_XLSX_TOOL, "make", out.string(), layout.string()}, text), 0) << text;
    std::filesystem::remove(layout);
}

SheetFacts ReadSheet(const std::filesystem::path& workbook, const std::string& sheet)
{
    std::string text;
    SheetFacts facts;
    const int rc = RunProgram("/usr/bin/python3", {QZ_XLSX_TOOL, "dump", workbook.string(), sheet}, text);
    // ASSERT works only in functions returning void, hence EXPECT here.
    EXPECT_EQ(rc, 0) << text;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string s; std::getline(fields, s, '\t');) f.push_back(s);
        if (f.size() < 2) continue;
        std::string rest;
        // Fields after the second are joined again with tabs: cell, A1, n, 12 becomes "cell A1" ->
        // "n\t12". A line with two fields, such as a bold one, gets an empty value and is tested
        // by its key.
        for (std::size_t i = 2; i < f.size(); ++i) rest += (i > 2 ? "\t" : "") + f[i];
        facts[f[0] + " " + f[1]] = rest;
    }
    return facts;
}

std::string CellValue(const SheetFacts& facts, const std::string& a1)
{
    auto it = facts.find("cell " + a1);
    if (it == facts.end()) return {};
    const auto tab = it->second.find('\t');
    // Cutting at the first tab keeps tabs inside the text. An empty text leaves no tab, because
    // getline yields no field after a final one.
    return tab == std::string::npos ? std::string() : it->second.substr(tab + 1);
}

bool RecordingOutput::print(const std::filesystem::path& workbook, const std::string& printer, std::string& error)
{
    // With failAt 0 this never matches. A failed print is not recorded, so the count stays and
    // later prints fail as well.
    if (failAt == static_cast<int>(printed.size()) + 1) {
        error = "printer " + printer + " is gone";
        return false;
    }
    printed.push_back(ReadSheet(workbook, "MASTER"));
    printers.push_back(printer);
    return true;
}

bool RecordingOutput::show(const std::filesystem::path& workbook, std::string&)
{
    shown.push_back(workbook);
    return true;
}

} // namespace qz::reports::test
