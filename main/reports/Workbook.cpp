/*
 * Edits one worksheet of an .xlsx package in memory and writes the result as a copy. open reads
 * the package, finds the named sheet through the workbook's relationships and gives rows and cells
 * an explicit position; the cell methods rely on those positions and change the parsed XML in
 * place. They share the one Package behind pkg_, and without it they report an error or read as
 * empty. Edits are lost on close or on the next open unless saveCopy has written them; saveCopy
 * also settles tab visibility and recalculation.
 */
#include "main/reports/Workbook.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <vector>

#include "base/foundation/AtomicFile.h"
#include "main/reports/XlsxPackage.h"

namespace fs = std::filesystem;

namespace qz::reports {

namespace {

// Namespace of the attributes that refer to a relationship by id. insertPicture looks up the
// prefix a sheet binds to it instead of assuming "r".
constexpr const char* kOfficeRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kDrawingRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
constexpr const char* kImageRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr const char* kDrawingContentType = "application/vnd.openxmlformats-officedocument.drawing+xml";
constexpr const char* kSheetDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
constexpr const char* kDrawingMainNs = "http://schemas.openxmlformats.org/drawingml/2006/main";

// Worksheet children that come after <drawing> in the schema's sequence; a new <drawing> goes
// before the first of them that the sheet has.
constexpr const char* kAfterDrawing[] = {"legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects",
                                         "controls",      "webPublishItems", "tableParts", "extLst"};
// Workbook children that come before <calcPr>.
constexpr const char* kBeforeCalcPr[] = {"fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews",
                                         "sheets",      "functionGroups", "externalReferences", "definedNames"};

// Characters XML 1.0 cannot carry (control characters other than tab, LF, CR) are dropped.
std::string XmlSafe(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // The unsigned value keeps bytes from 0x80 up, so multibyte UTF-8 text passes whole; as a
        // signed char they would compare below 0x20 and be dropped.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
        out += ch;
    }
    return out;
}

// Pixel size from the frame header. The resolution stays 0 unless a JFIF header states it in dots
// per inch, and Emu then falls back to its default.
struct JpegSize {
    int width = 0;
    int height = 0;
    int dpiX = 0;
    int dpiY = 0;
};

// Walks the JPEG segments from the start until a frame header gives the size. The JFIF segment
// comes before that header, so the resolution is already in `out` by then. Returns false for a
// broken segment chain, a file without a frame header or a zero width or height.
bool ReadJpegSize(const std::string& b, JpegSize& out)
{
    auto u8 = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i])); };
    auto u16 = [&](std::size_t i) { return (u8(i) << 8) | u8(i + 1); };
    if (b.size() < 4 || u8(0) != 0xFF || u8(1) != 0xD8) return false;
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (u8(i) != 0xFF) return false;
        const unsigned marker = u8(i + 1);
        // A marker may be preceded by extra 0xFF fill bytes; stepping one byte makes the next 0xFF
        // the start of the marker.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // The stored length counts its own two bytes but not the two marker bytes, hence the 2
        // added here and in the step to the next segment. The check against the file size covers
        // the reads inside the segment.
        const std::size_t len = u16(i + 2);
        if (len < 2 || i + 2 + len > b.size()) return false;
        const std::size_t seg = i + 4;
        // The length 5 keeps the closing zero byte in the compared text. Unit 1 means dots per
        // inch; with another unit the densities are ignored.
        if (marker == 0xE0 && len >= 16 && b.compare(seg, 5, std::string("JFIF\0", 5)) == 0 && u8(seg + 7) == 1) {
            out.dpiX = static_cast<int>(u16(seg + 8));
            out.dpiY = static_cast<int>(u16(seg + 10));
        }
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditioning). The frame data starts with one precision byte, so height is at
        // offset 1 and width at offset 3.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof && len >= 7) {
            out.height = static_cast<int>(u16(seg + 1));
            out.width = static_cast<int>(u16(seg + 3));
            return out.width > 0 && out.height > 0;
        }
        i += 2 + len;
    }
    return false;
}

// Picture extent in EMU: at the picture's own resolution, 96 dpi when it states none.
long long Emu(int pixels, int dpi)
{
    // An inch is 914400 EMU, so 300 pixels at 96 dpi give 2857500. The product is formed in 64
    // bits, as 3000 pixels would already overflow 32.
    return static_cast<long long>(pixels) * 914400LL / (dpi > 0 ? dpi : 96);
}

