// The detail headers come first: a member of theirs is named like a Qt keyword.
#include "main/detail/RecordLayout.h"
#include "main/foundation/TypingLimit.h"
#include "main/detail/FormDataEdit.h"
#include "main/masterviews/MasterViews.h"

#include "main/controls/QmButtonXPBlue.h"
#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/bevel/BevelExt.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/schemebutton/TobrenXPButton.h"
#include "base/database/Kanjya.h"
#include "base/foundation/Settings.h"
#include "main/foundation/FormFont.h"
#include "main/foundation/PrintHelpers.h"
#include "base/ui/WaitPointer.h"
#include "base/foundation/Text.h"

#include <QDate>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

#include <exception>

namespace qz::masterviews {

namespace tw = qz::detail::twips;
using qz::detail::MsgIcon;

namespace {

// Both directions use UTF-8, the encoding of Qt's std::string conversions, so Japanese names pass
// between the database rows and the widgets without depending on the system locale.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The screen's message boxes unless the caller answers them.
qz::detail::Prompter* PrompterFor(const ViewContext& ctx, QWidget* window, std::unique_ptr<qz::detail::Prompter>& own)
{
    // A prompter given by the caller stays the caller's. Otherwise the dialog prompter goes into
    // `own`, a member of the window, and the returned pointer is good for as long as that member
    // lives.
    if (ctx.prompter) return ctx.prompter;
    own = std::make_unique<qz::detail::DialogPrompter>(window);
    return own.get();
}

// A report-style list: (heading, width in twips) columns, several rows selectable, a heading click
// sorts the rows shown.
QTreeWidget* ReportList(QWidget* parent, QRect r, const std::vector<std::pair<const char*, int>>& columns)
{
    auto* list = tw::Place<QTreeWidget>(parent, r);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The column count has to be set before the widths: a header ignores a width for a column that
    // does not exist yet.
    list->setColumnCount(static_cast<int>(columns.size()));
    QStringList headings;
    for (size_t c = 0; c < columns.size(); ++c) {
        headings << QString::fromUtf8(columns[c].first);
        // Widths come in twips, 15 to a pixel, so 2000 becomes 133 pixels (integer division).
        list->setColumnWidth(static_cast<int>(c), columns[c].second / 15);
    }
    list->setHeaderLabels(headings);
    qz::SortOnHeaderClicks(list);
    return list;
}

QLineEdit* Box(QWidget* parent, const char* name, QRect r, int maxLength)
{
    auto* box = tw::Place<QLineEdit>(parent, r);
    box->setObjectName(QString::fromUtf8(name));
    qz::LimitTyping(box, maxLength);
    return box;
}

// The paging buttons are blue ones (B = QmButtonXPBlue), the others silver (SilverButton).
template <typename B>
B* NamedButton(QWidget* parent, const char* name, const char* text, QRect r)
{
    B* b = tw::Place<B>(parent, r);
    b->setText(QString::fromUtf8(text));
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

// A silver button in the buttons' Mincho face with this back colour.
QmButtonXPSilver* SilverButton(QWidget* parent, const char* name, const char* text, QRect r, std::uint32_t face)
{
    auto* b = NamedButton<QmButtonXPSilver>(parent, name, text, r);
    b->setFont(qz::MinchoFont(9));
    b->SetBackColor(face);
    return b;
}

// Selected rows of a list, in list order.
std::vector<QTreeWidgetItem*> Selected(QTreeWidget* list)
{
    // Built by walking the rows rather than from Qt's own selection list, which promises no order.
    // openManual depends on this: its front() is the topmost selected row.
    std::vector<QTreeWidgetItem*> rows;
    for (QTreeWidgetItem* item : tw::Rows(list))
        if (item->isSelected()) rows.push_back(item);
    return rows;
}

// The search box's text as it takes part; the box shows the trimmed text.
std::optional<std::string> Take(QLineEdit* box)
{
    // " 12 " is searched as "12" and the box then shows "12". A box of three blanks turns empty on
    // screen and yet returns an empty text, not nullopt, so it still takes part in this search.
    // The next search finds the box really empty and leaves it out.
    std::string text = S(box->text());
    std::optional<std::string> taken = TakeBox(text);
    if (taken) box->setText(Q(text));
    return taken;
}

// Without settings a default WindowPlace is used, so a caller may leave ctx.settings null.
void Place(QWidget* window, const ViewContext& ctx)
{
    qz::detail::PlaceWindow(window, ctx.settings ? qz::detail::ReadWindowPlace(*ctx.settings) : qz::detail::WindowPlace{});
}

} // namespace

// ---- the paging frame ------------------------------------------------------------------------

PagedBrowser::PagedBrowser(const ViewContext& ctx, const char* title, const char* listTitle, const char* listName,
                           std::vector<std::pair<const char*, int>> columns)
    : QDialog(ctx.parent), ctx_(ctx), columns_(std::move(columns))
{
    // Set before anything can fail: the first search already runs during construction, from
    // opened(), and reports its errors through prompter_.
    prompter_ = PrompterFor(ctx_, this, ownPrompter_);
    int menuHeight = 0;
    QMenu* file = tw::Frame(this, title, menuHeight);
    connect(file->addAction(QStringLiteral("終了(&X)")), &QAction::triggered, this, &QDialog::close);
    // 11640 by 8400 twips give a body of 776 by 560 pixels. The menu's height is added on top and
    // the body starts below it, so the positions inside the body need not allow for the menu.
    setFixedSize(11640 / 15, 8400 / 15 + menuHeight);
    auto* body = new QWidget(this);
    body->setGeometry(0, menuHeight, 11640 / 15, 8400 / 15);

    searchFrame_ = tw::Place<QGroupBox>(body, tw::Rect(120, 60, 11280, 1000));
    searchFrame_->setTitle(QStringLiteral("検索情報入力"));
    searchButton_ = SilverButton(searchFrame_, "BtnSearch", "検索", tw::Rect(9960, 360, 1095, 450),
                                 QmButtonXPSilver::LightGreen);
    connect(searchButton_, &QmButtonXPSilver::Click, this, &PagedBrowser::search);

    // First and Last give a page in any case and are wrapped to match Back and Next, which may
    // return nothing. An empty result leaves the page on the list as it is.
    struct Paging {
        const char* name;
        const char* text;
        std::function<std::optional<PageRange>()> go;
    } paging[] = {
        {"BtnTop", "|< 最初", [this] { return std::optional(pager_.First()); }},
        {"BtnBack", "< 前頁", [this] { return pager_.Back(); }},
        {"BtnNext", "次頁 >", [this] { return pager_.Next(); }},
        {"BtnLast", "最後 >|", [this] { return std::optional(pager_.Last()); }},
    };
    int left = 120;
    for (const Paging& p : paging) {
        QPushButton* b = NamedButton<QmButtonXPBlue>(body, p.name, p.text, tw::Rect(left, 1140, 1200, 420));
        // `go` is copied into the handler because the `paging` array ends with the constructor,
        // while the button is clicked long afterwards.
        connect(b, &QPushButton::clicked, this, [this, go = p.go] {
            if (std::optional<PageRange> range = go()) showPage(*range);
        });
        // A step of 1260 for buttons 1200 wide leaves gaps of 60 twips: the left edges are 120,
        // 1380, 2640 and 3900.
        left += 1260;
    }

    auto* frame = tw::Place<QGroupBox>(body, tw::Rect(120, 1620, 11280, 6660));
    frame->setTitle(QString::fromUtf8(listTitle));
    count_ = tw::Place<QLabel>(frame, tw::Rect(6600, 300, 2900, 300));
    count_->setObjectName(QStringLiteral("LblCnt"));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QmButtonXPSilver* remove =
        SilverButton(frame, "BtnDelete", "削除", tw::Rect(9960, 240, 1095, 420), QmButtonXPSilver::LightOrange);
    connect(remove, &QmButtonXPSilver::Click, this, &PagedBrowser::deleteSelected);
    list_ = ReportList(frame, tw::Rect(120, 720, 11040, 5820), columns_);
    list_->setObjectName(QString::fromUtf8(listName));
    qz::UseFormFont(*this);
}

PagedBrowser::~PagedBrowser() = default;

// Has to be the last step of a derived window's constructor. It calls search(), which reaches the
// pure virtual runSearch(): from the base constructor the derived override would not be in place
// yet, and before the fields are placed runSearch() would read null boxes.
void PagedBrowser::opened()
{
    // The search boxes come first, in the order they stand, then 検索: the window opens with the
    // focus in its first box.
    QWidget* first = nullptr;
    QWidget* last = nullptr;
    // Direct children come back in the order they were created, so the order in which a window
    // creates its boxes decides which one gets the focus. Looking no deeper also keeps out the
    // line edit that a date field carries inside itself. Captions and the button fail the type
    // test.
    for (QWidget* w : searchFrame_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w)) continue;
        if (!first) first = w;
        last = w;
    }
    if (last) {
        // The search button was created in the frame's constructor, ahead of the boxes, and would
        // otherwise come before them in the tab order.
        QWidget::setTabOrder(last, searchButton_);
        first->setFocus();
    }
    // The hourglass while the window loads its first search.
    qz::WaitPointer wait;
    search();
    Place(this, ctx_);
}

