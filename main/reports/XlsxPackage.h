#pragma once
// The package layer of an .xlsx workbook: its parts as read from the zip, in their original order,
// the XML parts parsed on first use and written back when saved, and the relationships and content
// types that tie the parts together. What a part means (a worksheet, a drawing) is the caller's
// business; this layer only keeps the package whole.
#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qz::reports {

// XML helpers for documents whose elements may carry a namespace prefix ("x:row").
std::string LocalName(const char* qualified);
std::string Prefix(const char* qualified);
pugi::xml_node Child(pugi::xml_node parent, std::string_view local);

// The folder of a part ("xl/worksheets/sheet1.xml" -> "xl/worksheets").
std::string PartFolder(const std::string& part);
// The relationships part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
std::string RelsPathOf(const std::string& part);
// A relationship target resolved against the folder of its source part.
std::string ResolveTarget(const std::string& sourceFolder, std::string_view target);

class XlsxPackage {
public:
    // Reads every part of the package at `path`; false with `error` when it is no readable zip.
    bool read(const std::filesystem::path& path, std::string& error);

    bool has(const std::string& part) const;
    // The part parsed as XML (kept parsed, so changes are written back), or null when the part is
    // missing or not XML.
    pugi::xml_document* doc(const std::string& part);
    void addPart(const std::string& part, std::string data);
    void removePart(const std::string& part);
    // A part name not yet taken: stem + n + ext with the smallest n from 1.
    std::string freeName(const std::string& stem, const std::string& ext) const;

    // The relationships of a part, made when missing.
    pugi::xml_node rels(const std::string& part);
    // Adds a relationship with the next free "rIdN" and returns that id.
    std::string addRelationship(const std::string& part, const char* type, const std::string& target);
    pugi::xml_node contentTypes();

    // The package with its changed XML parts serialised, in the original part order, written to
    // `path` atomically.
    bool write(const std::filesystem::path& path, std::string& error);

private:
    std::vector<std::string> order_;
    std::map<std::string, std::string> bytes_;
    std::map<std::string, pugi::xml_document> xml_;
};

} // namespace qz::reports