// A single cell counts as a range of one. Corners may come in any order, since rows and columns
// are sorted separately: "C2:A5" becomes A2 to C5.
bool ParseRange(std::string_view range, CellRef& from, CellRef& to)
{
    const auto colon = range.find(':');
    if (colon == std::string_view::npos) {
        if (!ParseCellRef(range, from)) return false;
        to = from;
        return true;
    }
    if (!ParseCellRef(range.substr(0, colon), from) || !ParseCellRef(range.substr(colon + 1), to)) return false;
    if (from.row > to.row) std::swap(from.row, to.row);
    if (from.col > to.col) std::swap(from.col, to.col);
    return true;
}

// Removes value, formula and inline text together with the type attribute that describes them. The
// style attribute stays, so the template's formatting survives a clear or rewrite.
void ClearCellContent(pugi::xml_node c)
{
    for (pugi::xml_node child = c.first_child(); child;) {
        // The next sibling is fetched first, because a removed node can no longer lead to it.
        pugi::xml_node next = child.next_sibling();
        const std::string n = LocalName(child.name());
        if (n == "v" || n == "f" || n == "is") c.remove_child(child);
        child = next;
    }
    c.remove_attribute("t");
}

// Joins plain text and the text of formatted runs. Other children, such as phonetic readings
// (rPh), are left out so that they do not mix into the visible text.
std::string InlineText(pugi::xml_node is)
{
    std::string out;
    for (pugi::xml_node n : is.children()) {
        const std::string name = LocalName(n.name());
        if (name == "t") out += n.text().get();
        else if (name == "r") out += Child(n, "t").text().get();
    }
    return out;
}

} // namespace

// Reads letters as a base-26 number with A as 1, then decimal digits: "AB12" gives column 1 * 26 +
// 2 = 28 and row 12. Checking the sheet limits (16384 columns, 1048576 rows) at each character
// also keeps long input from overflowing. `out` is written on success only.
bool ParseCellRef(std::string_view a1, CellRef& out)
{
    std::size_t i = 0;
    int col = 0;
    while (i < a1.size() && ((a1[i] >= 'A' && a1[i] <= 'Z') || (a1[i] >= 'a' && a1[i] <= 'z'))) {
        // Clearing bit 0x20 turns a lower-case ASCII letter into its capital.
        col = col * 26 + ((a1[i] & ~0x20) - 'A' + 1);
        if (col > 16384) return false;
        ++i;
    }
    if (i == 0 || i == a1.size()) return false;
    int row = 0;
    for (; i < a1.size(); ++i) {
        if (a1[i] < '0' || a1[i] > '9') return false;
        row = row * 10 + (a1[i] - '0');
        if (row > 1048576) return false;
    }
    if (row == 0) return false;
    out = {row, col};
    return true;
}

// Reverse of ParseCellRef. The digits run from 1 to 26 with no zero, hence the c - 1: column 28
// gives 'B' and carries 1, which gives 'A', so "AB"; column 26 gives "Z" with no carry.
std::string CellName(CellRef ref)
{
    std::string letters;
    for (int c = ref.col; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(ref.row);
}

// Decides whether setCell stores a number or text. Only an optional minus, digits and an optional
// fraction pass; "+5", ".5", "5." and "1e5" stay text.
bool IsPlainNumber(std::string_view t)
{
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == digits) return false;
    // A leading zero marks a code rather than a quantity: "007" stays text and keeps its zeros,
    // while "0" and "0.5" pass.
    if (t[digits] == '0' && i - digits > 1) return false;
    std::size_t digitCount = i - digits;
    if (i < t.size() && t[i] == '.') {
        const std::size_t frac = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == frac) return false;
        digitCount += i - frac;
    }
    // More digits than a spreadsheet number keeps exactly (a long identifier) stay text.
    return i == t.size() && digitCount <= 15;
}

// State of one open workbook: the package's parts plus what open has worked out about the chosen
// sheet.
struct Workbook::Package {
    XlsxPackage files;

