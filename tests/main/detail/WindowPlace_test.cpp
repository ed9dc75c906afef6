#include "main/detail/WindowPlace.h"

#include "base/foundation/Settings.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <optional>

namespace qz::detail {
namespace {

QPoint CentreOf(const QWidget& w)
{
    const QRect g = QGuiApplication::primaryScreen()->availableGeometry();
    return {g.x() + (g.width() - w.width()) / 2, g.y() + (g.height() - w.height()) / 2};
}

// DispPos "1" places a window at DispX, DispY pixels (100, 50 is 1500, 750 twips); a key that is
// no number leaves its coordinate where the system puts the window; any other DispPos centres it.
TEST(WindowPlace, FixedPlaceTakesTheNumbersAndTheSystemKeepsTheRest)
{
    enum Expect { Exact, CentredX, CentredY, Centred, Untouched };
    struct Case {
        const char *pos, *x, *y;
        Expect expect;
        QPoint at;
    } cases[] = {
        {"1", "100", "50", Exact, {100, 50}},
        {"1", " 100 ", " 50", Exact, {100, 50}},
        {"1", "0", "0", Exact, {0, 0}},
        {"1", "abc", "50", CentredX, {0, 50}},
        {"1", "100", "", CentredY, {100, 0}},
        {"1", "12px", "3,0", Untouched, {}},
        {"1", "", "", Untouched, {}},
        {"0", "100", "50", Centred, {}},
        {"", "100", "50", Centred, {}},
        {"2", "100", "50", Centred, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pos) + " / " + c.x + " / " + c.y);
        QDialog w;
        w.setFixedSize(300, 200);
        PlaceWindow(&w, WindowPlaceOf(c.pos, c.x, c.y));
        const QPoint centre = CentreOf(w);
        switch (c.expect) {
        case Exact: EXPECT_EQ(w.pos(), c.at); break;
        case CentredX: EXPECT_EQ(w.pos(), QPoint(centre.x(), c.at.y())); break;
        case CentredY: EXPECT_EQ(w.pos(), QPoint(c.at.x(), centre.y())); break;
        case Centred: EXPECT_EQ(w.pos(), centre); break;
        case Untouched: EXPECT_FALSE(w.testAttribute(Qt::WA_Moved)) << "left for the system to place"; break;
        }
    }
}

TEST(WindowPlace, APlacedWindowKeepsItsOwnCoordinateAndTheKeysComeFromSectionUser)
{
    QDialog w;
    w.setFixedSize(300, 200);
    w.move(30, 40);
    PlaceWindow(&w, WindowPlaceOf("1", "x", "50"));
    EXPECT_EQ(w.pos(), QPoint(30, 50));
    PlaceWindow(&w, WindowPlaceOf("1", "70", "-"));
    EXPECT_EQ(w.pos(), QPoint(70, 50));

    Settings s;
    s.Set("User", "DispPos", "1");
    s.Set("User", "DispX", "100");
    s.Set("User", "DispY", "左");
    const WindowPlace p = ReadWindowPlace(s);
    EXPECT_TRUE(p.fixed);
    EXPECT_EQ(p.x, std::optional<int>(100));
    EXPECT_EQ(p.y, std::nullopt);
}

} // namespace
} // namespace qz::detail
