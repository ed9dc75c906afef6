/*
 * Gives a test a capture context whose process reads its time from the member now and sends its
 * pane output into a vector. OrderTest::SetUp runs first, because the data folder handed to the
 * context comes from that base. order() writes straight into T_ORDER, so look-ups can be tried
 * without an import, and paneLines() copies the messages out under the lock that the pane callback
 * takes.
 */
#pragma once
// The order database of the order tests and a capture context whose clock stands still.
#include "capture/common/CaptureContext.h"
#include "tests/base/orders/OrderFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace qz::test {

class Capture2OrderTest : public OrderTest {
protected:
    void SetUp() override
    {
        OrderTest::SetUp();
        // Reads the member at the moment of the call, so a test moves time by changing now.
        process.now = [this] { return now; };
        process.pane = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(paneMutex);
            pane.push_back(line);
        };
        process.logStem = "Ostrel";
        ctx.process = &process;
        ctx.mcd = "1650";
        ctx.slot = "1";
        ctx.baseFolder = dir.dataFolder().string();
    }

    // Inserts a T_ORDER row: key, kana, count and items (KENSA1..), seconds (KENSA1_2..).
    void order(const std::string& ymd, const std::string& renban, const std::string& kiki, const std::string& orderCd,
               const std::string& info, const char* count, const std::vector<const char*>& items,
               const std::vector<const char*>& seconds = {}, const std::string& kana = "ﾔﾏﾀﾞ ﾊﾅｺ")
    {
        std::string cols = "KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD, KANJYAINFO, KANJYAKANA, KANJYAID, SEX, KENSACNT";
        std::string vals = "?1, ?2, ?3, ?4, ?5, ?6, 'P01', '2', ?7";
        // ?1 to ?7 are fixed, so items start at ?8; two items and one second value take ?8, ?9 and
        // ?10.
        int i = 8;
        for (std::size_t n = 0; n < items.size(); ++n)
            cols += ", KENSA" + std::to_string(n + 1), vals += ", ?" + std::to_string(i++);
        for (std::size_t n = 0; n < seconds.size(); ++n)
            cols += ", KENSA" + std::to_string(n + 1) + "_2", vals += ", ?" + std::to_string(i++);
        qz::sql::Statement st(orders, "INSERT INTO T_ORDER (" + cols + ") VALUES (" + vals + ")");
        st.bindAll(ymd, renban, kiki, orderCd, info, kana);
        if (count) st.bind(7, count); else st.bindNull(7);
        // Values must be bound in the order their columns were added above; a nullptr entry stores
        // NULL yet still uses up its number.
        i = 8;
        for (const char* v : items) v ? st.bind(i++, v) : st.bindNull(i++);
        for (const char* v : seconds) v ? st.bind(i++, v) : st.bindNull(i++);
        st.run();
    }

    std::vector<std::string> paneLines()
    {
        std::lock_guard<std::mutex> lock(paneMutex);
        return pane;
    }

    qz::capture::CaptureProcess process;
    qz::capture::CaptureContext ctx;
    qz::capture::LocalTime now{2026, 12, 17, 9, 30, 5};
    std::mutex paneMutex;
    std::vector<std::string> pane;
};

} // namespace qz::test