    std::string sheetPart;
    std::string sheetName;
    // In file order, because a cell of type "s" holds an index into this list.
    std::vector<std::string> sharedStrings;
    // Corners already sorted by ParseRange, which anchorOf needs for its comparisons.
    std::vector<std::pair<CellRef, CellRef>> merged;
    // Set by each edit and not cleared by saveCopy, so later copies ask for recalculation too.
    bool written = false;

    pugi::xml_document* doc(const std::string& part) { return files.doc(part); }

    // Gives a null node when the part cannot be had. pugixml lets lookups and loops run on null
    // nodes as empty, so the callers below need no checks of their own.
    pugi::xml_node sheetRoot()
    {
        pugi::xml_document* d = doc(sheetPart);
        return d ? d->document_element() : pugi::xml_node();
    }

    pugi::xml_node sheetData() { return Child(sheetRoot(), "sheetData"); }

    // A merged area shows only its top-left cell, so a write to any other cell in it would stay
    // invisible. With A1:C3 merged, B2 leads to A1; a cell outside every merge is returned as it
    // is.
    CellRef anchorOf(CellRef ref) const
    {
        for (const auto& [from, to] : merged)
            if (ref.row >= from.row && ref.row <= to.row && ref.col >= from.col && ref.col <= to.col) return from;
        return ref;
    }

    // Works only because open has given each row its r attribute.
    pugi::xml_node findRow(int row)
    {
        for (pugi::xml_node r : sheetData().children())
            if (r.attribute("r").as_int() == row) return r;
        return {};
    }

    pugi::xml_node findCell(CellRef ref)
    {
        pugi::xml_node row = findRow(ref.row);
        const std::string name = CellName(ref);
        for (pugi::xml_node c : row.children())
            if (name == c.attribute("r").value()) return c;
        return {};
    }

    // The style a new cell takes: the row's own style where the row has one, else its column's.
    int defaultStyle(pugi::xml_node row, int col)
    {
        if (row.attribute("customFormat").as_bool()) return row.attribute("s").as_int();
        for (pugi::xml_node c : Child(sheetRoot(), "cols").children())
            if (col >= c.attribute("min").as_int() && col <= c.attribute("max").as_int()) return c.attribute("style").as_int();
        return 0;
    }

    // Finds the cell or creates it in its place. Rows must stay in ascending order and cells must
    // run left to right, as spreadsheet programs may reject a sheet that breaks this; so both
    // searches note the first element beyond the target and insert before it, or append when there
    // is none.
    pugi::xml_node cellForWrite(CellRef ref)
    {
        pugi::xml_node data = sheetData();
        pugi::xml_node row;
        pugi::xml_node nextRow;
        for (pugi::xml_node r : data.children()) {
            const int n = r.attribute("r").as_int();
            if (n == ref.row) {
                row = r;
                break;
            }
            if (n > ref.row) {
                nextRow = r;
                break;
            }
        }
        if (!row) {
            // New elements take their parent's namespace prefix; without it they would fall
            // outside the worksheet's namespace in files that use one.
            const std::string tag = Prefix(data.name()) + "row";
            row = nextRow ? data.insert_child_before(tag.c_str(), nextRow) : data.append_child(tag.c_str());
            row.append_attribute("r") = ref.row;
        }
        const std::string name = CellName(ref);
        pugi::xml_node next;
        for (pugi::xml_node c : row.children()) {
            if (name == c.attribute("r").value()) return c;
            CellRef other;
            if (ParseCellRef(c.attribute("r").value(), other) && other.col > ref.col) {
                next = c;
                break;
            }
        }
        // The row's span hint may no longer hold; readers work it out without one.
        row.remove_attribute("spans");
        const std::string cname = Prefix(row.name()) + "c";
        pugi::xml_node c = next ? row.insert_child_before(cname.c_str(), next) : row.append_child(cname.c_str());
        c.append_attribute("r") = name.c_str();
        // Style 0 is the default and needs no attribute.
        if (const int s = defaultStyle(row, ref.col)) c.append_attribute("s") = s;
        return c;
    }
};

Workbook::Workbook() = default;
Workbook::~Workbook() = default;

bool Workbook::isOpen() const
{
    return pkg_ != nullptr;
}

bool Workbook::close(std::string& error)
{
    if (!pkg_) {
        error = "no workbook is open";
        return false;
    }
    pkg_.reset();
    return true;
}

