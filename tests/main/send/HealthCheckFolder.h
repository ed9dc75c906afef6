#pragma once
// Reads a specific-health-check submission folder (and health-check CSV files) back with the
// receiver's tools (python3-lxml, python3 csv) and returns what they found wrong; empty when all
// is well.
#include <filesystem>
#include <string>
#include <vector>

#include "main/send/core/SendResult.h"
#include "tests/main/send/SendFixture.h"

namespace qz::send::test {

// The national schemas are installation data: a stand-in XSD folder in `dataFolder` (the index
// schema with a target namespace, stubs for the rest, the summary document).
void WriteSchemaStandIns(const std::filesystem::path& dataFolder);
inline constexpr const char* kIndexNamespace = "urn:example:checkup:index";

std::string CheckSubmission(const std::filesystem::path& runFolder, const std::vector<std::string>& examDates,
                            const std::vector<std::filesystem::path>& csvFiles = {});

// A send environment with the Kenshin3 target on, its settings and the stand-in schemas.
struct Kenshin3Bench {
    Kenshin3Bench();
    // A patient of the insurer 06139999, insured person (KOMOKU14 "1").
    void Patient(const std::string& id, const std::string& birth, const std::string& kind = "1",
                 const std::string& insurer = "06139999");
    // A 9060 header with status "20".
    void Record(const std::string& key, const std::string& id, const std::string& date, const std::string& status = "20");
    SendResultCode Send(const std::string& key);
    // The run folders made in the output folder.
    std::vector<std::filesystem::path> RunFolders() const;

    SendFixture fx;
    std::filesystem::path out;
};

} // namespace qz::send::test
