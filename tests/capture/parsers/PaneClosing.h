#pragma once
// The closing lines a run left on the log pane, without their time.
#include <string>
#include <vector>

namespace qz::parsers::test {

inline std::vector<std::string> ClosingLinesOf(const std::vector<std::string>& pane)
{
    std::vector<std::string> closing;
    for (const std::string& line : pane)
        if (line.rfind("出力完了(Write) -- ", 0) == 0)
            closing.push_back(line.substr(0, line.find(':')));
    return closing;
}

// The same with the lines of empty files deleted, in the order they were said.
inline std::vector<std::string> HandOverLinesOf(const std::vector<std::string>& pane)
{
    std::vector<std::string> said;
    for (const std::string& line : pane)
        if (line.rfind("出力完了(Write) -- ", 0) == 0 || line.rfind("Size=0のため出力なし -- ", 0) == 0)
            said.push_back(line.substr(0, line.find(':')));
    return said;
}

} // namespace qz::parsers::test
