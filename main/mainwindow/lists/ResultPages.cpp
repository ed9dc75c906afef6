/*
 * Builds the five result pages and fills them from the database, using the current settings and
 * the conditions entered in the panels. The four list pages share one builder, and their row
 * counts are kept as text in counts_, where an empty text means "not filled yet"; status texts and
 * activeList() depend on that. Double-clicks and menu commands both end in open(), which runs
 * OpenResult and asks for a re-display when a window stored a change. A fill that fails in the
 * database shows an empty list or grid and lets no SqliteError out.
 */
#include "main/mainwindow/lists/ResultPages.h"

#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/container/XPContainer.h"
#include "base/database/DbClock.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Sqlite.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/SummaryGrid.h"
#include "main/settings/SlotRules.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qz::lists {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string TrimHalf(const QString& text)
{
    std::string s = text.toStdString();
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    // Only half-width spaces are cut, at both ends: in "  12 " the first other character is at 2
    // and the last at 3, so two characters from 2 remain. Spaces inside the text and full-width
    // ones stay.
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

QLabel* Hint(const QString& text)
{
    auto* l = new QLabel(text);
    l->setStyleSheet("color: grey");
    return l;
}

// A key that a field handles itself: Enter in a key field passes the focus on / presses the
// button, as the panels expect; Delete empties a search date.
class KeyFilter : public QObject {
public:
    // The parent owns the filter, which therefore lives as long as the widget it is installed on.
    KeyFilter(QObject* parent, std::vector<int> keys, std::function<void()> onKey)
        : QObject(parent), keys_(std::move(keys)), onKey_(std::move(onKey))
    {
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            int k = static_cast<QKeyEvent*>(e)->key();
            if (std::find(keys_.begin(), keys_.end(), k) != keys_.end()) {
                onKey_();
                // Returning true swallows the key, so the widget's own handling of it does not run
                // as well.
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }
private:
    std::vector<int> keys_;
    std::function<void()> onKey_;
};

void OnEnter(QWidget* w, std::function<void()> f)
{
    // Qt reports the main Return key and the keypad's Enter as different keys, so both are listed.
    w->installEventFilter(new KeyFilter(w, {Qt::Key_Return, Qt::Key_Enter}, std::move(f)));
}

// A search date without a value: the picker at its lowest date, shown blank. Such a picker drops
// the date condition, so results of every date are found, those dated "00000000" (the date the
// capture programs write for an instrument that sent none) included.
bool NoDate(const QDateEdit* d) { return d->date() == d->minimumDate(); }

bool IsNumber(const QString& s)
{
    // Tells a filled count from an unfilled one: "0" is a number, the empty text is not.
    bool ok = false;
    s.toLongLong(&ok);
    return ok;
}

qz::QmButtonXPSilver* SearchButton()
{
    auto* b = new qz::QmButtonXPSilver;
    b->setCaption(QStringLiteral("検　索"));
    return b;
}

// The position of the chosen entry, not its text, goes into the search criteria as statusIndex, so
// changing the order here changes what a choice searches for.
const char* const kStatusEntries[] = {"　", "検査待", "検査中", "検査済", "送信済", "送信エラー", "削除", "エラー"};

} // namespace

ResultPages::ResultPages(qz::sql::Database& db, const qz::Settings& settings, QWidget* parent)
    : qz::ucXTab(parent), db_(db), settings_(settings)
{
    ReadProperties(WindowDesign());
    setTabCount(5);
    setPage(Today, dayPage(Today, "当日の検査一覧です。", "当日分"));
    setPage(Yesterday, dayPage(Yesterday, "前日の検査一覧です。", "前日検査"));
    setPage(Week, dayPage(Week, "1週間分の検査一覧です。", "1週間分検査一覧"));
    setPage(Search, searchPage());
    setPage(Summary, summaryPage());
    const char* const captions[] = {"本日検査", "前日検査", "1週間分", "測定情報検索", "検査集計"};
    for (int i = Today; i <= Summary; ++i) setTabCaption(i, QString::fromUtf8(captions[i]));
    // Has to follow searchPage() and summaryPage(), which create the three pickers it writes to.
    setDatesToday();
    setActiveTab(Week);  // as the window was designed; the start-up then shows the page of ViewDispInit
    // The status bar follows the tab about to be shown.
    connect(this, &qz::ucXTab::BeforeTabSwitch, this, [this](int index, bool*) {
        emit statusPanel(1, QString());
        emit statusPanel(3, tabStatusText(index));
    });
}

// Builds the list page for today, yesterday, week and search alike. `page` is the index into
// lists_ and buttons_, so the caller must pass the slot it then gives to setPage.
QWidget* ResultPages::dayPage(Page page, const char* hint, const char* caption)
{
    auto* w = new QWidget;
    auto* top = new QHBoxLayout;
    auto* hints = new QVBoxLayout;
    hints->addWidget(Hint(QString::fromUtf8(hint)));
    hints->addWidget(Hint(QStringLiteral("明細ダブルクリックで詳細画面を表示します。")));
    top->addLayout(hints);
    top->addStretch();
    // An empty strip with a layout of its own, ready for the buttons that the main window adds.
    buttons_[page] = new QWidget;
    new QHBoxLayout(buttons_[page]);
    buttons_[page]->layout()->setContentsMargins(0, 0, 0, 0);
    top->addWidget(buttons_[page]);
    auto* box = qz::controls::GreyPanel(QString::fromUtf8(caption));
    auto* boxLayout = new QVBoxLayout(box);
    lists_[page] = new ResultListView;
    boxLayout->addWidget(lists_[page]);
    auto* layout = new QVBoxLayout(w);
    layout->addLayout(top);
    layout->addWidget(box, 1);
    connect(lists_[page], &ResultListView::openRequested, this,
            [this](const QString& key) { open(OpenCommand::DoubleClick, key.toStdString(), {}); });
    connect(lists_[page], &ResultListView::popupRequested, this,
            [this, page](const QPoint& pos) { emit popupRequested(page, pos); });
    return w;
}

QWidget* ResultPages::searchPage()
{
    // Starts from the common list page, then puts a row of conditions into its box above the list.
    QWidget* w = dayPage(Search, "各項目を入力・選択後検索ボタンで過去データの検索が可能です。", "検索");
    auto* box = w->findChild<qz::controls::XPContainer*>();
    auto* row = new QHBoxLayout;
    from_ = new QDateEdit(QDate::currentDate());
    to_ = new QDateEdit(QDate::currentDate());
    for (auto* d : {from_, to_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("yyyy/MM/dd");
        // Qt shows this text in place of the date while the picker stands at its minimum, which
        // makes the state that NoDate tests look blank. It is a space because an empty text would
        // switch the feature off.
        d->setSpecialValueText(QStringLiteral(" "));
        // Delete takes the date away; picking or typing a date gives one again.
        d->installEventFilter(new KeyFilter(d, {Qt::Key_Delete}, [d] { d->setDate(d->minimumDate()); }));
    }
    sid_ = new QLineEdit;
    sid_->setMaxLength(13);
    status_ = new QComboBox;
    for (const char* s : kStatusEntries) status_->addItem(QString::fromUtf8(s));
    status_->setCurrentIndex(0);
    search_ = SearchButton();
    row->addWidget(new QLabel(QStringLiteral("測定日")));
    row->addWidget(from_);
    row->addWidget(new QLabel(QStringLiteral("～")));
    row->addWidget(to_);
    row->addWidget(new QLabel(QStringLiteral("患者ID")));
    row->addWidget(sid_);
    row->addWidget(new QLabel(QStringLiteral("状況")));
    row->addWidget(status_);
    row->addWidget(search_);
    row->addStretch();
    // The cast relies on dayPage having given the box a QVBoxLayout; position 0 puts the
    // conditions above the list.
    static_cast<QVBoxLayout*>(box->layout())->insertLayout(0, row);
    connect(search_, &qz::QmButtonXPSilver::Click, this, [this] { searchButton(); });
    // A selection made by the operator searches at once; setting the entry in code does not.
    connect(status_, &QComboBox::activated, this, [this] { fillSearch(); });
    // Enter in the ID field only moves the focus to the button; a second Enter then starts the
    // search.
    OnEnter(sid_, [this] { search_->setFocus(); });
    OnEnter(search_, [this] { search_->click(); });
    return w;
}

QWidget* ResultPages::summaryPage()
{
    auto* w = new QWidget;
    auto* box = qz::controls::GreyPanel(QStringLiteral("検査集計"));
    auto* row = new QHBoxLayout;
    // Unlike the search pickers this one has no Delete key filter and no blank display: the
    // summary is built for one given day.
    date3_ = new QDateEdit(QDate::currentDate());
    date3_->setCalendarPopup(true);
    date3_->setDisplayFormat("yyyy/MM/dd");
    sid2_ = new QLineEdit;
    sid2_->setMaxLength(13);
    search2_ = SearchButton();
    buttons_[Summary] = new QWidget;
    new QHBoxLayout(buttons_[Summary]);
    buttons_[Summary]->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("測定日")));
    row->addWidget(date3_);
    row->addWidget(new QLabel(QStringLiteral("患者ID")));
    row->addWidget(sid2_);
    row->addWidget(buttons_[Summary]);
    row->addWidget(search2_);
    row->addStretch();
    grid_ = new SummaryGridView;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addLayout(row);
    boxLayout->addWidget(grid_, 1);
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(box);
    connect(search2_, &qz::QmButtonXPSilver::Click, this, [this] { fillSummary(); });
    OnEnter(sid2_, [this] { search2_->setFocus(); });
    OnEnter(search2_, [this] { search2_->click(); });
    // A grid cell knows its instrument code, so it is passed on and OpenResult needs no look-up
    // for it.
    connect(grid_, &SummaryGridView::openRequested, this, [this](const QString& key, const QString& kiki) {
        open(OpenCommand::DoubleClick, key.toStdString(), kiki.toStdString());
    });
    return w;
}

