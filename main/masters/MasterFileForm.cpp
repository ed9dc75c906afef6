// The detail headers name a member "slots": they come before any Qt header.
#include "main/detail/FormDataEdit.h"
#include "main/foundation/TypingLimit.h"
#include "main/detail/RecordLayout.h"
#include "main/masters/MasterFileForm.h"

#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/bevel/BevelExt.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/schemebutton/TobrenXPButton.h"
#include "main/database/KikiMaster.h"
#include "main/database/Meisyo.h"
#include "main/foundation/FormFont.h"
#include "main/foundation/PrintHelpers.h"
#include "base/ui/WaitPointer.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>
#include <optional>

namespace qz::masters {
namespace {

using qz::detail::MsgIcon;

// Passes the length along, so a view into a longer text is converted up to its own end and no
// terminating zero is needed.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string S(const QString& s) { return s.toStdString(); }
// At 96 dpi a pixel is 15 twips: a width of 13515 gives 901 pixels. Integer division drops any
// remainder.
int Px(int twips) { return twips / 15; }

// A silver push button in the buttons' Mincho face; `face` is its back colour (0: plain silver).
QmButtonXPSilver* Button(QWidget* parent, const char* name, const char* caption, std::uint32_t face = 0)
{
    auto* b = new QmButtonXPSilver(parent);
    b->setText(QString::fromUtf8(caption));
    b->setObjectName(name);
    b->setFont(qz::MinchoFont(9));
    // Zero stands for "no colour given" and leaves the button's own face, so it cannot be used to
    // ask for black.
    if (face != 0) b->SetBackColor(face);
    return b;
}

// The area of the fields, framed by a bevel that lies under them and follows the area's size.
class BevelledArea : public QWidget {
public:
    // The bevel is a child of the area but in no layout. lower() puts it beneath its siblings, so
    // it does not cover the fields.
    explicit BevelledArea(QWidget* parent) : QWidget(parent), bevel_(new controls::BevelExt(this)) { bevel_->lower(); }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        // No layout manages the bevel, so its size has to be set here whenever the area changes.
        bevel_->setGeometry(rect());
        QWidget::resizeEvent(e);
    }

private:
    controls::BevelExt* bevel_;
};

// A list's caption bar: a scheme-2 button that does nothing when clicked.
controls::TobrenXPButton* CaptionBar(QWidget* parent, const char* name, const char* caption)
{
    auto* bar = new controls::TobrenXPButton(QString::fromUtf8(caption), 2, parent);
    bar->setObjectName(name);
    bar->setFixedHeight(Px(360));
    // Keeps the bar out of the Tab order and stops a click on it from taking the focus out of a
    // field.
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

// The choice lists: a drop-down list the user picks from, never types into.
SComboBox* ChoiceBox(QWidget* parent)
{
    auto* box = new SComboBox(parent);
    box->setStyle(1);
    return box;
}

QTreeWidget* List(QWidget* parent, const char* name, int numberWidth, const std::vector<ListColumn>& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList headers{QStringLiteral("No.")};
    for (const ListColumn& c : columns) headers << Q(c.header);
    list->setHeaderLabels(headers);
    list->setColumnWidth(0, Px(numberWidth));
    // Tree column 0 is "No.", so the file's column i stands at i + 1.
    for (size_t i = 0; i < columns.size(); ++i) list->setColumnWidth(static_cast<int>(i) + 1, Px(columns[i].widthTwips));
    return list;
}

// Shows a stored code on its field's combo. A code that matches no entry (a file edited by hand
// or filled from an instrument's initial data) is shown as it is, on an entry of its own after the
// choices, so that an update writes this row's code back and not the row shown before. Cleared
// fields (no code) show the first entry.
void ShowStoredCode(SComboBox& c, const Field& f, std::optional<std::string_view> code)
{
    const int own = static_cast<int>(f.choices.size());
    // Combo entries count from 1. With the codes "", "L", "E" and "U", "U" sits at k = 3 and gives
    // entry 4, while "X" leaves -1 and is shown as its own text. No code at all goes straight to
    // entry 1, so `code` is dereferenced only when it holds a value.
    int found = code ? -1 : 1;
    for (int k = 0; k < own && found < 0; ++k)
        if (f.choices[static_cast<size_t>(k)].code == *code) found = k + 1;
    ShowChoiceOrOwn(c, own, found, found < 0 ? Q(*code) : QString());
}

} // namespace

// The editor's initialiser reads ctx_, so ctx_ must be declared before editor_ in the class:
// members are initialised in declaration order. An empty data folder in the context is replaced by
// the one from the settings, if there are any.
MasterFileForm::MasterFileForm(const MasterFile& file, SettingsTable start, MasterContext ctx, QWidget* parent)
    : QDialog(parent),
      ctx_(std::move(ctx)),
      editor_(file, std::move(start),
              ctx_.dataFolder.empty() && ctx_.settings ? ctx_.settings->DataFolder() : ctx_.dataFolder)
{
    // A prompter from the context is borrowed and must outlive the form; otherwise the form owns
    // one of its own.
    if (ctx_.prompter) {
        prompter_ = ctx_.prompter;
    } else {
        ownPrompter_ = std::make_unique<qz::detail::DialogPrompter>(this);
        prompter_ = ownPrompter_.get();
    }
    // A copy of the program's table from before any edit. Updates are published at once, so
    // finish() needs it to take them back when a save fails and the user closes anyway.
    if (editor_.file().programTable && ctx_.tables.current) opened_ = ctx_.tables.current().*editor_.file().programTable;
    qz::WaitPointer wait;
    // build() has to come first: fillList() uses the list and the field widgets it creates.
    build();
    fillList();
}

MasterFileForm::~MasterFileForm() = default;

void MasterFileForm::build()
{
    const MasterFile& file = editor_.file();
    setWindowTitle(Q(file.caption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setFixedSize(Px(file.widthTwips), Px(file.heightTwips));
    qz::UseFormFont(*this);

    auto* outer = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    outer->setMenuBar(menuBar);
    QMenu* menu = menuBar->addMenu(QString::fromUtf8("ファイル(&F)"));
    QAction* exit = menu->addAction(QString::fromUtf8("終了(&X)"));
    exit->setObjectName("menuFileExit");
    connect(exit, &QAction::triggered, this, &QDialog::close);
    qz::detail::twips::KeepOpenOnEscape(this);   // the menu and the close box close it, not Esc
    auto* box = new controls::XPContainer(this);
    box->setObjectName("XPContainer5");
    box->SetCaption(Q(file.container));
    outer->addWidget(box);
    auto* layout = new QVBoxLayout(box);

    // The fields, line by line, inside the bevel.
    auto* area = new BevelledArea(box);
    layout->addWidget(area);
    auto* lines = new QVBoxLayout(area);
    QHBoxLayout* line = nullptr;
    bool lineHasNote = false;
    // A line with a note under one of its boxes keeps its controls at the top, each label as
    // high as a box, so that only the note hangs below.
    auto topAlign = [&] {
        if (!line || !lineHasNote) return;
        // Never shown: it has the same font as the real boxes and just supplies their natural
        // height for the labels.
        QLineEdit sample;
        sample.setFont(qz::PGothicFont(11.25));
        const int boxHeight = sample.sizeHint().height();
        for (int k = 0; k < line->count(); ++k) {
            QLayoutItem* item = line->itemAt(k);
            if (auto* label = qobject_cast<QLabel*>(item->widget())) label->setFixedHeight(boxHeight);
            // The stretch at the end of the line is neither a widget nor a layout and is passed
            // over.
            if (item->widget() || item->layout()) item->setAlignment(Qt::AlignTop);
        }
        // Alignment set on the items directly does not tell the line about it, so the line is made
        // to drop its cached geometry.
        line->invalidate();
    };
    // Created before the loop because endLine() may place it on any line, not just the last.
    update_ = Button(area, "BtnUpdate", "更　新", file.colouredButtons ? QmButtonXPSilver::LightOrange : 0);
    int lineNo = -1;
    // The update button ends its line (the last one unless the file names another), on the right.
    auto endLine = [&](bool last) {
        // There is no line yet when the first field arrives, so this first call does nothing.
        if (!line) return;
        line->addStretch();
        if (lineNo == file.updateLine || (last && file.updateLine < 0)) line->addWidget(update_);
        topAlign();
    };
    for (size_t i = 0; i < file.fields.size(); ++i) {
        const Field& f = file.fields[i];
        if (!line || f.breakBefore) {
            // The finished line must be closed before lineHasNote is reset and `line` moves on,
            // because endLine() reads both.
            endLine(false);
            lineHasNote = false;
            line = new QHBoxLayout;
            lines->addLayout(line);
            ++lineNo;
        }
        if (!f.label.empty()) {
            const std::string text = std::string(f.label) + (f.subLabel.empty() ? "" : "\n" + std::string(f.subLabel));
            auto* label = new QLabel(Q(text), area);
            label->setFont(qz::PGothicFont(9.75));
            line->addWidget(label);
        }
        QWidget* w = nullptr;
        if (f.kind == FieldKind::Choice) {
            SComboBox* combo = ChoiceBox(area);
            // The choices are added in their own order, so entry k + 1 of the combo is choice k.
            // ShowStoredCode() and values() depend on that.
            for (const ChoiceItem& c : f.choices) combo->AddItem(Q(c.text));
            w = combo;
        } else {
            auto* edit = new QLineEdit(area);
            edit->setFont(qz::PGothicFont(11.25));
            qz::LimitTyping(edit, f.maxLength);
            // A disabled box takes no focus and no typing but still shows text set by the program.
            if (f.kind == FieldKind::ReadOnly) edit->setEnabled(false);
            // message_ is created further down. The lambda reads it only when a key is typed, by
            // which time build() has finished.
            if (static_cast<int>(i) < file.clearMessageFields)
                qz::detail::twips::OnKeyTyped(edit, [this] { message_->clear(); });
            w = edit;
        }
        w->setObjectName(QString::fromUtf8(f.name.data(), static_cast<int>(f.name.size())));
        if (f.note.empty()) {
            line->addWidget(w);
        } else {
            // The note stands in red under its box.
            auto* column = new QVBoxLayout;
            column->addWidget(w);
            auto* note = new QLabel(Q(f.note), area);
            note->setObjectName("LblNote");
            note->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
            column->addWidget(note);
            line->addLayout(column);
            lineHasNote = true;
        }
        if (!f.hint.empty()) line->addWidget(new QLabel(Q(f.hint), area));
        // One widget per field in the file's order: the Enter chain, values(), setValues() and
        // focusField() all use the field's index here.
        fields_.push_back(w);
    }
    endLine(true);
    connect(update_, &QmButtonXPSilver::Click, this, &MasterFileForm::updateRow);
    // The other editors' button answers only its click (and the space bar).
    if (file.enterOnUpdate) qz::detail::twips::OnEnter(update_, [this] { updateRow(); });

    // Enter moves along the chain; from its last field to the update button.
    for (size_t i = 0; i < file.enterChain.size(); ++i) {
        QWidget* from = fields_[static_cast<size_t>(file.enterChain[i])];
        if (i + 1 < file.enterChain.size()) {
            // Both values are captured by copy, since they change with each pass. In the reference
            // ranges, Enter in field 9 leads to field 7, whose text is left unselected.
            int next = file.enterChain[i + 1];
            const bool select = file.fields[static_cast<size_t>(next)].selectOnEnter;
            qz::detail::twips::OnEnter(from, [this, next, select] { focusField(next, select); });
        } else if (file.lastEnterToUpdate) {
            qz::detail::twips::OnEnter(from, [this] { update_->setFocus(); });
        }
    }

    message_ = new QLabel(box);
    message_->setObjectName("LblMsg");
    QPalette blue = message_->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    message_->setPalette(blue);
    QFont bold = message_->font();
    bold.setBold(true);
    message_->setFont(bold);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    // The stretch gives the message all spare width and pushes the controls after it to the right
    // edge.
    row->addWidget(message_, 1);
    if (file.extra == MasterFile::Extra::InitialData) {
        kiki_ = ChoiceBox(box);
        kiki_->setObjectName("comboKiki");
        kiki_->setMinimumWidth(Px(3600));
        // The blank entry takes position 1, so the instrument at index 0 of kikiCodes_ is entry 2.
        // readInitialData() counts on this shift.
        kiki_->AddItem(QStringLiteral(" "));
        row->addWidget(kiki_);
        QmButtonXPSilver* read = Button(box, "BtnRead", "初期値読込");
        row->addWidget(read);
        connect(read, &QmButtonXPSilver::Click, this, &MasterFileForm::readInitialData);
    }
    QmButtonXPSilver* remove = Button(box, "BtnDelete", "削　除", file.colouredButtons ? QmButtonXPSilver::LightGreen : 0);
    row->addWidget(remove);
    connect(remove, &QmButtonXPSilver::Click, this, &MasterFileForm::deleteSelected);

    // The view is copied into a string to get a terminating zero. The temporary lasts until the
    // call returns, which is long enough because List() turns the name into a Qt string.
    list_ = List(box, std::string(file.list).c_str(), file.numberWidthTwips, file.columns);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { loadSelected(); });
    // Sorting moves the items but not the table's rows, so an item's position says nothing about
    // its row. That is why fillList() stores the row number in the item.
    qz::SortOnHeaderClicks(list_);
    if (file.extra == MasterFile::Extra::CategoryList) {
        auto* lists = new QHBoxLayout;
        layout->addLayout(lists, 1);
        auto* left = new QVBoxLayout;
        left->addWidget(CaptionBar(box, "TobrenXPButton2", "対象検査（変換前）"));
        left->addWidget(list_);
        lists->addLayout(left);
        auto* right = new QVBoxLayout;
        right->addWidget(CaptionBar(box, "TobrenXPButton1", "右クリックで表示される名称（変換後名称）"));
        // The cell functions are empty because the items are filled directly below; List() uses
        // just the headers and widths.
        categories_ = List(box, "LViewMeisyo", 1200, {{"検査ｺｰﾄﾞ", 1500, {}}, {"検査名", 3300, {}}});
        right->addWidget(categories_);
        lists->addLayout(right);
    } else {
        layout->addWidget(list_, 1);
    }

    // The instrument list and the categories come from the results database.
    if (kiki_ && ctx_.db) {
        try {
            std::string option1 = ctx_.settings ? ctx_.settings->Get("User", "Option1") : "";
            // Every listed instrument is offered (no cap at 500 entries).
            for (const auto& k : qz::db::KikiList(*ctx_.db, option1)) {
                // Code, name and combo entry are added together, so one index serves for all
                // three.
                kikiCodes_.push_back(k.code);
                kikiNames_.push_back(k.name);
                kiki_->AddItem(Q("(" + k.code + ") " + k.name));
            }
        } catch (const std::exception& e) {
            // The failure is reported, but the window still opens with the instruments read so
            // far, and the rows can be edited.
            prompter_->Message(e.what(), title() + " (KensaKikiDisp)", MsgIcon::Error);
        }
    }
    if (categories_ && ctx_.db) {
        try {
            int n = 0;
            for (const auto& m : qz::db::MeisyoList(*ctx_.db, "3", 1001)) {
                char number[16];
                // The numbers count from 0, so the first category shows as "0000".
                std::snprintf(number, sizeof number, "%04d", n++);
                categories_->addTopLevelItem(new QTreeWidgetItem(QStringList{number, Q(m.key), Q(m.name)}));
            }
        } catch (const std::exception&) {
            // The list stays empty and the window works on.
        }
    }

    qz::detail::PlaceWindow(this, ctx_.settings ? qz::detail::ReadWindowPlace(*ctx_.settings) : qz::detail::WindowPlace{});
}

void MasterFileForm::fillList()
{
    // Repainting is held back while the list is emptied and refilled, and must be switched on
    // again below or the list would stay frozen.
    list_->setUpdatesEnabled(false);
    list_->clear();
    for (int r : editor_.listedRows()) {
        QStringList cells{Q(editor_.numberText(r))};
        for (const std::string& c : editor_.listCells(r)) cells << Q(c);
        auto* item = new QTreeWidgetItem(cells);
        // The table row travels with the item. Loading and deleting read it back from here, which
        // keeps them right after sorting or when unlisted rows lie in between.
        item->setData(0, Qt::UserRole, r);
        list_->addTopLevelItem(item);
    }
    list_->clearSelection();
    // Adding items can leave a current one behind. Clearing it means loading works from a row the
    // user picked.
    list_->setCurrentItem(nullptr);
    list_->setUpdatesEnabled(true);
    clearFields();
    const std::vector<int>& chain = editor_.file().enterChain;
    // A read-only box is disabled and cannot take the focus. The J-DOME table's chain starts at
    // its second field, so the focus goes there.
    if (!chain.empty() && editor_.file().fields[static_cast<size_t>(chain.front())].kind != FieldKind::ReadOnly)
        fields_[static_cast<size_t>(chain.front())]->setFocus();
}

void MasterFileForm::clearFields()
{
    for (size_t i = 0; i < fields_.size(); ++i) {
        // The widget's type tells the two cases apart: text boxes become empty, combos go back to
        // their first entry.
        if (auto* e = qobject_cast<QLineEdit*>(fields_[i])) e->clear();
        else if (auto* c = qobject_cast<SComboBox*>(fields_[i])) ShowStoredCode(*c, editor_.file().fields[i], std::nullopt);
    }
}

void MasterFileForm::setValues(const Values& values)
{
    const MasterFile& file = editor_.file();
    // Stops at the shorter of the two, so a short list of values leaves the remaining fields as
    // they are.
    for (size_t i = 0; i < fields_.size() && i < values.size(); ++i) {
        if (auto* e = qobject_cast<QLineEdit*>(fields_[i])) {
            e->setText(Q(values[i]));
        } else if (auto* c = qobject_cast<SComboBox*>(fields_[i])) {
            ShowStoredCode(*c, file.fields[i], values[i]);
        }
    }
}

Values MasterFileForm::values() const
{
    const MasterFile& file = editor_.file();
    Values v;
    // Each field gives one value, as its widget is either a text box or a combo, so v[i] belongs
    // to field i, as the check functions expect.
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (auto* e = qobject_cast<QLineEdit*>(fields_[i])) {
            v.push_back(S(e->text()));
        } else if (auto* c = qobject_cast<SComboBox*>(fields_[i])) {
            const Field& f = file.fields[i];
            // A cleared combo stands on its first entry and yields k = 0 and that entry's code.
            // With nothing chosen k is negative and the field's noChoiceCode is used; the
            // manual-entry pull-down gives "" in the first case and "1" in the second.
            const int k = c->ListIndex() - 1;  // entries count from 1, none is -1
            const int own = static_cast<int>(f.choices.size());
            // With four choices an unlisted code sits on entry 5: k is 4, equal to `own`, and the
            // entry's text is the code itself. It goes back unchanged instead of being replaced by
            // the default.
            if (k == own && c->ListCount() > own) v.push_back(S(c->ItemText(k + 1)));  // the stored code's own entry
            else v.emplace_back(k < 0 || k >= own ? f.noChoiceCode : f.choices[static_cast<size_t>(k)].code);
        }
    }
    return v;
}

void MasterFileForm::focusField(int field, bool select)
{
    // A check may return -1 to leave the focus alone, and that ends here.
    if (field < 0 || field >= static_cast<int>(fields_.size())) return;
    QWidget* w = fields_[static_cast<size_t>(field)];
    // Selecting applies to text boxes only; a combo just gets the focus.
    if (auto* e = qobject_cast<QLineEdit*>(w); e && select) e->selectAll();
    w->setFocus();
}

void MasterFileForm::tell(const std::string& text, int icon)
{
    prompter_->Message(text, title(), static_cast<MsgIcon>(icon));
}

bool MasterFileForm::ask(const std::string& text) { return prompter_->Confirm(text, title()); }

std::string MasterFileForm::title() const { return editor_.file().programTitle ? kProgramName : ctx_.msgTitle; }

void MasterFileForm::selectRows(const std::vector<int>& rows)
{
    list_->clearSelection();
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        for (int r : rows)
            if (item->data(0, Qt::UserRole).toInt() == r) {
                item->setSelected(true);
                // NoUpdate moves the current item without touching the selection. The default
                // would drop the rows selected so far. With several rows given, the last match in
                // the list's order becomes current.
                list_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
            }
    }
}

