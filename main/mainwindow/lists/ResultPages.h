#pragma once
// The five result pages of the main window (today, yesterday, one week, search, summary) as one
// tab control the main window places. It fills the lists and the grid from the results database,
// keeps their row-count texts, tells the status bar what to show when the tab changes, opens a
// result's windows through ResultWindowHooks and asks for a re-display when a window stored a
// change. The record buttons of each page belong to the main window: it adds them to
// buttonArea(page); the record popup menu is the main window's too (popupRequested).
//
// Settings read at every fill (section User unless noted): DeleteDisp, ViewOrder, ViewFont,
// ViewDisp, MCCnt, MC1..MC10 Mcd and Name (a slot with Mcd "2380" switches the J-DOME headings).
#include "main/mainwindow/lists/ResultOpen.h"
#include "main/mainwindow/lists/ResultRows.h"

#include "main/controls/tab/ucXTab.h"

#include <array>
#include <string>
#include <vector>

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace qz { class QmButtonXPSilver; class Settings; }
namespace qz::sql { class Database; }

namespace qz::lists {

class ResultListView;
class SummaryGridView;

class ResultPages : public qz::ucXTab {
    Q_OBJECT
public:
    enum Page { Today = 0, Yesterday = 1, Week = 2, Search = 3, Summary = 4 };

    ResultPages(qz::sql::Database& db, const qz::Settings& settings, QWidget* parent = nullptr);
    void setWindowHooks(ResultWindowHooks hooks) { hooks_ = std::move(hooks); }

    // Refills today, yesterday, week, search (with the panel's conditions) and the summary grid.
    void refillAll();
    // The start-up's fill: the dates to today and the status box to its first entry, then the day
    // lists and the summary grid. The search list keeps its rows and count until a search or a
    // refresh runs it, so the record commands leave it alone until then.
    void fillAtStart();
    void fillDayList(Page page);
    void fillSearch();
    void fillSummary();
    // Sets the three date pickers to today (the start-up does so each time it runs).
    void setDatesToday();
    // The search button: refuses a start date after the end date, else fills the search list.
    bool searchButton();

    ResultListView* list(Page page) const;
    SummaryGridView* grid() const { return grid_; }
    QWidget* buttonArea(Page page) const;
    QDateEdit* searchFrom() const { return from_; }
    QDateEdit* searchTo() const { return to_; }
    QLineEdit* searchId() const { return sid_; }
    QComboBox* searchStatus() const { return status_; }
    QDateEdit* summaryDate() const { return date3_; }
    QLineEdit* summaryId() const { return sid2_; }

    // Row-count texts (TodayCnt, YdayCnt, WeekCnt, SearchCnt): empty until the first fill.
    QString countText(Page page) const;
    // Status-bar panel 3 text for a switch to tab `index`.
    QString tabStatusText(int index) const;
    // The list the record commands act on: the active tab's list (search only once filled), or null.
    ResultListView* activeList() const;

    // Commands of the main menu and the record popup.
    void openDetailCommand();
    void openSameDayCommand();
    void openTimeSeriesCommand();
    void openManualEntryCommand();

signals:
    void statusPanel(int panel, const QString& text);
    void redisplayRequested();
    void popupRequested(int page, const QPoint& globalPos);

private:
    QWidget* dayPage(Page page, const char* hint, const char* caption);
    QWidget* searchPage();
    QWidget* summaryPage();
    ListOptions options() const;
    std::string user(const char* key) const;
    void open(OpenCommand command, const std::string& keyNo, const std::string& kikiCd);
    void menuCommand(OpenCommand command);

    qz::sql::Database& db_;
    const qz::Settings& settings_;
    ResultWindowHooks hooks_;
    std::array<ResultListView*, 4> lists_{};
    std::array<QWidget*, 5> buttons_{};
    std::array<QString, 4> counts_{};
    SummaryGridView* grid_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLineEdit* sid_ = nullptr;
    QComboBox* status_ = nullptr;
    qz::QmButtonXPSilver* search_ = nullptr;
    QDateEdit* date3_ = nullptr;
    QLineEdit* sid2_ = nullptr;
    qz::QmButtonXPSilver* search2_ = nullptr;
};

} // namespace qz::lists
