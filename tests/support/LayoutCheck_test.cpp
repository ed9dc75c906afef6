// The layout check itself, on small windows that show each of its rules.
#include "tests/support/LayoutCheck.h"

#include "base/ui/button/XPButton.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

bool Has(const std::vector<std::string>& faults, const std::string& part)
{
    for (const std::string& f : faults)
        if (f.find(part) != std::string::npos) return true;
    return false;
}

} // namespace

TEST(LayoutCheck, APlainPushButtonMustHoldItsCaptionInsideItsFrame)
{
    QWidget w;
    w.resize(400, 200);
    auto* plain = new QPushButton(QStringLiteral("LOGクリア"), &w);
    const QSize text = QFontMetrics(plain->font()).size(Qt::TextShowMnemonic, plain->text());
    const struct {
        QSize size;
        bool fault;
    } cases[] = {
        {{text.width(), text.height() + 10}, true},  // the frame takes some of the caption's width
        {{text.width() + 10, text.height() - 2}, true},
        {{text.width() + 10, text.height() + 10}, false},
    };
    w.show();
    for (const auto& c : cases) {
        plain->setGeometry(QRect(QPoint(10, 10), c.size));
        const std::vector<std::string> faults = qz::test::LayoutFaults(w);
        EXPECT_EQ(Has(faults, "QPushButton \"LOGクリア\": caption needs"), c.fault)
            << c.size.width() << "x" << c.size.height() << " " << ::testing::PrintToString(faults);
    }
}

TEST(LayoutCheck, AnOwnerDrawnButtonNeedsOnlyItsCaptionsWidth)
{
    QWidget w;
    w.resize(400, 200);
    auto* drawn = new qz::button::XPButton(qz::button::Style::Silver, &w);
    drawn->setText(QStringLiteral("LOGクリア"));
    const int text = QFontMetrics(drawn->font()).horizontalAdvance(QStringLiteral("LOGクリア"));
    drawn->setGeometry(10, 10, text, 8);
    w.show();
    EXPECT_TRUE(qz::test::LayoutFaults(w).empty()) << ::testing::PrintToString(qz::test::LayoutFaults(w));
    drawn->setGeometry(10, 10, text - 1, 8);
    EXPECT_TRUE(Has(qz::test::LayoutFaults(w), "caption needs"));
}

TEST(LayoutCheck, AWrappingLabelMustHoldAllItsLines)
{
    QWidget w;
    w.resize(400, 200);
    auto* label = new QLabel(QStringLiteral("制御 ・ モニター"), &w);
    label->setWordWrap(true);
    const int line = QFontMetrics(label->font()).height();
    label->setGeometry(10, 10, 3 * line, line + 1);  // two lines' width of text, one line's height
    w.show();
    EXPECT_TRUE(Has(qz::test::LayoutFaults(w), "its lines need"));
    label->setGeometry(10, 10, 3 * line, label->heightForWidth(3 * line));
    EXPECT_TRUE(qz::test::LayoutFaults(w).empty()) << ::testing::PrintToString(qz::test::LayoutFaults(w));
}

TEST(LayoutCheck, EveryPageIsSeenAndThePageShownBeforeIsShownAgain)
{
    QWidget w;
    w.resize(400, 200);
    auto* stack = new QStackedWidget(&w);
    stack->setGeometry(0, 0, 400, 200);
    stack->addWidget(new QWidget);
    auto* second = new QWidget;
    auto* narrow = new QLabel(QStringLiteral("データサイズ"), second);
    narrow->setGeometry(10, 10, 20, 30);
    stack->addWidget(second);
    w.show();
    // Seen on one page only, the narrow label of the second page would pass.
    EXPECT_TRUE(qz::test::LayoutFaults(w).empty());
    const std::vector<std::string> faults =
        qz::test::LayoutFaults(w, {{stack->count(), stack->currentIndex(), [stack](int i) { stack->setCurrentIndex(i); }}});
    EXPECT_TRUE(Has(faults, "tab 1: QLabel \"データサイズ\": text needs")) << ::testing::PrintToString(faults);
    EXPECT_FALSE(Has(faults, "tab 0:"));
    EXPECT_EQ(stack->currentIndex(), 0);
}