QString PagedBrowser::countText() const { return count_->text(); }

void PagedBrowser::search()
{
    // The result is collected in a local first. held_, pager_ and the list change together once
    // runSearch() has returned, so after a failure the paging buttons still work on the previous
    // result. TooManyRows is a runtime_error and takes the same path as a database error.
    std::vector<HeldRow> rows;
    try {
        rows = runSearch();
    } catch (const std::exception& e) {
        // The count line and the list keep what the last good search showed.
        prompter_->Message(e.what(), ctx_.msgTitle, MsgIcon::Error);
        return;
    }
    // held_ must be replaced before showPage(), which reads the rows from it. The casts to int
    // below cannot overflow, since a search holds at most kHeldRowsMax (100000) rows.
    held_ = std::move(rows);
    count_->setText(QString::number(held_.size()) + QStringLiteral(" 件抽出"));
    showPage(pager_.Reset(static_cast<int>(held_.size())));
}

// Shows the rows range.first to range.last, numbered from 1 with both ends included. The caller
// must not pass a non-empty range that starts below 1, as the index is r - 1.
void PagedBrowser::showPage(PageRange range)
{
    list_->setUpdatesEnabled(false);
    // clear() deletes the items, so pointers to rows of the list must not be kept across a page
    // change or a search.
    list_->clear();
    QList<QTreeWidgetItem*> items;
    // Row r lies at held_[r - 1], so 51 to 100 reads the indexes 50 to 99. The second condition
    // cuts a range that runs past the end: with 120 rows held, 101 to 150 shows 101 to 120.
    for (int r = range.first; r <= range.last && r <= static_cast<int>(held_.size()); ++r) {
        QStringList cells;
        for (const std::string& cell : held_[static_cast<size_t>(r - 1)]) cells << Q(cell);
        items << new QTreeWidgetItem(cells);
    }
    list_->addTopLevelItems(items);
    list_->clearSelection();
    list_->setUpdatesEnabled(true);
}