void ResultPages::setDatesToday()
{
    // The day is read once for all three pickers, so they agree even when midnight passes in
    // between.
    const QDate today = QDate::fromString(QString::fromStdString(qz::db::TodayYmd()), "yyyyMMdd");
    for (auto* d : {from_, to_, date3_})
        d->setDate(today);
}

std::string ResultPages::user(const char* key) const { return settings_.Get("User", key); }

ListOptions ResultPages::options() const
{
    ListOptions o;
    o.deleteDisp = user("DeleteDisp");
    o.viewOrder = user("ViewOrder");
    // Looks at all ten slots whatever MCCnt says; a single slot with "2380" is enough to set the
    // flag.
    for (int c = 1; c <= 10; ++c)
        if (settings_.Get("MC" + std::to_string(c), "Mcd") == "2380") o.jdome = true;
    return o;
}

void ResultPages::fillDayList(Page page)
{
    static constexpr ListKind kinds[] = {ListKind::Today, ListKind::Yesterday, ListKind::Week};
    // `kinds` has entries for the three day pages only and follows the order of Page, so search
    // and summary must turn back before it is indexed.
    if (page > Week) return;
    const ListOptions o = options();
    ResultList list;
    try {
        list = FillResultList(db_, kinds[page], o, qz::db::TodayYmd());
    } catch (const qz::sql::SqliteError&) {
        // A database that cannot be read leaves an empty list with the count "0".
        list = EmptyResultList(o);
    }
    // Counted before the list is moved into the view, after which `list` may no longer be read for
    // its rows.
    counts_[page] = QString::number(list.rows.size());
    lists_[page]->setList(std::move(list), user("ViewFont"));
}

