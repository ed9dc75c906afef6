#include "capture2/loops/LoopTable.h"

#include "capture2/loops/AstmHostLoop.h"
#include "capture2/loops/FrameLoops.h"
#include "capture2/loops/LoopSupport.h"

#include <iterator>

namespace qz::capture2 {

namespace {

// The frame of every loop: what a stop or a lost port cut short inside a message is kept raw with a
// log line here, so that no loop can drop it.
template <LoopRoutine Loop>
LoopEnd Framed(LoopContext& lc)
{
    lc.cutShort = {};
    const LoopEnd end = Loop(lc);
    KeepCutShort(lc);
    return end;
}

// One row per instrument code served; rows are added as their loops are built.
constexpr LoopRow kLoops[] = {
    {"0855", Framed<Urine0855Loop>},
    {"0980", Framed<AstmHostLoop>},
    {"0990", Framed<Glucose0990Loop>},
    {"1160", Framed<AstmHostLoop>},
    {"1190", Framed<AstmHostLoop>},
    {"1650", Framed<Coagulation1650Loop>},
    {"1671", Framed<Tympanometer1671Loop>},
    {"1660", Framed<AstmHostLoop>},
    {"1730", Framed<AstmHostLoop>},
    {"2140", Framed<Chemistry2140Loop>},
    {"2620", Framed<Tonometer2620Loop>},
    {"2990", Framed<Chemistry2140Loop>},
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