// Builds the package in a local object and hands it to pkg_ only at the end. The workbook open
// before is dropped first, so after a failure none is open and a caller cannot go on editing the
// old one.
bool Workbook::open(const fs::path& path, const std::string& sheetName, std::string& error)
{
    pkg_.reset();
    auto pkg = std::make_unique<Package>();
    if (!pkg->files.read(path, error)) return false;

    const std::string wbPart = "xl/workbook.xml";
    pugi::xml_document* wb = pkg->doc(wbPart);
    if (!wb || !pkg->doc(RelsPathOf(wbPart))) {
        error = path.string() + ": not an Excel workbook";
        return false;
    }
    std::string relId;
    for (pugi::xml_node s : Child(wb->document_element(), "sheets").children())
        if (sheetName == s.attribute("name").value()) {
            // Compared by local name, since the prefix of the relationship id differs between
            // files; sheetId does not match.
            for (pugi::xml_attribute a : s.attributes())
                if (LocalName(a.name()) == "id") relId = a.value();
        }
    if (relId.empty()) {
        error = path.string() + ": no worksheet \"" + sheetName + "\"";
        return false;
    }
    // The sheet list holds only a relationship id; the part's path comes from the relationship's
    // target, taken relative to the "xl" folder.
    for (pugi::xml_node r : pkg->doc(RelsPathOf(wbPart))->document_element().children())
        if (relId == r.attribute("Id").value()) pkg->sheetPart = ResolveTarget("xl", r.attribute("Target").value());
    pugi::xml_node root = pkg->sheetRoot();
    if (pkg->sheetPart.empty() || !root || !Child(root, "sheetData")) {
        error = path.string() + ": worksheet \"" + sheetName + "\" cannot be read";
        return false;
    }
    pkg->sheetName = sheetName;

    // Rows and cells may leave out their position (then they follow the one before); give every
    // one its position so lookups need not count.
    int rowNo = 0;
    for (pugi::xml_node r : Child(root, "sheetData").children()) {
        rowNo = r.attribute("r") ? r.attribute("r").as_int() : rowNo + 1;
        if (!r.attribute("r")) r.append_attribute("r") = rowNo;
        int colNo = 0;
        for (pugi::xml_node c : r.children()) {
            CellRef ref;
            // A readable position also resets the counter: in row 5, a cell without position after
            // B5 becomes C5. An unreadable position is replaced in the same way as a missing one.
            if (ParseCellRef(c.attribute("r").value(), ref)) colNo = ref.col;
            else {
                ++colNo;
                c.remove_attribute("r");
                c.append_attribute("r") = CellName({rowNo, colNo}).c_str();
            }
        }
    }
    for (pugi::xml_node m : Child(root, "mergeCells").children()) {
        CellRef from, to;
        if (ParseRange(m.attribute("ref").value(), from, to)) pkg->merged.push_back({from, to});
    }
    // The shared string table is optional; without it the list stays empty and cells that refer to
    // it read as "".
    for (pugi::xml_node r : pkg->doc(RelsPathOf(wbPart))->document_element().children())
        if (LocalName(r.attribute("Type").value()) == "sharedStrings" ||
            std::string_view(r.attribute("Type").value()).ends_with("/sharedStrings")) {
            if (pugi::xml_document* ss = pkg->doc(ResolveTarget("xl", r.attribute("Target").value())))
                for (pugi::xml_node si : ss->document_element().children()) pkg->sharedStrings.push_back(InlineText(si));
        }
    pkg_ = std::move(pkg);
    return true;
}

// Empties cells that exist and creates none. The range is taken literally: with A1:C3 merged,
// clearing B2 leaves the text in A1.
bool Workbook::clearRange(std::string_view range, std::string& error)
{
    CellRef from, to;
    if (!pkg_) {
        error = "no workbook is open";
        return false;
    }
    if (!ParseRange(range, from, to)) {
        error = "not a cell range: " + std::string(range);
        return false;
    }
    for (pugi::xml_node r : pkg_->sheetData().children()) {
        const int row = r.attribute("r").as_int();
        if (row < from.row || row > to.row) continue;
        for (pugi::xml_node c : r.children()) {
            CellRef ref;
            if (ParseCellRef(c.attribute("r").value(), ref) && ref.col >= from.col && ref.col <= to.col) ClearCellContent(c);
        }
    }
    pkg_->written = true;
    return true;
}

