/*
 * Checks how an instrument code, an order setting and a hospital code select a capture program,
 * where that program lies, and how its fields become an argument list.
 */
#include "main/mainwindow/CaptureCommand.h"

#include <gtest/gtest.h>

using namespace qz::mainwindow;

TEST(CaptureCommand, ProgramByInstrumentCode)
{
    // The order setting decides for 0980: 1 gives Ostrel2, 0 gives Ostrel. Code 0260 gets its
    // special program only at hospital 2898.
    struct Case { const char* mcd; const char* orderXs; const char* hospCd; CaptureProgram program; } cases[] = {
        {"2360", "", "", CaptureProgram::Ostrel3},     {"3130", "", "", CaptureProgram::Ostrel3},
        {"0855", "", "", CaptureProgram::Ostrel2},     {"2990", "0", "", CaptureProgram::Ostrel2},
        {"0980", "1", "", CaptureProgram::Ostrel2},    {"0980", "0", "", CaptureProgram::Ostrel},
        {"1730", "", "", CaptureProgram::Ostrel},      {"0260", "", "2898", CaptureProgram::Ostrel2898},
        {"0260", "", "2015", CaptureProgram::Ostrel},  {"9998", "", "", CaptureProgram::None},
        {"1740", "", "", CaptureProgram::Ostrel},      {"0530", "", "", CaptureProgram::Ostrel},
        {"3110", "", "", CaptureProgram::Ostrel3},     {"3140", "", "", CaptureProgram::Ostrel3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseCaptureProgram(c.mcd, c.orderXs, c.hospCd), c.program) << c.mcd << "/" << c.orderXs;
    // This variant keeps the file name Ostrel and differs by its folder.
    EXPECT_EQ(CaptureProgramPath(CaptureProgram::Ostrel2898, "/opt/qz/bin"), "/opt/qz/bin/2898/Ostrel");
    EXPECT_EQ(CaptureProgramPath(CaptureProgram::Ostrel3, "/opt/qz/bin"), "/opt/qz/bin/Ostrel3");
}

TEST(CaptureCommand, SevenSeparateArgumentsKeepSlashesAndEquals)
{
    CaptureFields f{"1410", "", 10, "/home/u/.local/share/QZ_Varnet", "A=1/2", true, ""};
    // Empty fields stay as empty arguments, so later ones keep their positions; true becomes 1.
    std::vector<std::string> expected = {"1410", "", "10", "/home/u/.local/share/QZ_Varnet", "A=1/2", "1", ""};
    EXPECT_EQ(CaptureArguments(f), expected);
}
