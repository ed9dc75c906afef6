#include "main/reports/XlsxPackage.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "base/foundation/AtomicFile.h"

namespace fs = std::filesystem;

namespace qz::reports {

namespace {

constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";

constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

// The zip built in memory from `parts` (name and bytes, in order); empty with `error` on failure.
std::string Pack(const std::vector<std::pair<const std::string*, const std::string*>>& parts, std::string& error)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!src) {
        error = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return {};
    }
    zip_source_keep(src);
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
    bool ok = za != nullptr;
    for (const auto& [name, data] : parts) {
        if (!ok) break;
        zip_source_t* s = zip_source_buffer(za, data->data(), data->size(), 0);
        ok = s && zip_file_add(za, name->c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) >= 0;
        if (!ok && s) zip_source_free(s);
    }
    if (za && (!ok || zip_close(za) != 0)) {
        error = std::string("workbook cannot be packed: ") + zip_strerror(za);
        zip_discard(za);
        zip_source_free(src);
        zip_error_fini(&ze);
        return {};
    }
    if (!za) {
        error = zip_error_strerror(&ze);
        zip_source_free(src);
        zip_error_fini(&ze);
        return {};
    }
    std::string packed;
    if (zip_source_open(src) == 0) {
        zip_source_seek(src, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(src);
        zip_source_seek(src, 0, SEEK_SET);
        packed.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        if (size <= 0 || zip_source_read(src, packed.data(), static_cast<zip_uint64_t>(size)) != size) packed.clear();
        zip_source_close(src);
    }
    zip_source_free(src);
    zip_error_fini(&ze);
    if (packed.empty()) error = "workbook cannot be packed";
    return packed;
}

} // namespace

std::string LocalName(const char* qualified)
{
    std::string_view n(qualified);
    const auto colon = n.find(':');
    return std::string(colon == std::string_view::npos ? n : n.substr(colon + 1));
}

std::string Prefix(const char* qualified)
{
    std::string_view n(qualified);
    const auto colon = n.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(n.substr(0, colon + 1));
}

pugi::xml_node Child(pugi::xml_node parent, std::string_view local)
{
    for (pugi::xml_node c : parent.children())
        if (LocalName(c.name()) == local) return c;
    return {};
}

std::string PartFolder(const std::string& part)
{
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash);
}

std::string RelsPathOf(const std::string& part)
{
    const auto slash = part.rfind('/');
    if (slash == std::string::npos) return "_rels/" + part + ".rels";
    return part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

std::string ResolveTarget(const std::string& sourceFolder, std::string_view target)
{
    std::vector<std::string> parts;
    std::string joined = target.starts_with('/') ? std::string(target.substr(1))
                                                  : (sourceFolder.empty() ? "" : sourceFolder + "/") + std::string(target);
    std::stringstream in(joined);
    for (std::string seg; std::getline(in, seg, '/');) {
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(seg);
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

bool XlsxPackage::read(const fs::path& path, std::string& error)
{
    order_.clear();
    bytes_.clear();
    xml_.clear();
    int zerr = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &zerr);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, zerr);
        error = path.string() + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name) continue;
        std::string name = st.name;
        if (name.empty() || name.back() == '/') continue;
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        std::string data(static_cast<std::size_t>(st.size), '\0');
        const bool ok = f && zip_fread(f, data.data(), st.size) == static_cast<zip_int64_t>(st.size);
        if (f) zip_fclose(f);
        if (!ok) {
            error = path.string() + ": " + name + " cannot be read";
            zip_close(za);
            return false;
        }
        order_.push_back(name);
        bytes_[name] = std::move(data);
    }
    zip_discard(za);
    return true;
}

bool XlsxPackage::has(const std::string& part) const
{
    return bytes_.count(part) != 0;
}

pugi::xml_document* XlsxPackage::doc(const std::string& part)
{
    if (auto it = xml_.find(part); it != xml_.end()) return &it->second;
    auto b = bytes_.find(part);
    if (b == bytes_.end()) return nullptr;
    pugi::xml_document& d = xml_[part];
    if (!d.load_buffer(b->second.data(), b->second.size(), kParseFlags)) {
        xml_.erase(part);
        return nullptr;
    }
    return &d;
}

void XlsxPackage::addPart(const std::string& part, std::string data)
{
    if (!bytes_.count(part)) order_.push_back(part);
    bytes_[part] = std::move(data);
    xml_.erase(part);
}

void XlsxPackage::removePart(const std::string& part)
{
    bytes_.erase(part);
    xml_.erase(part);
    order_.erase(std::remove(order_.begin(), order_.end(), part), order_.end());
}

std::string XlsxPackage::freeName(const std::string& stem, const std::string& ext) const
{
    for (int n = 1;; ++n) {
        std::string name = stem + std::to_string(n) + ext;
        if (!bytes_.count(name)) return name;
    }
}

pugi::xml_node XlsxPackage::rels(const std::string& part)
{
    const std::string path = RelsPathOf(part);
    if (!bytes_.count(path)) {
        addPart(path, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"") +
                          kRelsNs + "\"/>");
    }
    pugi::xml_document* d = doc(path);
    return d ? d->document_element() : pugi::xml_node();
}

std::string XlsxPackage::addRelationship(const std::string& part, const char* type, const std::string& target)
{
    pugi::xml_node root = rels(part);
    int n = 1;
    auto used = [&](const std::string& id) {
        for (pugi::xml_node r : root.children())
            if (id == r.attribute("Id").value()) return true;
        return false;
    };
    while (used("rId" + std::to_string(n))) ++n;
    const std::string id = "rId" + std::to_string(n);
    pugi::xml_node r = root.append_child("Relationship");
    r.append_attribute("Id") = id.c_str();
    r.append_attribute("Type") = type;
    r.append_attribute("Target") = target.c_str();
    return id;
}

pugi::xml_node XlsxPackage::contentTypes()
{
    pugi::xml_document* d = doc("[Content_Types].xml");
    return d ? d->document_element() : pugi::xml_node();
}

bool XlsxPackage::write(const fs::path& path, std::string& error)
{
    // Serialise the changed parts, then build the package in memory and write it in one go.
    std::map<std::string, std::string> changed;
    for (const auto& name : order_) {
        if (auto it = xml_.find(name); it != xml_.end()) {
            std::ostringstream s;
            it->second.save(s, "", pugi::format_raw, pugi::encoding_utf8);
            changed[name] = s.str();
        }
    }
    std::vector<std::pair<const std::string*, const std::string*>> parts;
    parts.reserve(order_.size());
    for (const auto& name : order_) {
        auto it = changed.find(name);
        parts.emplace_back(&name, it != changed.end() ? &it->second : &bytes_.at(name));
    }
    const std::string packed = Pack(parts, error);
    if (packed.empty()) return false;
    return qz::WriteFileAtomic(path, packed, &error);
}

} // namespace qz::reports