void MasterFileForm::loadSelected()
{
    QTreeWidgetItem* item = list_->currentItem();
    // The current item wins if it is selected. Otherwise the first selected item is taken, and
    // with no selection nothing is loaded.
    if (!item || !item->isSelected()) {
        QList<QTreeWidgetItem*> selected = list_->selectedItems();
        if (selected.isEmpty()) return;
        item = selected.front();
    }
    // load() also puts the editor into editing of this row, so the next update replaces it instead
    // of adding a new one.
    setValues(editor_.load(item->data(0, Qt::UserRole).toInt()));
    const std::vector<int>& chain = editor_.file().enterChain;
    if (!chain.empty() && editor_.file().fields[static_cast<size_t>(chain.front())].kind != FieldKind::ReadOnly)
        focusField(chain.front());
}

void MasterFileForm::updateRow()
{
    CheckEnv env;
    // Captures `this` and is used within the update call below. Without a database it answers
    // false, so the order table accepts no code then. A result of 0 means the row was found.
    env.instrumentKnown = [this](std::string_view code) {
        if (!ctx_.db) return false;
        qz::db::KensaInitRow row;
        return qz::db::KensaInitGet(*ctx_.db, code, row) == 0;
    };
    std::optional<CheckFailure> failure;
    // The check can query the database through the function above, and such a query may throw. The
    // message is shown and the typed values stay in the fields.
    try {
        failure = editor_.update(values(), env);
    } catch (const std::exception& e) {
        tell(e.what(), static_cast<int>(MsgIcon::Critical));
        return;
    }
    // Returns before publishing and refilling, so the program's table is unchanged and the user
    // can correct the input in place.
    if (failure) {
        tell(failure->message, static_cast<int>(MsgIcon::Critical));
        focusField(failure->field);
        return;
    }
    // The program works with the new row at once, although the file is written only when the
    // window closes.
    publish(editor_.table());
    fillList();
    message_->setText(Q(editor_.file().updatedText));
}