void PagedBrowser::deleteSelected()
{
    // These pointers stay good through the loop because the list is not refilled until search() at
    // the end.
    std::vector<QTreeWidgetItem*> rows = Selected(list_);
    if (rows.empty()) {
        prompter_->Message("データが選択されていません。", ctx_.msgTitle, MsgIcon::Error);
        return;
    }
    if (!prompter_->Confirm(std::to_string(rows.size()) + " 件を削除します。", ctx_.msgTitle)) return;
    for (QTreeWidgetItem* item : rows) {
        HeldRow row;
        // The row is rebuilt from the cells on screen, not looked up in held_: a click on a
        // heading reorders the list, and a position on it then no longer matches an index in
        // held_. The columns must therefore stay in HeldRow order.
        for (int c = 0; c < 5; ++c) row[static_cast<size_t>(c)] = S(item->text(c));
        try {
            deleteRow(row);
        } catch (const std::exception& e) {
            // Two ways to fail. The patient list logs the cause, shows the routine's text and ends
            // the program; the order list shows the cause in the box and stays open.
            if (deleteFailureEnds()) {
                // The box says the routine's text alone; the cause goes to the log.
                if (ctx_.log) ctx_.log(std::string(deleteFailure()) + e.what());
                prompter_->Message(deleteFailure(), ctx_.msgTitle, MsgIcon::Critical);
                // The modal window is closed before the program is ended. The return below then
                // keeps the remaining selected rows from being deleted and skips the new search.
                reject();
                if (ctx_.endProgram) ctx_.endProgram();
                else QCoreApplication::exit(1);
                return;
            }
            prompter_->Message(std::string(deleteFailure()) + "\n" + e.what(), ctx_.msgTitle, MsgIcon::Error);
            // Stops at the first failure but does not return: the rows before it have already gone
            // through deleteRow(), and the search below brings the list and the count up to date.
            break;
        }
    }
    // Goes back to the first page, whatever page the deleted rows were on.
    search();
}

