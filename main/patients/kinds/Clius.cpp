// CLIUS patient files: one XML document per patient.
#include "base/database/Kanjya.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/XmlTree.h"
#include "main/patients/kinds/KindSteps.h"
#include "main/patients/kinds/KindTable.h"

#include <pugixml.hpp>

#include <algorithm>

namespace qz::patients {

namespace {

// The text of the first element the path finds, in document order; "" when there is none. White
// space around it goes, as the record system's own reader drops it.
std::string Value(const pugi::xml_document& doc, const char* path)
{
    return qz::TrimWhite(pugi::xpath_query(path).evaluate_string(doc));
}

} // namespace

// The text comes decoded to UTF-8 from the encoding the document names (the import checked every
// byte), its declaration kept: the parser reads it as UTF-8 whatever the declaration says.
void ReadClius(const KindFile& file, KindContext& ctx)
{
    // Only the predefined entities and character references are replaced. A document that declares
    // a document type is refused whole: its entities, internal or external, are never expanded, and
    // a reference to one must not go in as the patient's text.
    // A control character in the text ("12&#0;34") refuses the document as a raw one would: the
    // reader would take the ID cut at it, another patient's.
    pugi::xml_document doc;
    const std::string error = qz::LoadXmlText(doc, file.text, pugi::parse_default | pugi::parse_doctype);
    if (!error.empty()) throw KindFileError("not well-formed XML: " + error);
    if (doc.find_node([](const pugi::xml_node& n) { return n.type() == pugi::node_doctype; }))
        throw KindFileError("a document type (DOCTYPE) is declared: its entities are not read");
    if (!doc.document_element()) throw KindFileError("not well-formed XML: no element");
    std::string sex = Value(doc, "string(//Data/Patient/Patient.Sex)");
    if (sex == "M") sex = "1";
    else if (sex == "F") sex = "2";
    // An ID is one line: "64&#10;65" is no patient's, and is refused rather than stored with its
    // line break.
    const std::string id = Value(doc, "string(//Data/Patient/Patient.ID)");
    if (std::any_of(id.begin(), id.end(), [](char c) { return (c >= 0 && c < 0x20) || c == 0x7f; }))
        throw KindFileError("the patient ID holds a control character");
    // The file is one patient: without an ID it gives none, and is set aside rather than deleted.
    if (!qz::db::KanjyaSaveFull(ctx.db, PatientId(id),
                                Value(doc, "string(//Data/Patient/Patient.NameKanji)"),
                                Value(doc, "string(//Data/Patient/Patient.NameKana)"), sex,
                                BirthClean(Value(doc, "string(//Data/Patient/Patient.BirthDate)")), {}))
        throw KindFileError("no patient ID");
}

} // namespace qz::patients
