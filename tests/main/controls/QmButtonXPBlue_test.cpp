#include "main/controls/QmButtonXPBlue.h"

#include <gtest/gtest.h>

namespace qz {

TEST(QmButtonXPBlue, CaptionAndClick)
{
    QmButtonXPBlue button;
    button.setCaption(QStringLiteral("OK"));
    EXPECT_EQ(button.Caption(), QStringLiteral("OK"));
    int clicks = 0;
    QObject::connect(&button, &QmButtonXPBlue::Click, [&] { ++clicks; });
    button.click();
    EXPECT_EQ(clicks, 1);
}

} // namespace qz
