#pragma once
// Reads the barcodes of a rendered label with zbar, an independent reader (tests link zbar).
#include <QImage>
#include <zbar.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {

// Decodes every barcode in the image with zbar, an independent reader.
inline std::vector<std::pair<std::string, std::string>> Decode(const QImage& image)
{
    using namespace zbar;
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<unsigned char> raw(static_cast<size_t>(gray.width()) * gray.height());
    for (int y = 0; y < gray.height(); ++y)
        std::memcpy(raw.data() + static_cast<size_t>(y) * gray.width(), gray.constScanLine(y), gray.width());
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_I25, ZBAR_CFG_MIN_LEN, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_CODABAR, ZBAR_CFG_ENABLE, 1);
    // A JAN-13 starting with 0 would otherwise be reported as the UPC-A it also is.
    zbar_image_scanner_set_config(scanner, ZBAR_UPCA, ZBAR_CFG_ENABLE, 0);
    zbar_image_t* zimage = zbar_image_create();
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, gray.width(), gray.height());
    zbar_image_set_data(zimage, raw.data(), raw.size(), nullptr);
    zbar_scan_image(scanner, zimage);
    std::vector<std::pair<std::string, std::string>> out;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(zimage); s; s = zbar_symbol_next(s))
        out.emplace_back(zbar_get_symbol_name(zbar_symbol_get_type(s)), zbar_symbol_get_data(s));
    zbar_image_destroy(zimage);
    zbar_image_scanner_destroy(scanner);
    return out;
}

} // namespace qz::test
