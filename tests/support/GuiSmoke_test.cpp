#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(GuiSupport, RendersWidgetOffscreen)
{
    QPushButton button(QStringLiteral("検査"));
    button.resize(80, 24);
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button.render(&image);
    EXPECT_EQ(image.width(), 80);
}
