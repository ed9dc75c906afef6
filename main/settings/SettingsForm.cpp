// The record windows' model header names a member "slots": it comes before any Qt header.
#include "main/detail/RecordLayout.h"
#include "main/detail/FormDataEdit.h"
#include "main/settings/SettingsForm.h"
#include "main/settings/SlotRules.h"

#include "main/foundation/FormFont.h"
#include "main/foundation/PrintHelpers.h"
#include "main/controls/tab/ucXTab.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/Settings.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::settings {

namespace {
// Goes through UTF-8: fromStdString decodes it and toStdString encodes it again, so Japanese
// captions and folder names keep their characters both ways.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Why the settings file at `path` gives no values to show; "" when it can be read.
std::string SettingsFileProblem(const std::filesystem::path& path)
{
    // With an error code passed in, the file tests return false instead of throwing, so a path
    // that cannot be examined ends in one of the messages below.
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return "ファイルがありません";
    std::string bytes;
    // The test for a regular file comes first, so a folder with the settings file's name is
    // reported and never read.
    if (!std::filesystem::is_regular_file(path, ec) || !qz::ReadFileBytes(path, bytes)) return "ファイルを読み込めません";
    if (qz::ini::Unreadable(bytes)) return "設定の文字として読めないバイトがあります";
    return {};
}
} // namespace

std::string PickFolder(QWidget* parent, const std::string& title, const std::string& start)
{
    QString from = start.empty() ? QDir::homePath() : Q(start);
    const std::string caption = title.empty() ? "フォルダの選択..." : title;
    return QFileDialog::getExistingDirectory(parent, Q(caption), from).toStdString();
}

