// The record windows' model header names a member "slots": it comes before any Qt header.
#include "main/detail/RecordLayout.h"
#include "main/settings/OutputForm.h"
#include "main/foundation/FormFont.h"
#include "main/foundation/TypingLimit.h"
#include "base/ui/WaitPointer.h"

#include "base/foundation/Settings.h"

#include "main/controls/container/XPContainer.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>

#include <algorithm>

namespace qz::settings {

using qz::detail::twips::Caption;
using qz::detail::twips::Place;
using qz::detail::twips::Rect;

OutputForm::OutputForm(const OutputFormRow& row, qz::Settings& settings, FormEnv env, const FormOpeners& openers,
                       QWidget* parent)
    : SettingsForm(settings, row.caption.c_str(), row.width, row.height, std::move(env), parent), model_(row)
{
    qz::WaitPointer wait;
    if (!row.msgTitle.empty()) setMessageTitle(row.msgTitle);
    QWidget* container = qz::detail::twips::Panel(body(), "設定", Rect(120, 120, 8175, row.containerHeight));
    std::vector<QWidget*> groups;
    for (const OutputGroup& g : row.groups) groups.push_back(labelFrame(container, g.caption, Rect(g.left, g.top, g.width, g.height)));
    for (const OutputField& f : row.fields) {
        QWidget* group = groups.at(static_cast<std::size_t>(f.group));
        if (f.kind == FieldKind::Switch) {
            auto* check = Place<QCheckBox>(group, Rect(600, f.top, f.width, 375));
            check->setText(QString::fromStdString(f.label));
            check->setObjectName(QString::fromStdString(f.name));
            continue;
        }
        Caption(group, f.label.c_str(), Rect(600, f.top + 100, 1695, 375));
        auto* edit = Place<QLineEdit>(group, Rect(2280, f.top, f.width, 375));
        edit->setObjectName(QString::fromStdString(f.name));
        // Folders in the Gothic face at 9.75 pt, every other box at 11.25 pt.
        edit->setFont(qz::PGothicFont(f.kind == FieldKind::Folder ? 9.75 : 11.25));
        if (f.maxLength > 0) edit->setMaxLength(f.maxLength);
        edit->setEnabled(f.enabled);
        if (!f.hint.empty()) {
            QRect r = f.width >= 4095 ? Rect(2280, f.top + 405, 4335, 375) : Rect(3480, f.top + 75, f.hintWidth, 330);
            Caption(group, f.hint.c_str(), r);
        }
        if (f.kind == FieldKind::Folder) addFolderButton(group, Rect(6480, f.top - 20, 615, 380), edit, f.folderTitle);
    }
    for (const OutputFormRow::Line& l : row.lines) {
        auto* line = Place<QFrame>(groups.at(static_cast<std::size_t>(l.group)), Rect(l.left, l.top, l.right - l.left, 15));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        QPalette grey = line->palette();
        grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
        line->setPalette(grey);
    }
    for (const OutputFormRow::Button& b : row.buttons) {
        auto it = openers.find(b.opener);
        if (it == openers.end() || !it->second) continue;
        QPushButton* button = silverButton(groups.at(static_cast<std::size_t>(b.group)), b.caption.c_str(),
                                           Rect(b.left, b.top, b.width, 375), b.backColor);
        connect(button, &QPushButton::clicked, this, [this, open = it->second] { open(this); });
    }
    update_ = silverButton(container, "更　新", Rect(row.updateLeft, row.updateTop, 1215, 375), kUpdateButtonColor);
    update_->setObjectName(QStringLiteral("BtnUpdate"));
    connect(update_, &QPushButton::clicked, this, [this] { update(); });

    model_.Load(fileSettings());
    for (const OutputField& f : row.fields) showField(f);
}

QLineEdit* OutputForm::box(const std::string& name) const { return findChild<QLineEdit*>(QString::fromStdString(name)); }

QCheckBox* OutputForm::tick(const std::string& name) const { return findChild<QCheckBox*>(QString::fromStdString(name)); }

void OutputForm::showField(const OutputField& f)
{
    const std::string& v = model_.value(f.name);
    if (QCheckBox* c = tick(f.name)) c->setChecked(v == "1");
    else if (QLineEdit* e = box(f.name)) {
        // A longer value can only come from the file: it is shown in full (and refused by the save).
        qz::ShowWhole(*e, QString::fromStdString(v));
    }
}

bool OutputForm::update()
{
    const OutputFormRow& row = model_.row();
    for (const OutputField& f : row.fields) {
        if (QCheckBox* c = tick(f.name)) model_.set(f.name, c->isChecked() ? "1" : "0");
        else if (QLineEdit* e = box(f.name)) model_.set(f.name, e->text().toStdString());
    }
    // A check may fill a box (and a later one fail): the boxes show what each check left before a
    // failure selects its box.
    std::vector<FormCheck> checks;
    for (FormCheck& check : model_.Checks())
        checks.push_back([this, &row, check = std::move(check)] {
            std::optional<CheckFailure> failure = check();
            for (const OutputField& f : row.fields) showField(f);
            return failure;
        });
    bool saved = save(checks, [this] { return model_.Entries(); }, [this] { model_.HoldAsTyped(settings()); });
    return saved;
}

} // namespace qz::settings
