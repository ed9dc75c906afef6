#include "base/foundation/ReadyFiles.h"
#include "base/foundation/AtomicFile.h"
#include "tests/support/TempDataDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace qz {
namespace {

namespace fs = std::filesystem;
using P = std::vector<fs::path>;

void Put(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void Append(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

// A copy that stalls half-way for 3 s is not taken in part: the quiet time counts seconds of the
// reader's clock, however often it looks.
TEST(ReadyFiles, ACopyThatPausesIsTakenOnlyOnceItStayedQuietForTheQuietTime)
{
    test::TempDataDir dir;
    const fs::path a = dir.root() / "a.jpg";
    ReadyFiles::Rules rules;
    rules.quietSeconds = 5;
    for (int pollSeconds : {1, 2, 3}) {
        SCOPED_TRACE(pollSeconds);
        ReadyFiles ready(rules);
        Put(a, "\xFF\xD8\xFF" + std::string(1000, 'x'));
        std::int64_t now = 100;
        // The writer stalls for 3 s: every look in that time finds the half.
        for (; now < 103; now += pollSeconds)
            EXPECT_EQ(ready.Ready({a}, now), P{});
        Append(a, std::string(1000, 'y') + "\xFF\xD9");
        const std::int64_t written = now;
        for (; now < written + 5; now += pollSeconds)
            EXPECT_EQ(ready.Ready({a}, now), P{}) << now - written;
        EXPECT_EQ(ready.Ready({a}, now), P{a});
        EXPECT_EQ(ready.StateOf(a), ReadyFiles::State::Whole);
    }
}

TEST(ReadyFiles, WithNoQuietTimeAFileIsReadyWhenUnchangedSinceThePreviousLook)
{
    test::TempDataDir dir;
    const fs::path a = dir.root() / "a.txt";
    Put(a, "1\r\n");
    ReadyFiles ready;
    EXPECT_EQ(ready.Ready({a}, 0), P{});
    EXPECT_EQ(ready.Ready({a}, 0), P{a});
    // A clock that went back starts the count afresh.
    ReadyFiles quiet(ReadyFiles::Sound());
    EXPECT_EQ(quiet.Ready({a}, 50), P{});
    EXPECT_EQ(quiet.Ready({a}, 10), P{});
    EXPECT_EQ(quiet.Ready({a}, 14), P{});
    EXPECT_EQ(quiet.Ready({a}, 15), P{a});
    // A run that has no next look takes it at first sight.
    ReadyFiles once(ReadyFiles::Sound());
    EXPECT_EQ(once.Ready({a}, 0, true), P{a});
}

// A local writer that keeps its file open is not done, however long it pauses; a reader's own
// descriptor does not count.
TEST(ReadyFiles, AFileHeldOpenForWritingWaitsUntilItsWriterClosesIt)
{
    test::TempDataDir dir;
    const fs::path a = dir.root() / "a.csv";
    Put(a, "1,2\r\n");
    ReadyFiles ready;
    const int reader = ::open(a.c_str(), O_RDONLY);
    int writer = ::open(a.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(ready.Ready({a}, 0), P{});
    EXPECT_EQ(ready.Ready({a}, 100), P{});
    EXPECT_EQ(ready.StateOf(a), ReadyFiles::State::Written);
    ::close(writer);
    EXPECT_EQ(ready.Ready({a}, 100), P{a});

    // The same for another process of this machine.
    Put(a, "1,2,3\r\n");
    int ready2[2];
    ASSERT_EQ(::pipe(ready2), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(a.c_str(), O_RDWR);
        char c = fd >= 0 ? 'y' : 'n';
        (void)!::write(ready2[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready2[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(ready.Ready({a}, 200), P{});
    EXPECT_EQ(ready.Ready({a}, 300), P{});
    EXPECT_EQ(ready.StateOf(a), ReadyFiles::State::Written);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(ready.Ready({a}, 300), P{a});
    ::close(reader);
    ::close(ready2[0]);
    ::close(ready2[1]);
}

TEST(ReadyFiles, AFormatsOwnEndMustBeThere)
{
    test::TempDataDir dir;
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(40, 'p');
    const std::string iend = std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    // A BMP's file header (its size, reserved words, where its pixels start) and the size of its
    // second header.
    std::string bmp = "BM" + std::string("\x40\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 16) + std::string(48, 'b');
    struct Case {
        const char* name;
        std::string bytes;
        FormatEnd end;
    };
    const Case cases[] = {
        {"jpg", "\xFF\xD8\xFF\xE0" + std::string(100, 'j') + "\xFF\xD9", FormatEnd::There},
        {"jpg padded", "\xFF\xD8\xFF\xE0" + std::string(100, 'j') + "\xFF\xD9" + std::string(3, '\0'), FormatEnd::There},
        {"jpg cut", "\xFF\xD8\xFF\xE0" + std::string(100, 'j'), FormatEnd::Missing},
        {"png", png + iend, FormatEnd::There},
        {"png cut", png + iend.substr(0, 7), FormatEnd::Missing},
        {"pdf", "%PDF-1.4\n1 0 obj\n%%EOF\n", FormatEnd::There},
        // An update appended after the first end, cut before its own.
        {"pdf update cut", "%PDF-1.4\n%%EOF\n2 0 obj\n<< /Len", FormatEnd::Missing},
        {"bmp", bmp, FormatEnd::There},
        {"bmp cut", bmp.substr(0, 40), FormatEnd::Missing},
        // Two letters are no image: an order text that begins "BM", whose bytes 2-5 read as a
        // size far beyond it, has no end to wait for.
        {"text beginning BM", "BM0001,ヤマダ,19800101,M\r\nBM0002,スズキ,19900202,F\r\n", FormatEnd::None},
        {"BM with a header of no known size", "BM" + std::string("\x40\0\0\0\0\0\0\0\x36\0\0\0\x29\0\0\0", 16) + std::string(48, 'b'), FormatEnd::None},
        {"xml", "<?xml version=\"1.0\"?>\r\n<!-- made -->\r\n<Data a=\"x>y\"><V>1</V></Data>\r\n", FormatEnd::There},
        {"xml comment after", "<?xml version=\"1.0\"?><Data><V>1</V></Data>\n<!-- end -->\n", FormatEnd::There},
        {"xml self-closed", "<?xml version=\"1.0\"?><Data a=\"1\"/>", FormatEnd::There},
        {"xml cut", "<?xml version=\"1.0\"?><Data><V>1</V>", FormatEnd::Missing},
        {"xml cut after an inner element", "<?xml version=\"1.0\"?><Data><V>1</V><W>2</W>", FormatEnd::Missing},
        {"xml cut inside a tag", "<?xml version=\"1.0\"?><Data><V>1</V></Da", FormatEnd::Missing},
        // Tag texts without a declaration are read line by line: no end of their own.
        {"tag text", "<ID>1003</ID>\r\n<Height>15", FormatEnd::None},
        {"xml bom", "\xEF\xBB\xBF<?xml version=\"1.0\"?><ns:Data><V/></ns:Data>", FormatEnd::There},
        {"csv", "1,2,3", FormatEnd::None},
        {"empty", "", FormatEnd::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.root() / "f";
        Put(file, c.bytes);
        EXPECT_EQ(FormatEndOf(file), c.end);
    }
    // Two-byte XML.
    std::string wide;
    for (char ch : std::string("<?xml version=\"1.0\"?><Data><V>1</V></Data>"))
        wide += ch, wide += '\0';
    Put(dir.root() / "w", "\xFF\xFE" + wide);
    EXPECT_EQ(FormatEndOf(dir.root() / "w"), FormatEnd::There);
    Put(dir.root() / "w", "\xFF\xFE" + wide.substr(0, wide.size() - 5));
    EXPECT_EQ(FormatEndOf(dir.root() / "w"), FormatEnd::Missing);
    // A file named ".pdf" that does not begin as one has no end it could show (the rest of an
    // update appended after its first end, say).
    Put(dir.root() / "r.pdf", "2 0 obj\n<< >>\nendobj\nxref\n0 1\ntrailer\n%%EOF\n");
    EXPECT_EQ(FormatEndOf(dir.root() / "r.pdf"), FormatEnd::Missing);
    Put(dir.root() / "r.PDF", "%PDF-1.4\n%%EOF\n");
    EXPECT_EQ(FormatEndOf(dir.root() / "r.PDF"), FormatEnd::There);
    Put(dir.root() / "t", "a\r\nb");
    EXPECT_EQ(LineEndOf(dir.root() / "t"), FormatEnd::Missing);
    Put(dir.root() / "t", "a\r\nb\r\n");
    EXPECT_EQ(LineEndOf(dir.root() / "t"), FormatEnd::There);
}

// A file without its end waits while its writer may still come back, and is then taken as it is
// (its reader refuses it as cut): nothing waits for ever.
TEST(ReadyFiles, AFileWithoutItsEndWaitsThenIsTakenAsItIs)
{
    test::TempDataDir dir;
    const fs::path a = dir.root() / "a.xml";
    Put(a, "<?xml version=\"1.0\"?><Data><V>1</V>");
    ReadyFiles ready(ReadyFiles::Sound());
    EXPECT_EQ(ready.Ready({a}, 0), P{});
    EXPECT_EQ(ready.Ready({a}, 10), P{});
    EXPECT_EQ(ready.StateOf(a), ReadyFiles::State::Unended);
    EXPECT_EQ(ready.Ready({a}, 59), P{});
    EXPECT_EQ(ready.Ready({a}, 60), P{a});
    // Finished in time, it goes at once.
    ReadyFiles again(ReadyFiles::Sound());
    EXPECT_EQ(again.Ready({a}, 0), P{});
    EXPECT_EQ(again.Ready({a}, 10), P{});
    Append(a, "</Data>");
    EXPECT_EQ(again.Ready({a}, 11), P{});
    EXPECT_EQ(again.Ready({a}, 16), P{a});
}

// The longest wait runs on a file's bytes, not its time: a file whose time is touched every second
// without a change is taken once its bytes stayed as they are for the longest wait; one whose bytes
// change (its size kept) waits on.
TEST(ReadyFiles, AFileTouchedWithoutAChangeReachesTheEndOfItsLongestWait)
{
    test::TempDataDir dir;
    const fs::path a = dir.root() / "a.csv", b = dir.root() / "b.csv";
    Put(a, "1,2\r\n");
    Put(b, "1,2\r\n");
    ReadyFiles ready(ReadyFiles::Sound());
    std::int64_t now = 0;
    std::vector<std::int64_t> taken;
    for (int n = 0; now <= 70; ++n, ++now) {
        const auto touch = fs::file_time_type::clock::now() + std::chrono::seconds(n);
        fs::last_write_time(a, touch);
        Put(b, n % 2 ? "3,4\r\n" : "1,2\r\n");
        fs::last_write_time(b, touch);
        const P got = ready.Ready({a, b}, now);
        if (std::find(got.begin(), got.end(), b) != got.end())
            ADD_FAILURE() << "a file whose bytes change was taken at " << now;
        if (got == P{a})
            taken.push_back(now);
    }
    ASSERT_FALSE(taken.empty()) << "a file touched every second waited for ever";
    EXPECT_GE(taken.front(), ReadyFiles::Rules().unendedSeconds);
    EXPECT_LE(taken.front(), ReadyFiles::Rules().unendedSeconds + 2);
}

// A file named ".pdf" that is no PDF waits its longest wait, then is taken as it is, for its reader
// to set aside; a text that begins "BM" is no image, and is taken after the quiet time.
TEST(ReadyFiles, AFileIsJudgedByMoreThanItsFirstTwoBytes)
{
    test::TempDataDir dir;
    const fs::path pdf = dir.root() / "r.pdf", order = dir.root() / "order.txt";
    Put(pdf, "trailer\n%%EOF\n");
    Put(order, "BM0001,19800101,M\r\n");
    ReadyFiles ready(ReadyFiles::Sound());
    EXPECT_EQ(ready.Ready({pdf, order}, 0), P{});
    EXPECT_EQ(ready.Ready({pdf, order}, 5), P{order});
    EXPECT_EQ(ready.Ready({pdf}, 59), P{});
    EXPECT_EQ(ready.StateOf(pdf), ReadyFiles::State::Unended);
    EXPECT_EQ(ready.Ready({pdf}, 60), P{pdf});
}

TEST(ReadyFiles, AFileOfNoBytesWaitsItsWhileAndIsReadWhenFilledMeanwhile)
{
    test::TempDataDir dir;
    const fs::path a = dir.root() / "a.pdf", b = dir.root() / "b.pdf";
    Put(a, "");
    Put(b, "");
    ReadyFiles ready(ReadyFiles::Sound());
    EXPECT_EQ(ready.Ready({a, b}, 0), P{});
    EXPECT_EQ(ready.Ready({a, b}, 5), P{});
    EXPECT_EQ(ready.StateOf(a), ReadyFiles::State::Empty);
    Put(b, "%PDF-1.4\n%%EOF\n");
    EXPECT_EQ(ready.Ready({a, b}, 9), P{});
    EXPECT_EQ(ready.Ready({a, b}, 10), P{a}); // empty for its while: taken as it is
    EXPECT_EQ(ready.Ready({a, b}, 14), (P{a, b}));
}

} // namespace
} // namespace qz