// ---- patients ----------------------------------------------------------------------------------

FormKanjyaView::FormKanjyaView(const ViewContext& ctx)
    : PagedBrowser(ctx, "患者一覧", "患者一覧", "LViewKanjya",
                   {{"患者ID", 2000}, {"氏名", 3500}, {"氏名ｶﾅ", 2900}, {"生年月日", 1600}, {"性別", 1000}})
{
    QGroupBox* f = searchFrame();
    tw::Caption(f, "患者ID", tw::Rect(120, 420, 800, 300));
    id_ = Box(f, "txtKId", tw::Rect(900, 360, 2000, 360), 20);
    tw::Caption(f, "氏　名", tw::Rect(3060, 420, 700, 300));
    name_ = Box(f, "txtName", tw::Rect(3780, 360, 2500, 360), 20);
    tw::Caption(f, "氏名カナ", tw::Rect(6420, 420, 900, 300));
    kana_ = Box(f, "txtNameKana", tw::Rect(7320, 360, 2500, 360), 20);
    // Enter walks from ID to name to kana to the search button, and a further Enter there runs the
    // search.
    tw::OnEnter(id_, [this] { name_->setFocus(); });
    tw::OnEnter(name_, [this] { kana_->setFocus(); });
    tw::OnEnter(kana_, [this] { searchButton()->setFocus(); });
    tw::OnEnter(searchButton(), [this] { search(); });
    opened();
}

std::vector<HeldRow> FormKanjyaView::runSearch()
{
    // Boxes left empty give nullopt and set no condition, so the first search, run with three
    // empty boxes, is not narrowed at all. ctx().db is dereferenced and must not be null, although
    // that is its default.
    PatientSearch s{Take(id_), Take(name_), Take(kana_)};
    return SearchPatients(*ctx().db, s);
}

// Column 0 is the patient ID, the one value the delete needs.
void FormKanjyaView::deleteRow(const HeldRow& row) { qz::db::KanjyaDelete(*ctx().db, row[0]); }

// ---- orders ------------------------------------------------------------------------------------

