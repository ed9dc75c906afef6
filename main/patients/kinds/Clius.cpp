// CLIUS patient files: one XML document per patient.
#include "base/database/Kanjya.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "main/patients/kinds/KindSteps.h"
#include "main/patients/kinds/KindTable.h"

#include <pugixml.hpp>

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
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(file.text.data(), file.text.size(),
                                                          pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed) throw KindFileError(std::string("not well-formed XML: ") + parsed.description() + " at byte " +
                                     std::to_string(parsed.offset));
    if (doc.find_node([](const pugi::xml_node& n) { return n.type() == pugi::node_doctype; }))
        throw KindFileError("a document type (DOCTYPE) is declared: its entities are not read");
    if (!doc.document_element()) throw KindFileError("not well-formed XML: no element");
    std::string sex = Value(doc, "string(//Data/Patient/Patient.Sex)");
    if (sex == "M") sex = "1";
    else if (sex == "F") sex = "2";
    qz::db::KanjyaSaveFull(ctx.db, PatientId(Value(doc, "string(//Data/Patient/Patient.ID)")),
                           Value(doc, "string(//Data/Patient/Patient.NameKanji)"),
                           Value(doc, "string(//Data/Patient/Patient.NameKana)"), sex,
                           BirthClean(Value(doc, "string(//Data/Patient/Patient.BirthDate)")), {});
}

} // namespace qz::patients
