#pragma once
// Settings of the health-check and registry forms, section "Kenshin" of QZ_Varnet.ini:
//   LaboFolder   the lab-value hand-over folder (default "<data folder>/QZB_TEMP/divedo")
//   LocalServer  the linked patient-record product's local web server (default "http://localhost")
//   ImageEditor  the program that edits a record image, started with the image path as its one
//                argument (no default: image editing reports that none is set)
#include <filesystem>
#include <string>

namespace qz { class Settings; }

namespace qz::healthcheck {

inline constexpr const char* kHandOverSection = "Kenshin";

struct HandOverSettings {
    std::filesystem::path laboFolder;
    std::string localServer;
    std::string imageEditor;
};

HandOverSettings HandOverSettingsOf(const qz::Settings& settings);

} // namespace qz::healthcheck