FormOrderView::FormOrderView(const ViewContext& ctx)
    : PagedBrowser(ctx, "オーダ一覧", "オーダ一覧", "LViewOrder",
                   {{"検査日", 2000}, {"オーダ番号", 2000}, {"検査機器", 1200}, {"患者ID", 2000}, {"氏名", 3500}})
{
    QGroupBox* f = searchFrame();
    tw::Caption(f, "患者ID", tw::Rect(120, 300, 800, 300));
    id_ = Box(f, "txtKId", tw::Rect(900, 240, 1800, 330), 20);
    tw::Caption(f, "オーダID", tw::Rect(2820, 300, 900, 300));
    orderId_ = Box(f, "txtOId", tw::Rect(3720, 240, 1800, 330), 20);
    tw::Caption(f, "検査日", tw::Rect(120, 660, 800, 300));
    from_ = tw::Place<QDateEdit>(f, tw::Rect(900, 600, 1800, 330));
    tw::Caption(f, "～", tw::Rect(2760, 660, 240, 300));
    to_ = tw::Place<QDateEdit>(f, tw::Rect(3000, 600, 1800, 330));
    for (QDateEdit* d : {from_, to_}) {
        d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        d->setCalendarPopup(true);
        // Both dates must be set before opened(), whose first search uses them; that search is
        // thus limited to today's orders.
        d->setDate(QDate::currentDate());
    }
    from_->setObjectName(QStringLiteral("DTPicker1"));
    to_->setObjectName(QStringLiteral("DTPicker2"));
    tw::Caption(f, "氏名カナ", tw::Rect(5700, 300, 900, 300));
    kana_ = Box(f, "txtNameKana", tw::Rect(6600, 240, 2500, 330), 20);
    opened();
}

std::vector<HeldRow> FormOrderView::runSearch()
{
    OrderSearch s{Take(id_), Take(orderId_), Take(kana_), std::nullopt};
    // Both pickers always hold a date.
    s.dates = std::pair(S(from_->date().toString(QStringLiteral("yyyyMMdd"))),
                        S(to_->date().toString(QStringLiteral("yyyyMMdd"))));
    return SearchOrders(*ctx().db, s);
}

// The arguments are not in column order: the list holds date, order number, instrument, while
// DeleteOrder takes date, instrument, order number. All three are texts, so the compiler would
// accept a mix-up.
void FormOrderView::deleteRow(const HeldRow& row) { DeleteOrder(*ctx().db, row[0], row[2], row[1]); }

// ---- instruments -------------------------------------------------------------------------------

FormKikiData::FormKikiData(const ViewContext& ctx) : QDialog(ctx.parent), ctx_(ctx)
{
    prompter_ = PrompterFor(ctx_, this, ownPrompter_);
    int menuHeight = 0;
    QMenu* file = tw::Frame(this, "対応機器一覧", menuHeight);
    connect(file->addAction(QStringLiteral("終了(&X)")), &QAction::triggered, this, &QDialog::close);
    setFixedSize(11895 / 15, 9165 / 15 + menuHeight);
    auto* body = new QWidget(this);
    body->setGeometry(0, menuHeight, 11895 / 15, 9165 / 15);

    // This local hides the member function search() for the rest of the constructor, which is why
    // the calls below are written this->search().
    auto* search = tw::Place<QGroupBox>(body, tw::Rect(120, 60, 11535, 900));
    search->setTitle(QStringLiteral("検索情報入力"));
    tw::Caption(search, "機器名称", tw::Rect(120, 380, 900, 300));
    name_ = Box(search, "txtName", tw::Rect(1080, 320, 4000, 360), 20);
    QmButtonXPSilver* find =
        SilverButton(search, "BtnSearch", "検索", tw::Rect(10200, 300, 1095, 420), QmButtonXPSilver::LightGreen);
    connect(find, &QmButtonXPSilver::Click, this, &FormKikiData::search);
    tw::OnEnter(name_, [find] { find->setFocus(); });
    tw::OnEnter(find, [this] { this->search(); });

    auto* frame = tw::Place<QGroupBox>(body, tw::Rect(120, 1020, 11535, 7980));
    frame->setTitle(QStringLiteral("対応機器一覧"));
    QmButtonXPSilver* manual =
        SilverButton(frame, "BtnManual", "機器資料", tw::Rect(10200, 240, 1095, 420), QmButtonXPSilver::LightGreen);
    connect(manual, &QmButtonXPSilver::Click, this, &FormKikiData::openManual);
    list_ = ReportList(frame, tw::Rect(120, 720, 11295, 7140), {{"No.", 1000}, {"機器名称", 7250}, {"通信条件", 3000}});
    list_->setObjectName(QStringLiteral("LViewKiki"));
    // The double-clicked item is not passed on. openManual() works from the selection, which a
    // plain click has already set to that row.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { openManual(); });
    qz::UseFormFont(*this);
    // The hourglass covers the first load, which runs here before the window is shown.
    qz::WaitPointer wait;
    this->search();
    Place(this, ctx_);
}

