/*
 * Picks the header values out of an element walk: Take is called for each element in document
 * order and remembers between calls whether the walk is inside the patient block, while
 * JoiaListNumber turns list attributes into numbers.
 */
#include "capture/parsers/eye/JoiaHeader.h"

#include "capture/parsers/ValueRules.h"

#include <cstdlib>

namespace qz::parsers::eye {

bool JoiaHeader::Take(const EyeXml::Element& e)
{
    // The walk reports no closing tags, so an element at the patient element's depth or above it
    // marks the end of the block. This must run before the names are tested.
    if (patientDepth_ > 0 && e.depth <= patientDepth_)
        patientDepth_ = 0;
    const std::string_view name = e.name;
    if (name == "nsCommon:Patient")
        patientDepth_ = e.depth;
    else if (name == "nsCommon:No." && (patientDepth_ > 0 || sampleNoAnywhere))
        sampleNo = e.text;
    else if (name == "nsCommon:ID" && patientDepth_ > 0) {
        patientId = e.text;
        hasPatientId = true;
    } else if (name == "nsCommon:ModelName")
        model = e.text;
    else if (name == "nsCommon:Date")
        date = e.text;
    else if (name == "nsCommon:Time")
        time = e.text;
    else if (e.local == "Measure" && e.HasAttr("type"))
        type = e.Attr("type");
    else
        return false;
    return true;
}

int JoiaListNumber(const std::string& text)
{
    const std::string n = Trim(RemoveAll(text, "\""));
    // Six digits at most keep the value within an int.
    if (!IsDigits(n) || n.size() > 6)
        return -1;
    return std::atoi(n.c_str());
}

} // namespace qz::parsers::eye
