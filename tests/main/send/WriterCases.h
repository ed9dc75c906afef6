#pragma once
// The writers of the output folder that the dispatcher chooses, each with the settings that choose
// it: the table the tests of every writer run over.
#include <utility>
#include <vector>

namespace qz::send::test {

struct WriterCase {
    const char* writer;
    const char* section;
    std::vector<std::pair<const char*, const char*>> extra;   // settings the writer needs to be chosen
    bool honoursFile = true;                                  // the key File names its file
};

const std::vector<WriterCase>& WriterCases();

} // namespace qz::send::test
