#include "capture2/loops/LoopTable.h"

#include "capture2/loops/AstmHostLoop.h"
#include "capture2/loops/FrameLoops.h"
#include "capture2/loops/LoopSupport.h"
#include "capture2/parsers/Capture2Parsers.h"

#include <iterator>
#include <type_traits>

namespace qz::capture2 {

namespace {

// The frame of every loop: what a stop or a lost port cut short inside a message is kept raw with a
// log line here, so that no loop can drop it.
template <auto Loop>
LoopEnd Framed(LoopContext& lc, const LoopRow& row)
{
    lc.cutShort = {};
    LoopEnd end;
    if constexpr (std::is_invocable_v<decltype(Loop), LoopContext&, const LoopRow&>)
        end = Loop(lc, row);
    else
        end = Loop(lc);
    KeepCutShort(lc);
    return end;
}

// One row per instrument code served; rows are added as their loops are built.
constexpr LoopRow kLoops[] = {
    {.code = "0855", .run = Framed<Urine0855Loop>},
    {.code = "0980", .run = Framed<AstmHostLoop>},
    {.code = "0990", .run = Framed<Glucose0990Loop>},
    {.code = "1160", .run = Framed<AstmHostLoop>},
    {.code = "1190", .run = Framed<AstmHostLoop>},
    {.code = "1650", .run = Framed<Coagulation1650Loop>},
    {.code = "1671", .run = Framed<Tympanometer1671Loop>},
    {.code = "1660", .run = Framed<AstmHostLoop>},
    {.code = "1730", .run = Framed<AstmHostLoop>},
    {.code = "2140", .run = Framed<Chemistry2140Loop>, .parse = Hitachi7180Edit, .refuses = true, .answersOrders = true},
    {.code = "2620", .run = Framed<Tonometer2620Loop>},
    {.code = "2990", .run = Framed<Chemistry2140Loop>, .parse = Hitachi3100Edit, .saysEachFrame = true},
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
