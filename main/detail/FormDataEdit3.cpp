#include "main/detail/FormDataEdit3.h"
#include "main/foundation/GridLook.h"

#include "main/controls/container/XPContainer.h"

#include "main/detail/FormDataEdit2.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace qz::detail {

using twips::Place;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
QRect T(int left, int top, int width, int height) { return twips::Rect(left, top, width, height); }

// The grid's cells and headers are written at 11 points.
QFont GridFont(const QWidget* w)
{
    QFont f = w->font();
    f.setPointSize(11);
    return f;
}

} // namespace

using twips::Button;
using twips::Caption;

FormDataEdit3::FormDataEdit3(qz::sql::Database& db, DetailSettings settings, const SeriesChoice& choice,
                             Prompter* prompter, ItemSendFn send, PageOpenFn page, QWidget* parent)
    : QDialog(parent)
{
    if (!prompter) {
        ownPrompter_ = std::make_unique<DialogPrompter>(this);
        prompter = ownPrompter_.get();
    }
    model_ = std::make_unique<TimeSeriesModel>(db, std::move(settings), *prompter, std::move(send), std::move(page));

    int menuHeight = 0;
    QMenu* file = twips::Frame(this, "検査情報（時系列表示）", menuHeight);
    connect(file->addAction(QString::fromUtf8("終了(&X)")), &QAction::triggered, this, &QDialog::reject);

    auto* body = new QWidget(this);
    body->setGeometry(0, menuHeight, 11895 / 15, 8745 / 15);

    // The patient is shown, not edited.
    auto* patientBox = twips::Panel(body, "患者情報", T(120, 120, 6015, 2655));
    const twips::PatientFields patient = twips::AddPatientFields(patientBox);
    qzb_ = Button(patientBox, "QZ_Base", T(4680, 1800, 1215, 375));
    connect(qzb_, &QPushButton::clicked, this, &FormDataEdit3::openLinkedPage);
    for (QWidget* w : std::initializer_list<QWidget*>{patient.id, patient.name, patient.kana, patient.male, patient.female})
        w->setEnabled(false);

    auto* outBox = twips::Panel(body, "出力情報", T(6240, 120, 5535, 2235));
    lines_ = Place<QTreeWidget>(outBox, T(0, 360, 5535, 1875));
    lines_->setRootIsDecorated(false);
    twips::TickBySpace(lines_);
    lines_->setHeaderHidden(true);   // the columns come with the first line
    auto* sendButton = Button(body, "送　信", T(10560, 2415, 1215, 350));
    connect(sendButton, &QPushButton::clicked, this, &FormDataEdit3::send);

    auto* gridBox = twips::Panel(body, "時系列データ", T(120, 2895, 11655, 5700));
    grid_ = Place<QTableWidget>(gridBox, T(180, 300, 11295, 5295));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setFocusPolicy(Qt::NoFocus);
    UseGridLook(*grid_);
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) { clickCell(row + 1, column + 1); });

    setFixedSize(11895 / 15, menuHeight + 8745 / 15);
    qzb_->setVisible(model_->settings().qzBaseButton);
    model_->Open(choice);

    twips::ShowPatient(patient, model_->patient());
    FillGrid();
    PlaceWindow(this, model_->settings().place);
}

FormDataEdit3::~FormDataEdit3() = default;

void FormDataEdit3::FillGrid()
{
    const TimeSeriesModel& m = *model_;
    const QFont font = GridFont(grid_);
    grid_->setRowCount(m.rowCount() - 1);
    grid_->setColumnCount(m.columnCount() - 1);
    grid_->horizontalHeader()->setFont(font);
    grid_->verticalHeader()->setFont(font);
    grid_->verticalHeader()->setFixedWidth(1570 / 15);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setDefaultSectionSize(1570 / 15);
    grid_->verticalHeader()->setDefaultSectionSize(350 / 15);
    QStringList dates, names;
    for (int c = 1; c < m.columnCount(); ++c) dates << Q(m.text(0, c));
    for (int r = 1; r < m.rowCount(); ++r) names << Q(m.text(r, 0));
    grid_->setHorizontalHeaderLabels(dates);
    grid_->setVerticalHeaderLabels(names);
    for (int r = 1; r < m.rowCount(); ++r) {
        for (int c = 1; c < m.columnCount(); ++c) {
            auto* cell = new QTableWidgetItem(Q(m.text(r, c)));
            cell->setFont(font);
            // Every second item row is shaded to guide the eye across the dates.
            if (r % 2 == 0) cell->setBackground(QColor(211, 211, 211));
            grid_->setItem(r - 1, c - 1, cell);
        }
    }
    if (m.rowCount() > 1) grid_->setCurrentCell(0, 0);
}

void FormDataEdit3::clickCell(int row, int column)
{
    if (!model_->Click(row, column)) return;
    if (lines_->isHeaderHidden()) {
        const std::pair<const char*, int> columns[] = {{" ", 300}, {"検査日", 2000}, {"検査名", 2000}, {"検査値", 1800}};
        QStringList headers;
        for (const auto& c : columns) headers << QString::fromUtf8(c.first);
        lines_->setHeaderLabels(headers);
        for (int i = 0; i < 4; ++i) lines_->setColumnWidth(i, columns[i].second / 15);
        lines_->setHeaderHidden(false);
    }
    const OutputLine& l = model_->lines().back();
    auto* line = new QTreeWidgetItem(lines_, QStringList{Q(l.text), Q(l.date), Q(l.name), Q(l.value)});
    line->setCheckState(0, Qt::Checked);
    lines_->clearSelection();
}

void FormDataEdit3::send()
{
    std::vector<std::string> ticked;
    for (int i = 0; i < lines_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* line = lines_->topLevelItem(i);
        if (line->checkState(0) == Qt::Checked) ticked.push_back(S(line->text(0)));
    }
    model_->Send(ticked);
}

void FormDataEdit3::openLinkedPage() { model_->OpenLinkedPage(); }

void FormDataEdit3::tickLine(int row, bool ticked)
{
    if (QTreeWidgetItem* line = lines_->topLevelItem(row)) line->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

} // namespace qz::detail