void MasterFileForm::deleteSelected()
{
    std::vector<int> rows;
    for (QTreeWidgetItem* item : list_->selectedItems()) rows.push_back(item->data(0, Qt::UserRole).toInt());
    // With nothing selected the question speaks of 0 rows. Confirming it still calls markDeleted()
    // with an empty list, which has the file rewritten at close.
    if (!ask(std::to_string(rows.size()) + "件のデータを削除します。")) return;
    // The rows are just marked in the editor. Nothing is published here; the program's table loses
    // them with the publish that follows the save.
    editor_.markDeleted(rows);
    fillList();
    message_->setText(Q(editor_.file().deletedText));
}

void MasterFileForm::readInitialData()
{
    // The blank first entry and no choice at all name no instrument.
    int k = kiki_ ? kiki_->ListIndex() - 1 : 0;
    // Entry 2 gives k = 1 and the code at index 0. The blank entry gives 0, no choice gives a
    // negative number, and both are refused.
    if (k <= 0 || k > static_cast<int>(kikiCodes_.size())) {
        tell("機器を選択して下さい。    ", static_cast<int>(MsgIcon::Error));
        return;
    }
    const std::string& code = kikiCodes_[static_cast<size_t>(k - 1)];
    std::filesystem::path path = ctx_.shareFolder / "DAT" / (code + ".dat");
    std::error_code ec;
    // The error_code form does not throw: an unreachable share gives false and the same message as
    // a missing file.
    if (!std::filesystem::is_regular_file(path, ec)) {
        tell("機器初期値のデータが存在していません。    ", static_cast<int>(MsgIcon::Error));
        return;
    }
    if (!ask(kikiNames_[static_cast<size_t>(k - 1)] + " の初期データを読込ます。")) return;
    // The rows are read into a local object with the loader of the reference ranges, so the
    // program's own tables are untouched until publish().
    qz::SettingsTables initial;
    initial.KijyunSplit(path);
    // All rows are added or none, so after a failure there is nothing to take back and the list
    // need not be refilled.
    if (auto failure = editor_.append(initial.KijyunData)) {
        tell(failure->message, static_cast<int>(MsgIcon::Error));
        return;
    }
    publish(editor_.table());
    fillList();
    message_->setText(QString::fromUtf8("初期データを読み込みました。"));
    // Back to the blank entry, so another click asks for a choice instead of adding the same rows
    // again.
    kiki_->setListIndex(1);
}

