#include "tests/main/send/RoadReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/ReadText.h"

namespace qz::send::test {

namespace {

const char* const kHelpers = R"PY(
import csv, glob, os, sys

root = sys.argv[1]

def only(section):
    files = sorted(glob.glob(os.path.join(root, section, '*')))
    assert len(files) == 1, (section, files)
    return files[0]

def only_ext(section, ext):
    files = sorted(glob.glob(os.path.join(root, section, '*' + ext)))
    assert len(files) == 1, (section, files)
    return files[0]

def rows(section):
    with open(only(section), encoding='cp932', newline='') as f:
        return list(csv.reader(f))

def records(section):
    with open(only(section), 'rb') as f:
        data = f.read()
    assert data.endswith(b'\r\n'), section
    return data[:-2].split(b'\r\n')

def slots(record):
    return [(record[78 + 32 * i:95 + 32 * i].decode('cp932').rstrip(),
             record[95 + 32 * i:103 + 32 * i].decode('cp932')) for i in range(5)]
)PY";

} // namespace

std::string ReadBack(const SendFixture& fx, const std::string& body)
{
    const std::filesystem::path script = fx.temp.root() / "read.py", parsed = fx.temp.root() / "parsed.txt";
    std::ofstream(script) << kHelpers << body;
    const std::string cmd = "/usr/bin/python3 " + script.string() + " " + fx.temp.root().string() + " > " +
                            parsed.string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string out = qz::test::ReadCp932Text(parsed);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

} // namespace qz::send::test