FormKikiData::~FormKikiData() = default;

void FormKikiData::search()
{
    // Same rule as in the paged lists: the old rows stay until the new ones have been read in
    // full. There is no paging here, so all rows found go on the list at once.
    std::vector<InstrumentRow> rows;
    try {
        rows = SearchInstruments(*ctx_.db, Take(name_));
    } catch (const std::exception& e) {
        prompter_->Message(e.what(), ctx_.msgTitle + " (KensaDisp)", MsgIcon::Error);
        return;
    }
    list_->setUpdatesEnabled(false);
    list_->clear();
    QList<QTreeWidgetItem*> items;
    // The code has to stay in column 0, where openManual() reads it back to build the file name.
    for (const InstrumentRow& r : rows) items << new QTreeWidgetItem(QStringList{Q(r.code), Q(r.name), Q(r.line)});
    list_->addTopLevelItems(items);
    list_->setUpdatesEnabled(true);
}

void FormKikiData::openManual()
{
    std::vector<QTreeWidgetItem*> rows = Selected(list_);
    if (rows.empty()) {
        prompter_->Message("選択して下さい。", ctx_.msgTitle, MsgIcon::Error);
        return;
    }
    qz::WaitPointer wait;
    // With several rows selected the topmost counts. Code "0012" leads to 0012.pdf in the manuals'
    // folder; a code that is not four digits gives nullopt and ends in the same message as a
    // missing file.
    std::optional<std::filesystem::path> pdf = ManualPath(ctx_.pdfFolder, S(rows.front()->text(0)));
    // With an error code is_regular_file() does not throw: a folder that cannot be reached counts
    // as "not found". `pdf` is tested first because it must not be dereferenced when empty.
    std::error_code ec;
    if (!pdf || !std::filesystem::is_regular_file(*pdf, ec)) {
        // The normal pointer comes back before the box opens; otherwise the hourglass would stay
        // while the user has to answer it.
        wait.restore();
        prompter_->Message("機器別取扱説明書が見つかりません。    ", ctx_.msgTitle, MsgIcon::Information);
        return;
    }
    if (ctx_.openFile) ctx_.openFile(*pdf);
    else QDesktopServices::openUrl(QUrl::fromLocalFile(Q(pdf->string())));
}

// ---- names -------------------------------------------------------------------------------------

// The name editor's boxes carry the program's name, also in the registry installation.
constexpr const char* kMeisyoTitle = "QZ_Varnet";