bool Workbook::setCell(std::string_view a1, std::string_view text, std::string& error)
{
    CellRef ref;
    if (!ParseCellRef(a1, ref)) {
        error = "not a cell address: " + std::string(a1);
        return false;
    }
    return setCell(ref, text, error);
}

// Stores text as a number or an inline string, replacing value or formula but keeping the style.
// An empty text, or one with nothing left after XmlSafe, leaves a blank formatted cell.
bool Workbook::setCell(CellRef ref, std::string_view text, std::string& error)
{
    if (!pkg_) {
        error = "no workbook is open";
        return false;
    }
    if (ref.row < 1 || ref.col < 1) {
        error = "not a cell address";
        return false;
    }
    pugi::xml_node c = pkg_->cellForWrite(pkg_->anchorOf(ref));
    ClearCellContent(c);
    pkg_->written = true;
    const std::string value = XmlSafe(text);
    if (value.empty()) return true;
    const std::string prefix = Prefix(c.name());
    if (IsPlainNumber(value)) {
        // Without a type attribute the cell is numeric. The digits are written as given, with no
        // conversion through a floating-point value.
        c.append_child((prefix + "v").c_str()).text() = value.c_str();
        return true;
    }
    // Inline text spares the shared string table, whose entries other cells refer to by index.
    c.append_attribute("t") = "inlineStr";
    pugi::xml_node t = c.append_child((prefix + "is").c_str()).append_child((prefix + "t").c_str());
    const auto isBlank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
    // Without this attribute a reader may trim blanks at the ends or fold line breaks.
    if (isBlank(value.front()) || isBlank(value.back()) || value.find('\n') != std::string::npos)
        t.append_attribute("xml:space") = "preserve";
    t.text() = value.c_str();
    return true;
}