void ResultPages::fillSearch()
{
    emit statusPanel(1, QStringLiteral("検索表示中です。しばらくお待ち下さい。"));
    SearchCriteria s;
    // The range is used only when both ends are given: a blank start with a filled end drops the
    // date condition altogether.
    if (!NoDate(from_) && !NoDate(to_)) {
        s.fromYmd = from_->date().toString("yyyyMMdd").toStdString();
        s.toYmd = to_->date().toString("yyyyMMdd").toStdString();
    }
    s.statusIndex = status_->currentIndex();
    if (!sid_->text().isEmpty()) {
        std::string id = TrimHalf(sid_->text());
        // The trimmed ID is written back, so the field shows the text that was searched for.
        sid_->setText(Q(id));
        s.kanjyaId = id;
    }
    const ListOptions o = options();
    ResultList list;
    try {
        list = FillResultList(db_, ListKind::Search, o, qz::db::TodayYmd(), s);
    } catch (const qz::sql::SqliteError&) {
        list = EmptyResultList(o);
    }
    const std::size_t n = list.rows.size();
    counts_[Search] = QString::number(n);
    lists_[Search]->setList(std::move(list), user("ViewFont"));
    emit statusPanel(1, QString());
    // Panel 3 describes the visible tab, so the hit count goes there only when the search page is
    // showing; a refresh can run this fill from another page.
    if (n > 0)
        emit statusPanel(3, ActiveTab() == Search ? QStringLiteral("検索結果 ( %1 件表示 )").arg(n) : QString());
}

bool ResultPages::searchButton()
{
    // The order is checked only when both pickers hold a date, and equal dates pass as a one-day
    // search.
    if (!NoDate(from_) && !NoDate(to_) && from_->date() > to_->date()) {
        if (hooks_.error) hooks_.error("日付指定を見直して下さい。");
        return false;
    }
    fillSearch();
    return true;
}

