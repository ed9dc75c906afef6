// The capture windows' log pane: newest on top, bounded, nothing drawn while hidden, and the same
// lines once shown.
#include "capture/shell/LogPane.h"

#include <gtest/gtest.h>

#include <QTextBlock>

namespace qz::shell {
namespace {

QString Lines(std::initializer_list<const char*> lines)
{
    QString text;
    for (const char* l : lines) text += QString::fromUtf8(l) + QStringLiteral("\r\n");
    return text;
}

TEST(LogPane, NewestOnTopOldestDroppedBeyondTheBound)
{
    LogPane pane(nullptr, 3);
    for (const char* l : {"a", "b", "c", "d", "e"}) pane.AddLine(QString::fromUtf8(l));
    EXPECT_EQ(pane.TextCrLf(), Lines({"e", "d", "c"}));
    EXPECT_EQ(pane.LineCount(), 3);
    // Hidden, the document is never touched.
    EXPECT_TRUE(pane.toPlainText().isEmpty());
    pane.ClearLines();
    EXPECT_EQ(pane.TextCrLf(), QString());
}

TEST(LogPane, ShownItHoldsTheKeptLinesAndStaysBoundedAsLinesCome)
{
    LogPane pane(nullptr, 3);
    for (const char* l : {"a", "b", "c", "d"}) pane.AddLine(QString::fromUtf8(l));
    pane.show();
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("d\nc\nb"));
    for (const char* l : {"e", "f"}) pane.AddLine(QString::fromUtf8(l));
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("f\ne\nd"));
    EXPECT_EQ(pane.document()->blockCount(), 3);
    pane.hide();
    pane.AddLine(QStringLiteral("g"));
    pane.show();
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("g\nf\ne"));
    EXPECT_EQ(pane.TextCrLf(), Lines({"g", "f", "e"}));
}

TEST(LogPane, AWeekOfLinesKeepsOnlyTheBound)
{
    LogPane pane;
    for (int i = 0; i < 100000; ++i) pane.AddLine(QString::number(i));
    EXPECT_EQ(pane.LineCount(), LogPane::kMaxLines);
    EXPECT_TRUE(pane.TextCrLf().startsWith(QStringLiteral("99999\r\n")));
}

} // namespace
} // namespace qz::shell
