/*
 * Turns the program's arguments into seven trimmed fields, from either separate arguments or one
 * "=" separated tail, and copies them into the capture context.
 */
#include "capture/shell/CommandTail.h"

#include "capture/common/CaptureContext.h"

#include <cstddef>

namespace qz::shell {
namespace {

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Keeps empty parts, so later fields hold their positions: "0260==3" gives "0260", "" and "3".
std::vector<std::string> SplitAt(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto pos = s.find(sep, start);
        out.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return out;
}

} // namespace

CommandTail ParseCommandTail(const std::vector<std::string>& args)
{
    std::vector<std::string> fields = args;
    // One argument is the old "/" tail, also when it holds a single element ("/0260").
    if (args.size() == 1 && (args[0].find('=') != std::string::npos || Trim(args[0]).rfind('/', 0) == 0)) {
        std::string tail = Trim(args[0]);
        if (!tail.empty() && tail.front() == '/') tail.erase(0, 1);
        fields = SplitAt(tail, '=');
    }
    CommandTail t;
    std::string* slots[] = {&t.mcd, &t.display, &t.slot, &t.baseFolder, &t.patientId, &t.oneEar, &t.entryKey};
    // The order of the slots is the order of the arguments. Missing fields keep their defaults and
    // an eighth or later one is ignored.
    for (std::size_t i = 0; i < fields.size() && i < 7; ++i) *slots[i] = Trim(fields[i]);
    // An argument given but blank has overwritten the default with an empty string, so "0" is put
    // back here.
    if (t.display.empty()) t.display = "0";
    if (t.oneEar.empty()) t.oneEar = "0";
    return t;
}

// Overwrites all seven context fields, also with empty values.
void ApplyCommandTail(const CommandTail& tail, capture::CaptureContext& ctx)
{
    ctx.mcd = tail.mcd;
    ctx.display = tail.display;
    ctx.slot = tail.slot;
    ctx.baseFolder = tail.baseFolder;
    ctx.patientId = tail.patientId;
    ctx.oneEar = tail.oneEar;
    ctx.entryKey = tail.entryKey;
}

} // namespace qz::shell
