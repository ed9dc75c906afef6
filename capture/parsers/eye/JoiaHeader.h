#pragma once
// The common header of the JOIA XML files of eye instruments (namespace nsCommon) and their
// measure type, read element by element while a file is walked.
#include "capture/parsers/eye/EyeXml.h"

#include <string>

namespace qz::parsers::eye {

struct JoiaHeader {
    std::string sampleNo, patientId, model, date, time, type;
    bool hasPatientId = false;
    // The sample number is read wherever the file puts it (CT-1), not only in the patient block.
    bool sampleNoAnywhere = false;

    // Takes the element when it is one of the header's; true then. The ID, and unless
    // sampleNoAnywhere the sample number, count only inside the patient block.
    bool Take(const EyeXml::Element& e);

private:
    int patientDepth_ = 0;
};

// The number of a list entry ("No" attribute, quotes and blanks dropped, "01" is 1); -1 when it is
// no whole number.
int JoiaListNumber(const std::string& text);

} // namespace qz::parsers::eye
