/*
 * Sets the clock time and the pressure flag on the line being built, and readies that line for the
 * next link-folder file.
 */
#include "capture/common/ValueFlags.h"
#include "capture/parsers/eye/EyeParsersA.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/JoiaRefKm.h"

namespace qz::parsers::eye {

std::string EyeClock(ParseRun& run, const std::string& mark, const std::string& hour, const std::string& minute)
{
    std::string h = hour;
    if (mark == "PM" || mark == "AM") {
        const std::string h24 = Hour24(hour, mark == "PM");
        // Hour24 gives "" for an hour above 12, so "13" with "PM" stays "13".
        if (!h24.empty())
            h = h24;
    }
    run.line.KensaHm = h + minute + "00";
    return h + ":" + minute;
}

void EyeIopFlag(ParseRun& run, std::string_view value)
{
    // IopFlagSet fills a ResultRecord, so a scratch one takes the result and just the range and
    // flag are copied.
    capture::ResultRecord r;
    capture::IopFlagSet(r, value);
    run.line.KijyunFrom = r.kijyunFrom;
    run.line.KijyunTo = r.kijyunTo;
    run.line.IjyoFlg = r.ijyoFlg;
}

void StartEyeFile(ParseRun& run)
{
    // Nothing of the file before: each file names its own patient, time and eyes.
    run.Defaults();
    run.line.KensaYmd.clear();
    run.OpenResultFile();
}

} // namespace qz::parsers::eye
