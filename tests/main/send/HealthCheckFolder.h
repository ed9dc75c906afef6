#pragma once
// A send environment for the specific-health-check writer, with the stand-in schemas.
#include <filesystem>
#include <string>
#include <vector>

#include "main/send/core/SendResult.h"
#include "tests/main/send/HealthCheckReader.h"
#include "tests/main/send/SendFixture.h"

namespace qz::send::test {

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
