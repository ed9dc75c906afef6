#pragma once
// The XML files eye instruments leave in a link folder, read with an XML parser: the file is decoded
// as its declaration says (UTF-8, UTF-16 or Shift_JIS; entities and character references too) and
// its elements are visited in document order by name, so line breaks, attribute widths and the
// length of list numbers never change a value.
//
// Usage:
//   EyeXml xml;
//   if (!xml.Load(file)) { ... quarantine the file, xml.Error() says why ... }
//   xml.Walk([&](const EyeXml::Element& e) {
//       if (e.name == "nsREF:Sphere") sphere = e.text;    // the element's own text, as written
//       if (e.name == "nsTM:List") number = e.Attr("No"); // an attribute, "" when absent
//   });
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace qz::parsers::eye {

class EyeXml {
public:
    EyeXml();
    ~EyeXml();
    EyeXml(const EyeXml&) = delete;
    EyeXml& operator=(const EyeXml&) = delete;

    // Reads and parses the file; false with Error() for an unreadable, undecodable or malformed one.
    bool Load(const std::filesystem::path& file);
    // The same for bytes already read.
    bool LoadBytes(std::string bytes);
    const std::string& Error() const { return error_; }
    // The file's bytes as read (kept as raw data when the file is refused).
    const std::string& Bytes() const { return bytes_; }

    struct Element {
        std::string_view name;   // as written, with its prefix ("nsREF:Sphere")
        std::string_view local;  // without the prefix ("Sphere")
        std::string text;        // the element's own text (UTF-8), not trimmed; "" when none
        int depth = 0;           // 1 for the root element
        const void* node = nullptr;
        // An attribute's value by name as written; "" when the element has none of that name.
        std::string Attr(std::string_view attr) const;
        bool HasAttr(std::string_view attr) const;
        // The nearest enclosing element whose name (as written) is one of `names`; its index in
        // `names`, or -1 when none encloses this one. `*found` receives that element.
        int Enclosing(std::initializer_list<std::string_view> names, Element* found = nullptr) const;
    };
    // Every element in document order.
    void Walk(const std::function<void(const Element&)>& visit) const;

private:
    struct Doc;
    std::unique_ptr<Doc> doc_;
    std::string bytes_;
    std::string error_;
};

} // namespace qz::parsers::eye
