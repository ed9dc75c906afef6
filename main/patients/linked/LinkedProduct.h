#pragma once
// The linked patient-record product: its settings file init.dat lies in the product's public_html
// folder below `QZ_Base`/`BaseFolder`, where the site mounts the product's share; a copy is kept in
// the data folder. Line 3 of init.dat names the product's file folders as Windows paths, which a
// table of the setting `QZ_Base`/`PathMap` turns into local folders.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::patients {

using LinkedLog = std::function<void(const std::string&)>;

// Windows folders to local ones. The setting holds entries separated by ";", each a Windows
// prefix, "=" and a local folder: "D:\QZFILE=/srv/qzfile;\\qzserver\share=/mnt/qzshare". A prefix
// matches whole path components, without regard to case or to "/" against "\"; the longest
// matching prefix wins and the rest of the path follows below the local folder.
class PathMap {
public:
    explicit PathMap(std::string_view setting = {});
    // The local path; empty when no entry covers `windowsPath` (or it is empty). An uncovered path
    // is told to `log` the first time this map sees it.
    std::string Map(std::string_view windowsPath, const LinkedLog& log);

private:
    std::vector<std::pair<std::string, std::string>> entries_;   // (normalised prefix, local)
    std::set<std::string> logged_;
};

// The values of init.dat's third line, as the product wrote them.
struct InitDatValues {
    std::string netFlag;     // field 1: "off" when the product's data are on a local disk
    std::string server;      // field 5
    std::string share;       // field 6
    std::string filePath;    // fields 25/26 (23/24): drive ":\" path, or the path alone
    std::string autoPath;    // field 268 (266)
    std::string extraPath;   // field 454 (452)
};

// Fields separated by "|" or ",". The long layout (field 16 present and not empty) has the folders
// in fields 25, 26, 268 and 454; the short layout two places earlier. A field the line lacks
// leaves its value empty.
InitDatValues InitDatParse(std::string_view line3);

struct LinkedProduct {
    bool found = false;
    InitDatValues values;
    // The product's folders as local folders (empty when the map does not cover them).
    std::string baseFolder, autoFolder, attachFolder;
    // Where the product keeps its patient lists: <BaseFolder>/public_html/data.
    std::filesystem::path dataFolder;
};

struct LocatorSetup {
    std::filesystem::path baseFolder;    // QZ_Base/BaseFolder
    std::filesystem::path localFolder;   // the program's data folder (local copy of init.dat)
    std::string pathMap;                 // QZ_Base/PathMap
    LinkedLog log;
};

// Finds <BaseFolder>/public_html/init.dat. When found, the local copy is renewed if the product's
// file differs from it in size or time, the third line is read and the folders are mapped; `found`
// is false when there is no such file.
LinkedProduct LinkedProductFind(const LocatorSetup& setup);

} // namespace qz::patients