// editor_ is built from *ctx.db in the initializer list, so the database must be given before the
// body runs. No category is chosen at opening: the list stays empty until one of the two buttons
// is pressed.
FormMeisyo::FormMeisyo(const ViewContext& ctx) : QDialog(ctx.parent), ctx_(ctx), editor_(*ctx.db)
{
    qz::WaitPointer wait;
    prompter_ = PrompterFor(ctx_, this, ownPrompter_);
    int menuHeight = 0;
    QMenu* file = tw::Frame(this, "名称設定", menuHeight);
    connect(file->addAction(QStringLiteral("終了(&X)")), &QAction::triggered, this, &QDialog::close);
    setFixedSize(7020 / 15, 7725 / 15 + menuHeight);
    auto* frame = tw::Place<controls::XPContainer>(this, QRect(0, menuHeight, 7020 / 15, 7725 / 15));
    frame->setObjectName(QStringLiteral("XPContainer1"));
    frame->SetCaption(QStringLiteral("名称設定"));

    // The two category buttons side by side in a bevel, below the container's caption.
    tw::Place<controls::BevelExt>(frame, tw::Rect(120, 420, 3960, 720));
    QFont categoryFont = qz::MinchoFont(14.25);
    // The extra family goes in front of the Mincho ones, so it is tried first and the others serve
    // where it is not installed.
    categoryFont.setFamilies(QStringList{QStringLiteral("HGP明朝E")} + categoryFont.families());
    auto category = [&](const char* name, const char* caption, int left, const char* kubun) {
        auto* b = tw::Place<controls::TobrenXPButton>(frame, tw::Rect(left, 540, 1800, 480));
        b->setObjectName(QString::fromUtf8(name));
        b->setFont(categoryFont);
        b->SetCaption(QString::fromUtf8(caption));
        b->SetColorScheme(0);
        // kubun is captured by value. It points to a string literal, which outlives the window,
        // whereas the outer lambda and what it holds by reference end with the constructor.
        connect(b, &controls::TobrenXPButton::Click, this, [this, kubun] { showCategory(kubun); });
        return b;
    };
    examiners_ = category("BtnMeisyo2", "検査者", 240, "2");
    glucose_ = category("BtnMeisyo3", "血糖", 2160, "3");
    tw::Caption(frame, "KEY", tw::Rect(240, 1200, 600, 300));
    key_ = Box(frame, "TxtKey", tw::Rect(240, 1500, 1500, 360), 50);
    tw::Caption(frame, "名称", tw::Rect(1860, 1200, 600, 300));
    name_ = Box(frame, "TxtMeisyo", tw::Rect(1860, 1500, 4800, 360), 0);
    message_ = tw::Place<QLabel>(frame, tw::Rect(240, 1980, 4900, 300));
    message_->setObjectName(QStringLiteral("LblMsg"));
    message_->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    QmButtonXPSilver* update =
        SilverButton(frame, "BtnUpdate", "更　新", tw::Rect(5460, 1920, 1200, 420), QmButtonXPSilver::LightOrange);
    QmButtonXPSilver* remove =
        SilverButton(frame, "BtnDelete", "削　除", tw::Rect(5460, 2400, 1200, 420), QmButtonXPSilver::LightGreen);
    connect(update, &QmButtonXPSilver::Click, this, &FormMeisyo::update);
    connect(remove, &QmButtonXPSilver::Click, this, &FormMeisyo::deleteSelected);
    // textEdited fires for typing, not for setText() or clear(). The success message therefore
    // survives the clearing of the fields after a save and goes away when the user starts on the
    // next key.
    connect(key_, &QLineEdit::textEdited, message_, &QLabel::clear);
    tw::OnEnter(key_, [this] {
        // With the old name selected, typing replaces it.
        name_->selectAll();
        name_->setFocus();
    });
    tw::OnEnter(name_, [update] { update->setFocus(); });
    list_ = ReportList(frame, tw::Rect(240, 2940, 6540, 4620), {{"No.", 1200}, {"KEY", 1500}, {"名称", 3300}});
    list_->setObjectName(QStringLiteral("LViewMeisyo"));
    connect(list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { loadLine(list_->indexOfTopLevelItem(item)); });
    qz::UseFormFont(*this);
    Place(this, ctx_);
    key_->setFocus();
}

FormMeisyo::~FormMeisyo() = default;

QString FormMeisyo::message() const { return message_->text(); }

void FormMeisyo::showCategory(const std::string& category)
{
    // The editor must load the category before fillList(), which copies its rows. update() and
    // deleteSelected() also come through here to reload after their work, and message_ is left
    // alone so that they can set it afterwards.
    editor_.Show(category);
    fillList();
    // The button of the category in use stands out in scheme 1.
    examiners_->SetColorScheme(category == "2" ? 1 : 0);
    glucose_->SetColorScheme(category == "3" ? 1 : 0);
    // Emptied so that a key and name loaded from the previous category are not saved into this one
    // by mistake.
    key_->clear();
    name_->clear();
    key_->setFocus();
}

