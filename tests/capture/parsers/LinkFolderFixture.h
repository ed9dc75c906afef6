#pragma once
// A folder importer's link folder ("InData" in the data folder) in a harness with a fixed clock:
// files dropped there are read once they stayed the same from one polling tick to the next.
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {

struct LinkFolderImport : ::testing::Test {
    Harness h{"1450"};
    std::filesystem::path in;
    void Use(const std::string& code)
    {
        h.ctx.mcd = code;
        in = std::filesystem::path(h.ctx.baseFolder) / "InData";
        std::filesystem::create_directories(in);
        h.ctx.settings.inData = in.string();
    }
    void SetUp() override { Use(h.ctx.mcd); }
    ParseReport TwoTicks()
    {
        h.Tick();
        return h.Tick();
    }
    // A text file in the instrument's code page (CP932).
    void Drop(const std::filesystem::path& name, const std::string& text) { DropBytes(name, ToCp932(text)); }
    void DropBytes(const std::filesystem::path& name, const std::string& bytes)
    {
        std::filesystem::create_directories((in / name).parent_path());
        ASSERT_TRUE(WriteFileAtomic(in / name, bytes));
    }
    static std::vector<std::string> F(const std::string& line) { return Split(line, ','); }
    bool Exists(const std::filesystem::path& name) const { return std::filesystem::exists(in / name); }
    bool PaneHas(const std::string& text) const
    {
        for (const std::string& l : h.pane)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Field n (0-based) of line `line` of handed-over file `file`.
    std::string At(std::size_t file, std::size_t line, std::size_t n) const { return F(h.Files().at(file).at(line)).at(n); }
};

} // namespace qz::parsers::test
