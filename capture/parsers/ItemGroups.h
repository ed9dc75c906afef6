#pragma once
// Items written into result files grouped by a key (a sample, a patient): a new file starts
// whenever an item's key differs from that of the item written just before it, so each file holds
// one run of equal keys and the import stores each under its own header.
#include "capture/parsers/ParseFrame.h"

#include <string>

namespace qz::parsers {

class FilePerKey {
public:
    // Opens the first file of the reception (an empty one is dealt with by the hand-over rule).
    explicit FilePerKey(ParseRun& run) : run_(run) { run_.OpenResultFile(); }
    // Call before writing an item with this key.
    void Item(const std::string& key)
    {
        if (started_ && key != last_)
            run_.OpenResultFile();
        started_ = true;
        last_ = key;
    }

private:
    ParseRun& run_;
    bool started_ = false;
    std::string last_;
};

} // namespace qz::parsers