// Places a JPEG with its top-left corner at the cell, in its natural size. The picture hangs on a
// chain that must be complete: sheet to drawing part by relationship, drawing to image part by
// another, and a content type for each part. The image is read and measured before the package is
// touched, so an unusable file changes nothing.
bool Workbook::insertPicture(CellRef ref, const fs::path& jpeg, std::string& error)
{
    if (!pkg_) {
        error = "no workbook is open";
        return false;
    }
    std::string image;
    JpegSize size;
    if (!qz::ReadFileBytes(jpeg, image)) {
        error = jpeg.string() + ": cannot be read";
        return false;
    }
    if (!ReadJpegSize(image, size)) {
        error = jpeg.string() + ": not a JPEG picture";
        return false;
    }
    Package& p = *pkg_;
    pugi::xml_node sheet = p.sheetRoot();

    // The sheet's drawing part, made (with its relationship and <drawing> element) when it has none.
    std::string drawingPart;
    if (pugi::xml_node d = Child(sheet, "drawing")) {
        std::string id;
        for (pugi::xml_attribute a : d.attributes())
            if (LocalName(a.name()) == "id") id = a.value();
        for (pugi::xml_node r : p.files.rels(p.sheetPart).children())
            if (id == r.attribute("Id").value()) drawingPart = ResolveTarget(PartFolder(p.sheetPart), r.attribute("Target").value());
        if (!p.doc(drawingPart)) {
            error = "the worksheet's drawing cannot be read";
            return false;
        }
    } else {
        drawingPart = p.files.freeName("xl/drawings/drawing", ".xml");
        p.files.addPart(drawingPart, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<xdr:wsDr xmlns:xdr=\"") +
                                   kSheetDrawingNs + "\" xmlns:a=\"" + kDrawingMainNs + "\"/>");
        // The leading slash makes the target absolute within the package, so it does not depend on
        // the folder of the sheet part.
        const std::string id = p.files.addRelationship(p.sheetPart, kDrawingRelType, "/" + drawingPart);
        std::string rPrefix;
        for (pugi::xml_attribute a : sheet.attributes())
            if (std::string_view(a.name()).starts_with("xmlns:") && std::string_view(a.value()) == kOfficeRelNs)
                rPrefix = std::string(a.name()).substr(6);
        // No prefix is bound to the namespace yet, so "r" is declared, or "rr" and so on when the
        // sheet already uses "r" for something else.
        if (rPrefix.empty()) {
            rPrefix = "r";
            while (sheet.attribute(("xmlns:" + rPrefix).c_str())) rPrefix += "r";
            sheet.append_attribute(("xmlns:" + rPrefix).c_str()) = kOfficeRelNs;
        }
        pugi::xml_node before;
        for (const char* name : kAfterDrawing)
            if ((before = Child(sheet, name))) break;
        const std::string tag = Prefix(sheet.name()) + "drawing";
        pugi::xml_node dr = before ? sheet.insert_child_before(tag.c_str(), before) : sheet.append_child(tag.c_str());
        dr.append_attribute((rPrefix + ":id").c_str()) = id.c_str();
        pugi::xml_node types = p.files.contentTypes();
        pugi::xml_node o = types.append_child("Override");
        o.append_attribute("PartName") = ("/" + drawingPart).c_str();
        o.append_attribute("ContentType") = kDrawingContentType;
    }

    const std::string mediaPart = p.files.freeName("xl/media/image", ".jpeg");
    p.files.addPart(mediaPart, std::move(image));
    // One Default entry covers all parts with this extension, so a second picture must not add
    // another.
    bool hasDefault = false;
    pugi::xml_node types = p.files.contentTypes();
    for (pugi::xml_node d : types.children("Default"))
        if (std::string_view(d.attribute("Extension").value()) == "jpeg") hasDefault = true;
    if (!hasDefault) {
        pugi::xml_node d = types.prepend_child("Default");
        d.append_attribute("Extension") = "jpeg";
        d.append_attribute("ContentType") = "image/jpeg";
    }
    const std::string imageId = p.files.addRelationship(drawingPart, kImageRelType, "/" + mediaPart);

    pugi::xml_node wsDr = p.doc(drawingPart)->document_element();
    // Shape ids must be unique within a drawing: with 2 and 5 present the new one is 6, and an
    // empty drawing starts at 1.
    int shapeId = 1;
    for (const pugi::xpath_node& n : wsDr.select_nodes(".//*[local-name()='cNvPr']"))
        shapeId = std::max(shapeId, n.node().attribute("id").as_int() + 1);
    const long long cx = Emu(size.width, size.dpiX);
    const long long cy = Emu(size.height, size.dpiY);
    const std::string x = Prefix(wsDr.name());
    std::ostringstream anchor;
    // A one-cell anchor fixes the corner to a cell and the size in EMU, so column widths do not
    // stretch the picture. Anchor columns and rows count from 0: B3 becomes column 1, row 2. The a
    // and r prefixes are declared here because an existing drawing may lack them.
    anchor << "<" << x << "oneCellAnchor xmlns:a=\"" << kDrawingMainNs << "\" xmlns:r=\"" << kOfficeRelNs << "\">"
           << "<" << x << "from><" << x << "col>" << ref.col - 1 << "</" << x << "col><" << x << "colOff>0</" << x
           << "colOff><" << x << "row>" << ref.row - 1 << "</" << x << "row><" << x << "rowOff>0</" << x << "rowOff></"
           << x << "from>"
           << "<" << x << "ext cx=\"" << cx << "\" cy=\"" << cy << "\"/>"
           << "<" << x << "pic><" << x << "nvPicPr><" << x << "cNvPr id=\"" << shapeId << "\" name=\"Picture " << shapeId
           << "\"/><" << x << "cNvPicPr><a:picLocks noChangeAspect=\"1\"/></" << x << "cNvPicPr></" << x << "nvPicPr>"
           << "<" << x << "blipFill><a:blip r:embed=\"" << imageId << "\"/><a:stretch><a:fillRect/></a:stretch></" << x
           << "blipFill>"
           << "<" << x << "spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" << cx << "\" cy=\"" << cy
           << "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></" << x << "spPr></" << x << "pic>"
           << "<" << x << "clientData/></" << x << "oneCellAnchor>";
    pugi::xml_document fragment;
    const std::string text = anchor.str();
    if (!fragment.load_buffer(text.data(), text.size())) {
        error = "picture anchor cannot be built";
        return false;
    }
    // The copy is deep, so it outlives the fragment. The prefix in x takes its meaning from the
    // drawing root it is placed under.
    wsDr.append_copy(fragment.document_element());
    p.written = true;
    return true;
}

