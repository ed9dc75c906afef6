#pragma once
// The JOIA tonometry file of the CT-1 and CT-800A tonometers, searched line by line for its tags
// (TagLines): the header, the measure type and each eye's pressures by list entry.
#include <map>
#include <optional>
#include <string>

namespace qz::parsers::eye {

struct JoiaTonometry {
    std::string sample, model, type;
    std::string date; // "-" and "/" removed
    std::string time; // ":" removed
    std::optional<std::string> patient; // the first ID inside the patient block
    std::map<int, std::string> right, left; // 0 the average, n the reading of list n
};

// What a list number that is no number, or a pressure before any list or average, does to the
// file (a reading past the tenth passes over in either case: it has no place in the table).
enum class JoiaEntries {
    PassOver, // it is not kept; the rest of the file is read
    Refuse,   // the file is not the instrument's (NotTheFormat)
};

// The file's values, a later line replacing what an earlier one set. Throws NotTheFormat for
// bytes that are not text and for a value whose closing tag is not on its line.
JoiaTonometry ReadJoiaTonometry(const std::string& bytes, JoiaEntries entries);

} // namespace qz::parsers::eye
