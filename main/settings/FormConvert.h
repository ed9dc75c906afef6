#pragma once
// The data-conversion window: one start button runs the conversion of DataConvert.h after a
// warning question, shows its progress beside the button and reports the outcome.
#include "main/settings/DataConvert.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace qz { class Settings; }
namespace qz::detail { class Prompter; }

namespace qz::settings {

class FormConvert : public QDialog {
    Q_OBJECT
public:
    using SendFn = std::function<int(const std::string& keyNo)>;
    // `send` is the main window's send of one record; `prompter` null: message boxes on the screen.
    FormConvert(const qz::Settings& settings, qz::sql::Database& db, SendFn send,
                qz::detail::Prompter* prompter = nullptr, QWidget* parent = nullptr);
    ~FormConvert() override;

    // The start button: question, conversion, outcome. The window closes after a run.
    void start();

    QPushButton* startButton() const { return start_; }
    QLabel* progressLabel() const { return progress_; }

private:
    qz::sql::Database& db_;
    SendFn send_;
    std::unique_ptr<qz::detail::Prompter> ownPrompter_;
    qz::detail::Prompter* prompt_ = nullptr;
    std::string title_;  // message boxes: the program's title
    QPushButton* start_ = nullptr;
    QLabel* progress_ = nullptr;
};

} // namespace qz::settings
