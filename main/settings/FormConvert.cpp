// The record windows' model header names a member "slots": it comes before any Qt header.
#include "main/detail/RecordLayout.h"
#include "main/detail/FormDataEdit.h"
#include "main/settings/FormConvert.h"

#include "main/foundation/FormFont.h"
#include "main/settings/SlotRules.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace qz::settings {

FormConvert::FormConvert(const qz::Settings& settings, qz::sql::Database& db, SendFn send,
                         qz::detail::Prompter* prompter, QWidget* parent)
    : QDialog(parent), db_(db), send_(std::move(send)), prompt_(prompter), title_(ProgramTitle(settings))
{
    namespace tw = qz::detail::twips;
    if (!prompt_) {
        // A prompter passed in stays the caller's and must outlive the window; the window owns
        // only the one it makes here.
        ownPrompter_ = std::make_unique<qz::detail::DialogPrompter>(this);
        prompt_ = ownPrompter_.get();
    }
    setWindowTitle(QStringLiteral("データコンバート処理"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    qz::UseFormFont(*this);
    // The sizes are in twips, 15 to a pixel, which gives 400 by 100 pixels.
    setFixedSize(6000 / 15, 1500 / 15);

    start_ = tw::BlueButton(this, "処理開始", tw::Rect(240, 240, 1500, 495));
    progress_ = tw::Place<QLabel>(this, tw::Rect(1920, 300, 3840, 375));
    auto* line = tw::Place<QFrame>(this, tw::Rect(120, 960, 5760, 30));
    line->setFrameShape(QFrame::HLine);
    connect(start_, &QPushButton::clicked, this, &FormConvert::start);
    qz::detail::PlaceWindow(this, qz::detail::ReadWindowPlace(settings));
}

// Defined here because the header only forward-declares Prompter, and the unique_ptr needs the
// complete type to delete it.
FormConvert::~FormConvert() = default;

void FormConvert::start()
{
    using qz::detail::MsgIcon;
    if (!prompt_->Confirm("データコンバート処理を実行します。特殊処理ですので通常は実行しないで下さい。", title_))
        return;
    // The button is not enabled again, since the window closes after the run.
    start_->setEnabled(false);
    // The conversion runs on the window's own thread, so the label repaints only because events
    // are processed after each record. User input is held back meanwhile, and the window cannot be
    // closed in the middle of a run.
    const ConvertOutcome out = RunDataConvert(db_, send_, [this](int total, int done) {
        progress_->setText(QString::fromStdString(ConvertProgressText(total, done)));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (!out.error.empty())
        prompt_->Message("データコンバート処理を中断しました。\n" + out.error, title_, MsgIcon::Error);
    // Tested apart from the error above: a run that stopped early may also have failed sends to
    // list.
    if (!out.sendFailures.empty()) {
        std::string text = "送信できなかったデータがあります。";
        for (const auto& [key, message] : out.sendFailures) text += "\n" + key + " " + message;
        prompt_->Message(text, title_, MsgIcon::Error);
    }
    // Shown after a stopped run too, with the items changed up to that point.
    prompt_->Message(std::to_string(out.items) + "件更新しました。", title_, MsgIcon::Information);
    accept();
}

} // namespace qz::settings