SettingsForm::SettingsForm(qz::Settings& settings, const char* caption, int widthTwips, int heightTwips,
                           FormEnv env, QWidget* parent)
    : QDialog(parent), settings_(settings), env_(std::move(env)), msgTitle_(ProgramTitle(settings))
{
    if (!env_.prompter) {
        // ownPrompter_ owns the screen prompter while env_.prompter only points at it. A prompter
        // passed in by the caller is not owned and must outlive the form.
        ownPrompter_ = std::make_unique<qz::detail::DialogPrompter>(this);
        env_.prompter = ownPrompter_.get();
    }
    // From here on pickFolder is never empty, which lets the folder buttons call it without a
    // test.
    if (!env_.pickFolder) env_.pickFolder = PickFolder;
    setWindowTitle(QString::fromUtf8(caption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    qz::UseFormFont(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(QStringLiteral("終了(&X)"), this, &QDialog::reject);
    qz::detail::twips::KeepOpenOnEscape(this);   // the menu and the close box close it, not Esc
    layout->setMenuBar(menuBar);
    body_ = new QWidget(this);
    layout->addWidget(body_);
    // One pixel is 15 twips, so an outer size of 8385 by 6150 becomes 559 by 410 pixels; a
    // remainder is dropped.
    setFixedSize(widthTwips / 15, heightTwips / 15);
    place();
}

SettingsForm::~SettingsForm() = default;

// Loads into a second Settings object over the same ini, so the held settings stay untouched. Each
// call sets fileProblem_ anew, and exec() and save() go by the latest result. After a problem the
// object comes back without LoadAll having run.
qz::Settings SettingsForm::fileSettings()
{
    qz::Settings file(settings_.ini());
    fileProblem_ = SettingsFileProblem(settings_.ini().path());
    if (fileProblem_.empty()) file.LoadAll();
    return file;
}

int SettingsForm::exec()
{
    if (fileProblem_.empty()) return QDialog::exec();
    ShowFileProblem();
    // The caller gets the same result as from a window closed without saving, and no dialog loop
    // is started.
    return QDialog::Rejected;
}

void SettingsForm::ShowFileProblem() const
{
    env_.prompter->Message("設定ファイルを読み込めないため、設定の表示と更新はできません。\n" +
                               settings_.ini().path().string() + "\n(" + fileProblem_ + ")",
                           msgTitle_, qz::detail::MsgIcon::Error);
}

void SettingsForm::place()
{
    qz::detail::PlaceWindow(this, qz::detail::ReadWindowPlace(settings_));
}

QmButtonXPSilver* SettingsForm::silverButton(QWidget* parent, const char* caption, QRect r, std::uint32_t backColor)
{
    auto* button = qz::detail::twips::Place<QmButtonXPSilver>(parent, r);
    button->setFont(qz::MinchoFont(9));
    button->SetBackColor(backColor);
    button->setCaption(QString::fromUtf8(caption));
    return button;
}

controls::WpXPLab* SettingsForm::labelFrame(QWidget* parent, const std::string& caption, QRect r)
{
    auto* frame = qz::detail::twips::Place<controls::WpXPLab>(parent, r);
    QFont font = qz::FormFont(9.75);
    font.setBold(true);
    frame->SetCaptionFont(font);
    frame->SetBackColor(0x00FBFDFB);
    // OLE colours hold blue in the high byte and red in the low one, so 0x00FF0000 is pure blue.
    frame->SetTextColor(0x00FF0000);
    frame->SetCaption(Q(caption));
    return frame;
}

QmButtonXPSilver* SettingsForm::addFolderButton(QWidget* parent, QRect r, QLineEdit* box, std::string title)
{
    QmButtonXPSilver* button = silverButton(parent, "参照", r, kFolderButtonColor);
    // The click handler keeps a plain pointer to `box`, so the box must live as long as the button
    // can be clicked. Having the form as context ends the connection with the form.
    connect(button, &QPushButton::clicked, this, [this, box, title = std::move(title)] {
        std::string chosen = env_.pickFolder(this, title, box->text().toStdString());
        // An empty answer means the picker was cancelled, and the typed folder then stays.
        if (!chosen.empty()) box->setText(Q(chosen));
    });
    return button;
}

// Climbs from the control through its ancestors and asks the nearest tab control above each one
// whether that widget is one of its pages. For a box in a panel on a page, the box and the panel
// give no index and the page does. The climb then goes on, so a tab control nested in another's
// page has both brought forward.
void ShowPageOf(QWidget* control)
{
    for (QWidget* page = control; page; page = page->parentWidget())
        for (QWidget* holder = page->parentWidget(); holder; holder = holder->parentWidget())
            if (auto* tabs = qobject_cast<ucXTab*>(holder)) {
                const int index = tabs->pageIndex(page);
                if (index >= 0 && index != tabs->ActiveTab()) tabs->setActiveTab(index);
                // Only the nearest tab control is asked; one further out gets its turn when the
                // climb reaches its own page.
                break;
            }
}

QWidget* SettingsForm::field(const std::string& name) const
{
    if (name.empty()) return nullptr;
    return findChild<QWidget*>(Q(name));
}

bool SettingsForm::save(const std::vector<FormCheck>& checks,
                        const std::function<std::vector<NtIni::Entry>()>& entries, const std::function<void()>& written)
{
    using qz::detail::MsgIcon;
    qz::detail::Prompter& p = *env_.prompter;
    // Tested here as well as in exec(), so a form shown in some other way still cannot write boxes
    // that were filled from no file.
    if (!fileProblem_.empty()) {
        ShowFileProblem();
        return false;
    }
    // The warnings run before the question, and a false from them skips it. Either refusal comes
    // back as Cancelled, which closes nothing and shows no further message.
    SaveOutcome out = SaveSequence(
        settings_, checks, [&] { return (!warnings_ || warnings_()) && p.Confirm(question_, msgTitle_); }, entries);
    switch (out.result) {
    case SaveResult::CheckFailed:
        p.Message(out.message, msgTitle_, MsgIcon::Error);
        showBox(out.field);
        return false;
    case SaveResult::Cancelled:
        return false;
    case SaveResult::WriteFailed:
        p.Message(out.message, msgTitle_, MsgIcon::Error);
        return false;
    case SaveResult::Saved:
        break;
    }
    // The file and the held settings already have the new values here, so `written` can replace
    // some of the held ones.
    if (written) written();
    p.Message("更新完了しました。", msgTitle_, MsgIcon::Information);
    // Closes the window with Accepted, so exec() tells a save apart from a plain close.
    accept();
    return true;
}

void SettingsForm::showBox(const std::string& name)
{
    QWidget* w = field(name);
    if (!w) return;
    // The page has to come forward before the focus is set, or the operator would not see which
    // box is meant.
    ShowPageOf(w);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
    w->setFocus();
}

void SettingsForm::fillChoices(SComboBox* list, const ChoiceList& choices, std::string_view stored)
{
    // Clear leaves no entry chosen, and a stored value no entry shows keeps it so.
    list->Clear();
    for (const ChoiceList::Choice& c : choices.choices()) list->AddItem(Q(c.text));
    // IndexOf counts from 0 and the list from 1: the third entry is 2 and becomes 3, while an
    // unknown value gives -1 and becomes 0, the number of no entry.
    list->setListIndex(choices.IndexOf(stored) + 1);
}

// `choices` must be the list that filled the box, in the same order, since the position is the
// only link between the two. List index 3 reads entry 2; with nothing chosen, -1 is passed on and
// `stored` comes back, so a value the list does not know survives a save.
std::string SettingsForm::choiceValue(const SComboBox* list, const ChoiceList& choices, std::string_view stored)
{
    // ListIndex counts from 1 and is -1 with no entry chosen.
    const int index = list->ListIndex();
    return choices.ValueAt(index >= 1 ? index - 1 : -1, stored);
}

} // namespace qz::settings
