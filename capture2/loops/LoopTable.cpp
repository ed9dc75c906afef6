#include "capture2/loops/LoopTable.h"

#include "capture2/loops/AstmHostLoop.h"

#include <iterator>

namespace qz::capture2 {

namespace {

// One row per instrument code served; rows are added as their loops are built.
constexpr LoopRow kLoops[] = {
    {"0980", AstmHostLoop},
    {"1160", AstmHostLoop},
    {"1190", AstmHostLoop},
    {"1660", AstmHostLoop},
    {"1730", AstmHostLoop},
};

} // namespace

const LoopRow* FindLoop(std::string_view code)
{
    if (code.empty())
        return nullptr;
    for (const LoopRow& row : kLoops)
        if (row.code == code && row.run)
            return &row;
    return nullptr;
}

} // namespace qz::capture2
