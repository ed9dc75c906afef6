#include "tests/base/database/DbFixture.h"

#include "base/database/KensaHead.h"
#include "main/database/ResultStore.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

using namespace qz::db;
using qz::test::DbTest;

// A capture program reads the file while the main program stores records: it must never see a
// header without its items, and it must see every record once they are committed.
TEST_F(DbTest, ReaderInAnotherProcessNeverSeesHalfARecord)
{
    constexpr int kRecords = 30;
    constexpr int kItems = 20;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        int rc = 0;
        try {
            qz::sql::Database reader(path, qz::sql::OpenMode::ReadOnly);
            char go = 1;
            if (write(ready[1], &go, 1) != 1) _exit(4);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (true) {
                qz::sql::Statement st(reader, "SELECT COUNT(*), SUM(n = ?1) FROM (SELECT h.KEYNO,"
                                              " (SELECT COUNT(*) FROM T_KENSABODY b WHERE b.KEYNO = h.KEYNO) AS n"
                                              " FROM T_KENSAHEAD h)");
                st.bind(1, kItems);
                st.step();
                std::int64_t headers = st.int64(0), complete = st.isNull(1) ? 0 : st.int64(1);
                if (headers != complete) { rc = 1; break; }
                if (headers == kRecords) break;
                if (std::chrono::steady_clock::now() > deadline) { rc = 2; break; }
            }
        } catch (...) {
            rc = 3;
        }
        _exit(rc);
    }
    close(ready[1]);
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    close(ready[0]);
    for (int r = 0; r < kRecords; ++r) {
        JyusinData d;
        d.set(0, 0, "20240506");
        d.set(0, 3, "P" + std::to_string(r));
        d.set(0, 4, "0020");
        for (int i = 0; i < kItems; ++i) {
            d.set(i, 7, "0020" + std::to_string(100 + i));
            d.set(i, 13, std::to_string(r * i));
        }
        KensaResultSave(db, KeyNoNew(db), d, kItems - 1, "", {}, ItemWriter::Replace, "0020");
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: half record seen, 2: records never seen, 3: read failed";
}

} // namespace
