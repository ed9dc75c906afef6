#pragma once
// The detail window of one result record ("検査情報（詳細表示）"): a modal dialog over the main
// window. Its logic lives in DetailWindowModel; this class places the controls as the record
// window has always looked (twips / 15 = pixels) and passes clicks and typed values to the model.
#include "main/detail/DetailWindowModel.h"
#include "main/detail/RecordLayout.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace qz {
class SComboBox;
}

namespace qz::detail {

// Message boxes of the detail windows on the screen.
class DialogPrompter : public Prompter {
public:
    explicit DialogPrompter(QWidget* parent) : parent_(parent) {}
    void Message(const std::string& text, const std::string& title, MsgIcon icon) override;
    bool Confirm(const std::string& text, const std::string& title) override;
private:
    QWidget* parent_;
};

class FormDataEdit : public QDialog {
    Q_OBJECT
public:
    // `prompter` null: message boxes on the screen.
    FormDataEdit(qz::sql::Database& db, DetailSettings settings, const std::string& keyNo,
                 Prompter* prompter = nullptr, ItemSendFn send = {}, PageOpenFn page = {},
                 QWidget* parent = nullptr);
    ~FormDataEdit() override;

    DetailWindowModel& model() { return *model_; }
    // The key of the last record shown (the main window's selected record afterwards).
    std::string selectedKeyNo() const { return model_->selectedKeyNo(); }
    bool dataEdited() const { return model_->dataEdited(); }

    // The operator's actions (the buttons and menus call these; tests may too).
    void update();
    void remove();
    void send();
    void lookup();
    void back();
    void next();
    void openLinkedPage();
    // Ticks the item row `row` (0-based, display order).
    void tickItem(int row, bool ticked);

private:
    void Refresh();
    void ShowItems();
    HeaderInput Input() const;
    void ShowGlucoseMenu(const QPoint& pos);

    std::unique_ptr<DialogPrompter> ownPrompter_;
    std::unique_ptr<DetailWindowModel> model_;

    twips::PatientFields patient_;
    QLabel* barcode_ = nullptr;
    QLineEdit* ymd_ = nullptr;
    SComboBox* count_ = nullptr;
    QLabel* orderLabel_ = nullptr;
    QLineEdit* order_ = nullptr;
    SComboBox* examiner_ = nullptr;
    QPushButton* qzb_ = nullptr;
    QLabel* kensakiki_ = nullptr;
    QLabel* kensaymd_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* sendMsg_ = nullptr;
    QLabel* msg_ = nullptr;
    QLabel* entryName_ = nullptr;
    QLineEdit* entry_ = nullptr;
    QLabel* entryName2_ = nullptr;
    QLineEdit* entry2_ = nullptr;
    QLabel* gazou_ = nullptr;
    QLabel* other_ = nullptr;
    QTreeWidget* items_ = nullptr;
};

} // namespace qz::detail
