#pragma once
// A small ODBC client for DYNA's own database (reached through a data source the site sets up).
// Statements are prepared and every value is bound; texts travel as UTF-8.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::send {

class OdbcStatement;

class OdbcConnection {
public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Connects with a full connection string. Returns false and fills `error` on failure.
    bool Open(const std::string& connectionString, std::string* error = nullptr);
    void Close();
    bool isOpen() const { return dbc_ != nullptr; }
    void* handle() const { return dbc_; }
    // Statements from Begin to End are kept together: End(true) keeps them all, End(false) none.
    // Each returns the driver's error text, empty on success.
    std::string Begin();
    std::string End(bool keep);

private:
    void* env_ = nullptr;
    void* dbc_ = nullptr;
};

// One prepared statement. Parameters are 1-based; an empty optional binds NULL.
class OdbcStatement {
public:
    OdbcStatement(OdbcConnection& c, const std::string& sql);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    void BindText(int i, std::string_view v);
    void BindDouble(int i, double v);
    void BindInt(int i, long v);
    // A whole number of 64 bits (keys such as chart numbers), never through floating point.
    void BindInt64(int i, std::int64_t v);
    bool Execute();
    bool Fetch();
    std::optional<std::string> Text(int col);   // 1-based; NULL -> nullopt
    // A number column as a double, as the driver converts it. NULL -> nullopt.
    std::optional<double> Double(int col);
    // Rows the last executed UPDATE, INSERT or DELETE touched; -1 when the driver cannot tell.
    long RowCount();

private:
    void Fail(const char* what);
    void* stmt_ = nullptr;
    bool ok_ = false;
    std::string error_;
    // Bound values must stay put until the statement runs.
    std::vector<std::unique_ptr<std::string>> texts_;
    std::vector<std::unique_ptr<double>> doubles_;
    std::vector<std::unique_ptr<long>> ints_;
    std::vector<std::unique_ptr<std::int64_t>> bigs_;
    std::vector<std::unique_ptr<long>> lengths_;
};

// A column that tells a row of a table from the others, and whether it holds a number.
struct OdbcColumn {
    std::string name;
    bool number = false;
};
// The columns by which the driver tells one row of `table` from every other (its best row
// identity: a key, a unique index, SQLite's rowid); every column of the table when it gives none.
// Empty when the driver can tell neither.
std::vector<OdbcColumn> OdbcRowIdentity(OdbcConnection& c, const std::string& table);
// Every column of `table`, in the driver's order.
std::vector<OdbcColumn> OdbcTableColumns(OdbcConnection& c, const std::string& table);

// Quotes a connection-string value when it holds characters that would end or open one.
std::string OdbcValue(std::string_view v);

} // namespace qz::send
