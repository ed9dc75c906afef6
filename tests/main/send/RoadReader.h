#pragma once
// The road tests' reader: a Python script, run by /usr/bin/python3 over the data folder of a send,
// takes each target's file apart as the receiving system would. The script gets these helpers
// before its own lines: `root` (the data folder), `only(section)` and `only_ext(section, ext)` (the
// one file of a target's folder), `rows(section)` (csv rows read as cp932), `records(section)` (the
// CR LF records as bytes) and `slots(record)` (code and value of the five item slots of a 256-byte
// record).
#include <string>

#include "tests/main/send/SendFixture.h"

namespace qz::send::test {

// Runs `body` after the helpers; what it printed (the test fails when the script fails).
std::string ReadBack(const SendFixture& fx, const std::string& body);

} // namespace qz::send::test
