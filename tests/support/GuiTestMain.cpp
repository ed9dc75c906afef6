// Main of the window tests: one QApplication on the offscreen platform for the whole run, in
// Japanese and with the Enter key as every program starts (QApplication takes the C library's
// locale from LANG).
#include "base/ui/DefaultButtons.h"
#include "base/ui/JapaneseUi.h"
#include "tests/support/TempDataDir.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    qz::UseJapanese(app);
    qz::PressOnlyDefaultButtonsOnEnter(app);
    qz::test::PreferMemoryTemporaryFolder();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
