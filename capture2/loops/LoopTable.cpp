#include "capture2/loops/LoopTable.h"

#include "capture2/loops/AstmHostLoop.h"
#include "capture2/loops/FrameLoops.h"

#include <iterator>

namespace qz::capture2 {

namespace {

// One row per instrument code served; rows are added as their loops are built.
constexpr LoopRow kLoops[] = {
    {"0855", Urine0855Loop},
    {"0980", AstmHostLoop},
    {"0990", Glucose0990Loop},
    {"1160", AstmHostLoop},
    {"1190", AstmHostLoop},
    {"1650", Coagulation1650Loop},
    {"1671", Tympanometer1671Loop},
    {"1660", AstmHostLoop},
    {"1730", AstmHostLoop},
    {"2140", Chemistry2140Loop},
    {"2620", Tonometer2620Loop},
    {"2990", Chemistry2140Loop},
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