bool MasterFileForm::finish()
{
    // QDialog::closeEvent() calls reject() on a visible dialog, so one closing reaches finish()
    // twice. The flag keeps the second pass from doing the work again.
    if (finished_) return true;
    // Without a change no file and no backup is written, and the program's table is left alone.
    if (editor_.changed()) {
        auto now = ctx_.clock ? ctx_.clock() : std::chrono::system_clock::now();
        SaveOutcome out = editor_.save(now);
        if (!out.ok) {
            // Answering no keeps the window open with all edits in the editor, and the next
            // closing tries the save again.
            if (!ask(out.error + "\n変更は保存されていません。保存せずに閉じますか？")) return false;
            // The edits are dropped: the program works on with the rows it had before.
            if (opened_) publish(*opened_);
        } else {
            // After a good save the editor's table is the one read back from the file, so deleted
            // rows are now gone from the program's table as well.
            publish(editor_.table());
            if (editor_.file().afterSave) editor_.file().afterSave(ctx_.dataFolder);
        }
    }
    finished_ = true;
    return true;
}

void MasterFileForm::publish(const SettingsTable& rows)
{
    // Item tables have no program table, so their changes go to the file alone.
    if (!ctx_.tables.update || !editor_.file().programTable) return;
    SettingsTable SettingsTables::*member = editor_.file().programTable;
    // `rows` is captured by reference, so the function must run before this call returns. The
    // member pointer is copied.
    ctx_.tables.update([member, &rows](SettingsTables& t) { t.*member = rows; });
}

void MasterFileForm::closeEvent(QCloseEvent* event)
{
    if (!finish()) {
        // An ignored close event leaves the window open, which is what a refused finish() asks
        // for.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void MasterFileForm::reject()
{
    // Other ways of dismissing the dialog end here, so they too pass through the save and can be
    // held back by it.
    if (finish()) QDialog::reject();
}

} // namespace qz::masters