void FormMeisyo::fillList()
{
    list_->clear();
    char number[16];
    int n = 0;
    for (const qz::db::MeisyoEntry& m : editor_.rows()) {
        // "No." is the index into editor_.rows(), counted from 0: the third entry shows "0002".
        // loadLine() and deleteSelected() turn it back into that index, so it must not be
        // renumbered for display. The leading zeros also make text order equal number order up to
        // 9999.
        std::snprintf(number, sizeof number, "%04d", n++);
        list_->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(number), Q(m.key), Q(m.name)}));
    }
}

void FormMeisyo::loadLine(int listRow)
{
    // topLevelItem() gives null for a row outside the list, -1 included.
    QTreeWidgetItem* item = list_->topLevelItem(listRow);
    if (!item) return;
    // "No." names the row even after the list was sorted.
    const int n = item->text(0).toInt();
    if (n < 0 || n >= static_cast<int>(editor_.rows().size())) return;
    key_->setText(Q(editor_.rows()[static_cast<size_t>(n)].key));
    name_->setText(Q(editor_.rows()[static_cast<size_t>(n)].name));
    key_->selectAll();
    key_->setFocus();
}

void FormMeisyo::update()
{
    const std::string key = S(key_->text()), name = S(name_->text());
    // Checked before the question is asked, so the user does not confirm something that cannot be
    // saved. The focus goes to the field at fault with its text selected for retyping.
    if (auto bad = editor_.Check(key, name)) {
        prompter_->Message(bad->message, kMeisyoTitle, MsgIcon::Error);
        QLineEdit* field = bad->nameField ? name_ : key_;
        field->selectAll();
        field->setFocus();
        return;
    }
    if (!prompter_->Confirm("名称データ作成をします。", kMeisyoTitle)) return;
    // Save() reports failure as a text, and an empty one means success. The list is reloaded in
    // both cases, which also clears the two fields, so after a failed save the key and name have
    // to be entered again.
    const std::string failure = editor_.Save(key, name);
    const std::string category = editor_.category();
    showCategory(category);
    if (!failure.empty()) {
        // Removes the success line of an earlier update or delete, which would contradict the
        // error box.
        message_->clear();
        prompter_->Message(failure, kMeisyoTitle, MsgIcon::Error);
        return;
    }
    message_->setText(QStringLiteral("名称データ作成しました。"));
}

void FormMeisyo::deleteSelected()
{
    if (editor_.category().empty()) return;   // no list yet: nothing to delete
    std::vector<int> numbers;
    // Taken from "No." and not from the position on the list, which a sort changes. The numbers
    // fit the rows as last loaded, so they must go to Delete() before showCategory() loads the
    // list again.
    for (QTreeWidgetItem* item : Selected(list_)) numbers.push_back(item->text(0).toInt());
    if (!prompter_->Confirm(std::to_string(numbers.size()) + "件のデータを削除します。", kMeisyoTitle)) return;
    // Same convention as Save(): an empty text means success, and the list is reloaded either way.
    const std::string failure = editor_.Delete(numbers);
    showCategory(editor_.category());
    if (!failure.empty()) {
        message_->clear();
        prompter_->Message(failure, kMeisyoTitle, MsgIcon::Error);
        return;
    }
    message_->setText(QStringLiteral("名称データ削除しました。"));
}

// ---- opening -----------------------------------------------------------------------------------

void ShowKanjyaView(const ViewContext& ctx)
{
    // The constructor has already run the first search, so the window appears filled. An error in
    // that search shows its box before the window does.
    FormKanjyaView form(ctx);
    form.exec();
}

void ShowOrderView(const ViewContext& ctx)
{
    FormOrderView form(ctx);
    form.exec();
}

void ShowKikiData(const ViewContext& ctx)
{
    FormKikiData form(ctx);
    form.exec();
}

bool ShowMeisyo(const ViewContext& ctx)
{
    FormMeisyo form(ctx);
    form.exec();
    // Read while the form still exists, since the editor is a member of it. The result of exec()
    // is not used: how the window was closed says nothing about whether a name was changed.
    return form.editor().changed();
}

} // namespace qz::masterviews
