#pragma once
// One output target switched on over a stored record: header "00000001" of instrument 0120, patient
// 123 (山田, ﾔﾏﾀﾞ, male), 2024-01-05 at 09:30:00, the target's reference rows; the test adds the
// items and the target's settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"

namespace qz::send::test {

class TargetTest : public ::testing::Test {
protected:
    TargetTest(const std::string& section, std::vector<TableRow> master)
    {
        out = fx.EnableTarget(section);
        fx.tables.kijyun = std::move(master);
        fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ", "1");
        fx.AddHeader("00000001", "0120", "123", "20240105", "", "", "093000");
    }
    SendResultCode Send() { return DataSend(fx.env, "00000001", "1"); }
    // Empties the output folder between the cases of a table.
    void ClearOut()
    {
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
    }

    SendFixture fx;
    std::filesystem::path out;
};

} // namespace qz::send::test
