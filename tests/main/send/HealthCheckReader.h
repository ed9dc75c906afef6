#pragma once
// Reads a specific-health-check submission folder (and health-check CSV files) back with the
// receiver's tools (python3-lxml, python3 csv) and returns what they found wrong; empty when all
// is well.
#include <filesystem>
#include <string>
#include <vector>

namespace qz::send::test {

// The national schemas are installation data: a stand-in XSD folder in `dataFolder` (the index
// schema with a target namespace, stubs for the rest, the summary document).
void WriteSchemaStandIns(const std::filesystem::path& dataFolder);
inline constexpr const char* kIndexNamespace = "urn:example:checkup:index";

std::string CheckSubmission(const std::filesystem::path& runFolder, const std::vector<std::string>& examDates,
                            const std::vector<std::filesystem::path>& csvFiles = {});

} // namespace qz::send::test
