#pragma once
// The name master editor and the patient, order and instrument lists, each a modal window the
// main window's menus open. The patient and order lists share one paging frame (PagedBrowser):
// a search holds its whole result, the list shows 50 rows of it at a time.
#include "main/detail/DetailUi.h"
#include "main/masterviews/BrowseQueries.h"
#include "main/masterviews/MeisyoEditor.h"
#include "main/masterviews/Pager.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace qz { class QmButtonXPSilver; class Settings; }
namespace qz::controls { class TobrenXPButton; }
namespace qz::sql { class Database; }

namespace qz::masterviews {

struct ViewContext {
    qz::sql::Database* db = nullptr;        // the results database
    const qz::Settings* settings = nullptr; // window placement (DispPos, DispX, DispY); null: centred
    qz::detail::Prompter* prompter = nullptr;  // null: message boxes on the screen
    std::string msgTitle = "QZ_Varnet";
    std::filesystem::path pdfFolder;        // the instruments' manuals
    // Opens a manual; empty: the desktop's handler for the file.
    std::function<void(const std::filesystem::path&)> openFile;
    QWidget* parent = nullptr;
    // Ends the program at once, without its exit steps (a patient delete the database refused);
    // null: the event loop is left with code 1.
    std::function<void()> endProgram;
    // Writes a line to the program's log (the cause of a failure whose box names only the routine);
    // null: no log.
    std::function<void(const std::string&)> log;
};

class PagedBrowser : public QDialog {
    Q_OBJECT
public:
    ~PagedBrowser() override;
    QTreeWidget* list() const { return list_; }
    QString countText() const;
    const Pager& pager() const { return pager_; }
    // Runs the search with the boxes as they are and shows the first page.
    void search();
    // The "削除" button on the rows selected on the list.
    void deleteSelected();

protected:
    PagedBrowser(const ViewContext& ctx, const char* title, const char* listTitle, const char* listName,
                 std::vector<std::pair<const char*, int>> columns);
    // The search box's frame, for the fields of the window.
    QGroupBox* searchFrame() const { return searchFrame_; }
    QmButtonXPSilver* searchButton() const { return searchButton_; }
    virtual std::vector<HeldRow> runSearch() = 0;
    // Deletes one row; throws on failure.
    virtual void deleteRow(const HeldRow& row) = 0;
    virtual const char* deleteFailure() const = 0;
    // Whether a failed delete ends the program once its message is closed.
    virtual bool deleteFailureEnds() const { return false; }
    // Finishes the frame (called by the windows once their fields are placed).
    void opened();
    const ViewContext& ctx() const { return ctx_; }
    qz::detail::Prompter& prompt() const { return *prompter_; }

private:
    void showPage(PageRange range);  // not QWidget::show

    ViewContext ctx_;
    std::unique_ptr<qz::detail::Prompter> ownPrompter_;
    qz::detail::Prompter* prompter_ = nullptr;
    std::vector<std::pair<const char*, int>> columns_;
    std::vector<HeldRow> held_;
    Pager pager_;
    QGroupBox* searchFrame_ = nullptr;
    QmButtonXPSilver* searchButton_ = nullptr;
    QLabel* count_ = nullptr;
    QTreeWidget* list_ = nullptr;
};

// "患者一覧": patients by ID, name and kana name.
class FormKanjyaView : public PagedBrowser {
    Q_OBJECT
public:
    explicit FormKanjyaView(const ViewContext& ctx);

protected:
    std::vector<HeldRow> runSearch() override;
    void deleteRow(const HeldRow& row) override;
    const char* deleteFailure() const override { return "システムエラー KanjyaDelete "; }
    bool deleteFailureEnds() const override { return true; }

private:
    QLineEdit *id_ = nullptr, *name_ = nullptr, *kana_ = nullptr;
};

// "オーダ一覧": orders by patient ID, order ID, examination dates and kana name; opens on today.
class FormOrderView : public PagedBrowser {
    Q_OBJECT
public:
    explicit FormOrderView(const ViewContext& ctx);

protected:
    std::vector<HeldRow> runSearch() override;
    void deleteRow(const HeldRow& row) override;
    const char* deleteFailure() const override { return "オーダを削除できませんでした。"; }

private:
    QLineEdit *id_ = nullptr, *orderId_ = nullptr, *kana_ = nullptr;
    QDateEdit *from_ = nullptr, *to_ = nullptr;
};

// "対応機器一覧": the instrument master with line settings, and each instrument's manual.
class FormKikiData : public QDialog {
    Q_OBJECT
public:
    explicit FormKikiData(const ViewContext& ctx);
    ~FormKikiData() override;
    QTreeWidget* list() const { return list_; }
    void search();
    // Opens the manual of the first selected row.
    void openManual();

private:
    ViewContext ctx_;
    std::unique_ptr<qz::detail::Prompter> ownPrompter_;
    qz::detail::Prompter* prompter_ = nullptr;
    QLineEdit* name_ = nullptr;
    QTreeWidget* list_ = nullptr;
};

// "名称設定": examiners and glucose categories of T_MEISYO.
class FormMeisyo : public QDialog {
    Q_OBJECT
public:
    explicit FormMeisyo(const ViewContext& ctx);
    ~FormMeisyo() override;
    MeisyoEditor& editor() { return editor_; }
    QTreeWidget* list() const { return list_; }
    QString message() const;
    void showCategory(const std::string& category);
    // The list line's name into the fields (double-click).
    void loadLine(int listRow);
    void update();
    void deleteSelected();

private:
    void fillList();

    ViewContext ctx_;
    std::unique_ptr<qz::detail::Prompter> ownPrompter_;
    qz::detail::Prompter* prompter_ = nullptr;
    MeisyoEditor editor_;
    controls::TobrenXPButton *examiners_ = nullptr, *glucose_ = nullptr;
    QLineEdit *key_ = nullptr, *name_ = nullptr;
    QLabel* message_ = nullptr;
    QTreeWidget* list_ = nullptr;
};

// The windows shown modally. ShowMeisyo is true when a name was changed.
void ShowKanjyaView(const ViewContext& ctx);
void ShowOrderView(const ViewContext& ctx);
void ShowKikiData(const ViewContext& ctx);
bool ShowMeisyo(const ViewContext& ctx);

} // namespace qz::masterviews
