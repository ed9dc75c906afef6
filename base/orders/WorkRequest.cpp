// The veterinary work request (instrument code 1410), written before the slot's capture program
// starts.
#include "base/orders/OrderReaders.h"

#include "base/database/Kanjya.h"
#include "base/database/PatientId.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"

#include <ctime>

namespace fs = std::filesystem;

namespace qz::orders {
namespace {

std::string Escape(std::string_view s) { return qz::XmlEscape(s, qz::XmlLineBreaks::Keep); }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The tests are substring searches and the first match wins, so a text holding both イヌ and ネコ
// gives CANINE. An empty or unlisted text gives OTHER.
std::string Species(std::string_view s)
{
    if (Contains(s, "イヌ")) return "CANINE";
    if (Contains(s, "ネコ")) return "FELINE";
    if (Contains(s, "ｳｻｷﾞ") || Contains(s, "ウサギ")) return "RABBIT";
    if (Contains(s, "鳥")) return "AVIAN";
    return "OTHER";
}

// As in Species the order of the tests decides, but a text without a match gives an empty
// attribute value instead of a catch-all word.
std::string AnimalSex(std::string_view s)
{
    if (Contains(s, "オス")) return "MALE_INTACT";
    if (Contains(s, "メス")) return "FEMALE_INTACT";
    if (Contains(s, "SPAY")) return "FEMALE_SPAYED";
    if (Contains(s, "CAST")) return "MALE_NEUTERED";
    return "";
}

// The ID part of the file name: a numeric ID with ten digits; any other ID with every character
// outside letters, digits, "-" and "_" replaced, so the name stays inside the folder.
std::string FileId(std::string_view id)
{
    // Starting from false for an empty ID keeps it out of the padding branch; it comes back empty
    // and the file name then begins with "_".
    bool digits = !id.empty();
    for (char c : id)
        if (c < '0' || c > '9') digits = false;
    // "123" becomes "0000000123"; a numeric ID of ten digits or more is kept whole, never cut.
    if (digits) return id.size() >= 10 ? std::string(id) : std::string(10 - id.size(), '0') + std::string(id);
    std::string out;
    for (char c : id) {
        // The test works on bytes, so a character of three UTF-8 bytes becomes three underscores.
        // Dots and path separators are replaced too.
        bool safe = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
        out += safe ? c : '_';
    }
    return out;
}

// Only the text is escaped. The name goes in as it is, so it must be a valid tag name, and callers
// must pass unescaped text or it would be escaped twice.
std::string Element(const char* name, std::string_view text)
{
    return std::string("<") + name + ">" + Escape(text) + "</" + name + ">";
}

} // namespace

std::string WorkRequestXml(std::string_view kanjyaId, std::string_view kana, std::string_view species,
                           std::string_view animalSex, std::chrono::system_clock::time_point now)
{
    // The ideographic space is turned into an ASCII one so that a single separator serves the
    // split below.
    const std::string name = qz::ReplaceAll(kana, "\u3000", " ");
    std::vector<std::string> parts = qz::Split(name, ' ');
    // The first part is the family name and the second the given name; further parts appear only
    // in patient_name, which carries the whole name. A name without a space leaves first_name
    // empty.
    const std::string family = !parts.empty() ? parts[0] : "";
    const std::string given = parts.size() > 1 ? parts[1] : "";
    // Escaped here because the ID is put straight into two attributes, without passing through
    // Element.
    const std::string id = Escape(kanjyaId);
    std::string x;
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    x += "<!DOCTYPE message SYSTEM \"work_request_20.dtd\">";
    x += "<message message_id=\"0001\" message_dt=\"" + qz::LocalTimeText(now, "%m/%d/%Y %I:%M:%S %p") +
         "\" message_type=\"Work_Request\" message_sub_type=\"New\" message_dtd_version_number=\"2.0\">";
    x += "<header><from_application_id></from_application_id><to_application_id></to_application_id></header>";
    x += "<body>";
    // OrderXmlWorkRequest passes the same time for the file name, so the requisition number and
    // the stamp in the name agree.
    x += "<work_request requisition_number=\"" + qz::TimeStamp(now) + "\">";
    x += "<client client_id=\"" + id + "\">" + Element("first_name", given) + Element("last_name", family) +
         "</client>";
    x += "<patient patient_id=\"" + id + "\" patient_species=\"" + Species(species) + "\" patient_gender=\"" +
         AnimalSex(animalSex) + "\">";
    x += Element("patient_name", name);
    x += "<patient_breed></patient_breed><patient_birth_dt></patient_birth_dt>";
    x += "<patient_weight patient_weight_uom=\"kgs\"><weight></weight></patient_weight>";
    x += "</patient>";
    x += "<doctor><first_name></first_name><last_name></last_name></doctor>";
    x += "<!-- There will be one or more services. -->";
    x += "<service_add><service_cd></service_cd></service_add>";
    x += "</work_request></body></message>";
    return x;
}

// Returns an empty string on success and a message for the user otherwise.
std::string OrderXmlWorkRequest(qz::sql::Database& results, std::string_view kanjyaId, const fs::path& folder,
                                std::chrono::system_clock::time_point now, fs::path* written)
{
    if (folder.empty()) return kXmlFolderMissing;
    std::error_code ec;
    // The result of the creation is ignored; the second directory check decides, so a folder that
    // appeared in the meantime also passes. Only the last path level is created, so the parent
    // must exist.
    if (!fs::is_directory(folder, ec)) fs::create_directory(folder, ec);
    if (!fs::is_directory(folder, ec)) return "XMLファイルを出力するフォルダが作成できません。" + folder.string();
    qz::db::Patient patient;
    std::string species, sex;
    // Both reads finish before anything is written, so a database error leaves no file behind.
    try {
        qz::db::KanjyaGet(results, kanjyaId, patient);
        qz::db::KanjyaKomokuGet(results, kanjyaId, species, sex);
    } catch (const qz::sql::SqliteError& e) {
        return std::string("患者情報が読めないためXMLファイルを出力できません。") + e.what();
    }
    const fs::path path = folder / (FileId(kanjyaId) + "_" + qz::TimeStamp(now) + ".xml");
    // The three leading bytes are the UTF-8 byte order mark, added here and not part of the text
    // WorkRequestXml returns.
    if (!qz::WriteFileAtomic(path, "\xEF\xBB\xBF" + WorkRequestXml(kanjyaId, patient.kana, species, sex, now)))
        return "XMLファイルが出力できません。" + path.string();
    // Set only after the file was written; on each failure path the caller's value stays
    // untouched.
    if (written) *written = path;
    return "";
}

} // namespace qz::orders