void ResultPages::fillSummary()
{
    // The columns are slots 1 to MCCnt. The slot settings store the number of slots in use there
    // (slots 2 and 5 give "2"), so a slot that holds an instrument above that count gets its
    // column as well, as its button works in the main window: its results are not left out.
    std::array<SlotInfo, 11> slotInfo{};
    const std::optional<long> counted = qz::settings::NumberOf(user("MCCnt"));
    // An MCCnt that is no number counts as 0, and others are held to 0 to 10 so that slotInfo,
    // with indexes 0 to 10 and slots from 1, cannot be overrun: "12" becomes 10.
    int slotCount = counted ? static_cast<int>(std::clamp(*counted, 0L, 10L)) : 0;
    for (int c = 1; c <= 10; ++c) {
        const std::string section = "MC" + std::to_string(c);
        SlotInfo info{settings_.Get(section, "Mcd"), settings_.Get(section, "Name")};
        // With MCCnt "2" and instruments in slots 2 and 5, slots 1 and 2 are taken as counted, 3
        // and 4 are skipped, and 5 raises slotCount to 5. Slots 3 and 4 then lie within the count
        // with empty entries.
        if (c > slotCount) {
            if (!qz::settings::IsConfiguredSlot(info.mcd, info.name)) continue;
            slotCount = c;
        }
        slotInfo[static_cast<std::size_t>(c)] = std::move(info);
    }
    // Stays without a value when the ID box is empty, which BuildSummary can tell apart from an ID
    // that was entered.
    std::optional<std::string> id;
    if (!sid2_->text().isEmpty()) {
        id = TrimHalf(sid2_->text());
        sid2_->setText(Q(*id));
    }
    SummaryTable table;
    try {
        table = BuildSummary(db_, date3_->date().toString("yyyyMMdd").toStdString(), id, slotInfo, slotCount,
                             user("DeleteDisp"));
    } catch (const qz::sql::SqliteError&) {
        // The grid is still given the slots below, together with a table that holds no results.
        table = {};
    }
    grid_->setTable(std::move(table), slotInfo, slotCount);
}

void ResultPages::fillAtStart()
{
    // Comes before the fills because fillSummary reads its day from the picker.
    setDatesToday();
    status_->setCurrentIndex(0);
    fillDayList(Today);
    fillDayList(Yesterday);
    fillDayList(Week);
    fillSummary();
}

void ResultPages::refillAll()
{
    fillDayList(Today);
    fillDayList(Yesterday);
    fillDayList(Week);
    // Gives the search count a number even if no search was run before, so activeList() offers the
    // search list from here on.
    fillSearch();
    fillSummary();
}

// lists_ and counts_ have four entries and Summary is 4, so that page must be caught here;
// buttons_ has five and needs no such check.
ResultListView* ResultPages::list(Page page) const { return page <= Search ? lists_[page] : nullptr; }

QWidget* ResultPages::buttonArea(Page page) const { return buttons_[page]; }

QString ResultPages::countText(Page page) const { return page <= Search ? counts_[page] : QString(); }

QString ResultPages::tabStatusText(int index) const
{
    static const char* const names[] = {"当日分", "前日分", "1週間分", "情報検索"};
    if (index < 0 || index > 3) return {};
    const QString& count = counts_[static_cast<std::size_t>(index)];
    const QString name = QString::fromUtf8(names[index]);
    // Today and yesterday show a count only above zero, week and search show zero too: "0" gives
    // "当日分" alone for today but "1週間分 ( 0 件表示 )" for the week. An unfilled list shows its name
    // alone.
    bool show = IsNumber(count) && (index >= 2 || count.toLongLong() > 0);
    return show ? name + " ( " + count + " 件表示 )" : name;
}

ResultListView* ResultPages::activeList() const
{
    int tab = ActiveTab();
    if (tab >= Today && tab <= Week) return lists_[tab];
    // An empty count means that no search has run yet, so the commands get no list to act on.
    if (tab == Search && IsNumber(counts_[Search])) return lists_[Search];
    return nullptr;
}

void ResultPages::open(OpenCommand command, const std::string& keyNo, const std::string& kikiCd)
{
    bool saved = false;
    try {
        // The windows run inside this try as well, so a SqliteError that leaves a hook also ends
        // here, with `saved` still false.
        saved = OpenResult(db_, hooks_, command, keyNo, kikiCd, user("ViewDisp"));
    } catch (const qz::sql::SqliteError&) {
        // A failed look-up opens nothing.
    }
    if (saved)
        emit redisplayRequested();
}

void ResultPages::menuCommand(OpenCommand command)
{
    ResultListView* l = activeList();
    // On the summary page, or before the first search, there is no list and the command ends
    // silently; a list without a current row gets the message below.
    if (!l) return;
    // The current row decides, not the marks: rows that are marked while none is current still
    // lead to the message.
    std::string key = l->currentKey();
    if (key.empty()) {
        if (hooks_.error) hooks_.error("データが選択されていません。");
        return;
    }
    open(command, key, {});
}

void ResultPages::openDetailCommand() { menuCommand(OpenCommand::Detail); }
void ResultPages::openSameDayCommand() { menuCommand(OpenCommand::SameDay); }
void ResultPages::openTimeSeriesCommand() { menuCommand(OpenCommand::TimeSeries); }
void ResultPages::openManualEntryCommand() { menuCommand(OpenCommand::ManualEntry); }

} // namespace qz::lists