// Returns the stored text of exactly this cell, without going to the anchor of a merge. A formula
// gives its last saved result; nothing is calculated here.
std::string Workbook::cellText(CellRef ref) const
{
    if (!pkg_) return {};
    pugi::xml_node c = pkg_->findCell(ref);
    if (!c) return {};
    const std::string_view type = c.attribute("t").value();
    if (type == "inlineStr") return InlineText(Child(c, "is"));
    const std::string v = Child(c, "v").text().get();
    if (type == "s") {
        const auto i = static_cast<std::size_t>(std::atoi(v.c_str()));
        // A negative index turns into a huge unsigned number and fails this check like any other
        // index past the end.
        return i < pkg_->sharedStrings.size() ? pkg_->sharedStrings[i] : std::string();
    }
    return v;
}

// Adjusts the open package and writes it to `path`. const covers only the pointer, so the tab and
// calculation settings made here stay in memory for later calls.
bool Workbook::saveCopy(const fs::path& path, std::string& error, CopyFor use) const
{
    if (!pkg_) {
        error = "no workbook is open";
        return false;
    }
    Package& p = *pkg_;
    pugi::xml_node book = p.doc("xl/workbook.xml")->document_element();
    // Counts hidden tabs as well, because activeTab is an index into the full sheet list, from 0.
    int tab = 0;
    int selectedTab = 0;
    for (pugi::xml_node s : Child(book, "sheets").children()) {
        const bool selected = p.sheetName == s.attribute("name").value();
        if (selected) selectedTab = tab;
        ++tab;
        if (use != CopyFor::Printing) continue;
        // A sheet without a state is visible, so the chosen one is shown even if the template
        // hides it, and the others are hidden.
        if (selected) s.remove_attribute("state");
        else if (!s.attribute("state")) s.append_attribute("state") = "hidden";
        else s.attribute("state") = "hidden";
    }
    if (use == CopyFor::Printing)
        for (pugi::xml_node v : Child(book, "bookViews").children()) {
            // The view must open on the one visible sheet. firstSheet goes, since it could name a
            // tab that is now hidden.
            v.remove_attribute("activeTab");
            v.remove_attribute("firstSheet");
            v.append_attribute("activeTab") = selectedTab;
        }
    if (p.written) {
        // Values changed: the copy recalculates its formulas when opened, and the calculation
        // chain (which may name cells that no longer hold formulas) is left for Excel to rebuild.
        const std::string wbPart = "xl/workbook.xml";
        pugi::xml_node wb = p.doc(wbPart)->document_element();
        pugi::xml_node calc = Child(wb, "calcPr");
        if (!calc) {
            // Ends as the last of these elements that the workbook has, so the new calcPr lands at
            // its place in the schema's order.
            pugi::xml_node after;
            for (const char* name : kBeforeCalcPr)
                if (pugi::xml_node n = Child(wb, name)) after = n;
            const std::string tag = Prefix(wb.name()) + "calcPr";
            calc = after ? wb.insert_child_after(tag.c_str(), after) : wb.prepend_child(tag.c_str());
        }
        if (!calc.attribute("fullCalcOnLoad")) calc.append_attribute("fullCalcOnLoad");
        calc.attribute("fullCalcOnLoad") = "1";
        // The part, its relationship and its content type entry go together; one left behind would
        // point to a part that no longer exists.
        if (p.files.has("xl/calcChain.xml")) {
            p.files.removePart("xl/calcChain.xml");
            pugi::xml_node rels = p.files.rels(wbPart);
            for (pugi::xml_node r = rels.first_child(); r;) {
                pugi::xml_node next = r.next_sibling();
                if (std::string_view(r.attribute("Type").value()).ends_with("/calcChain")) rels.remove_child(r);
                r = next;
            }
            pugi::xml_node types = p.files.contentTypes();
            for (pugi::xml_node o = types.first_child(); o;) {
                pugi::xml_node next = o.next_sibling();
                if (std::string_view(o.attribute("PartName").value()) == "/xl/calcChain.xml") types.remove_child(o);
                o = next;
            }
        }
    }

    return p.files.write(path, error);
}

} // namespace qz::reports
