#include "main/send/dyna/Odbc.h"

#include <sql.h>
#include <sqlext.h>

namespace qz::send {

namespace {
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE h)
{
    SQLCHAR state[6] = {0};
    SQLCHAR text[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len)))
        return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
    return "ODBC error";
}
} // namespace

std::string OdbcValue(std::string_view v)
{
    if (v.find_first_of(";{}=") == std::string_view::npos && (v.empty() || (v.front() != ' ' && v.back() != ' ')))
        return std::string(v);
    std::string out = "{";
    for (char c : v) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

namespace {

bool NumberType(SQLSMALLINT type)
{
    switch (type) {
    case SQL_NUMERIC: case SQL_DECIMAL: case SQL_INTEGER: case SQL_SMALLINT: case SQL_FLOAT: case SQL_REAL:
    case SQL_DOUBLE: case SQL_BIGINT: case SQL_TINYINT: case SQL_BIT:
        return true;
    default:
        return false;
    }
}

// The columns a catalogue call lists for the table: its row identity (`special`) or all its columns.
std::vector<OdbcColumn> CatalogueColumns(OdbcConnection& c, const std::string& table, bool special)
{
    std::vector<OdbcColumn> out;
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!c.isOpen() || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(c.handle()), &st)))
        return out;
    auto* name = reinterpret_cast<SQLCHAR*>(const_cast<char*>(table.c_str()));
    const SQLRETURN rc = special ? SQLSpecialColumns(st, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, name, SQL_NTS,
                                                     SQL_SCOPE_CURROW, SQL_NULLABLE)
                                 : SQLColumns(st, nullptr, 0, nullptr, 0, name, SQL_NTS, nullptr, 0);
    const SQLUSMALLINT nameCol = special ? 2 : 4, typeCol = special ? 3 : 5;
    while (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(SQLFetch(st))) {
        char buf[512] = {0};
        SQLLEN ind = 0;
        SQLSMALLINT type = 0;
        SQLLEN typeInd = 0;
        if (!SQL_SUCCEEDED(SQLGetData(st, nameCol, SQL_C_CHAR, buf, sizeof buf, &ind)) || ind == SQL_NULL_DATA) continue;
        SQLGetData(st, typeCol, SQL_C_SSHORT, &type, 0, &typeInd);
        out.push_back({buf, NumberType(type)});
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return out;
}

} // namespace

std::vector<OdbcColumn> OdbcRowIdentity(OdbcConnection& c, const std::string& table)
{
    auto identity = CatalogueColumns(c, table, true);
    return identity.empty() ? OdbcTableColumns(c, table) : identity;
}

std::vector<OdbcColumn> OdbcTableColumns(OdbcConnection& c, const std::string& table)
{
    return CatalogueColumns(c, table, false);
}

OdbcConnection::OdbcConnection() = default;
OdbcConnection::~OdbcConnection() { Close(); }

bool OdbcConnection::Open(const std::string& connectionString, std::string* error)
{
    Close();
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        if (error) *error = "ODBC environment";
        return false;
    }
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr,
                                    reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())), SQL_NTS,
                                    nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        if (error) *error = Diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return false;
    }
    env_ = env;
    dbc_ = dbc;
    return true;
}

std::string OdbcConnection::Begin()
{
    const SQLRETURN rc = SQLSetConnectAttr(static_cast<SQLHDBC>(dbc_), SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    return SQL_SUCCEEDED(rc) ? std::string() : Diagnostics(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
}

std::string OdbcConnection::End(bool keep)
{
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), keep ? SQL_COMMIT : SQL_ROLLBACK);
    std::string error = SQL_SUCCEEDED(rc) ? std::string() : Diagnostics(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
    SQLSetConnectAttr(static_cast<SQLHDBC>(dbc_), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    return error;
}

void OdbcConnection::Close()
{
    if (dbc_) {
        SQLDisconnect(static_cast<SQLHDBC>(dbc_));
        SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
        dbc_ = nullptr;
    }
    if (env_) {
        SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
        env_ = nullptr;
    }
}

OdbcStatement::OdbcStatement(OdbcConnection& c, const std::string& sql)
{
    if (!c.isOpen()) {
        error_ = "not connected";
        return;
    }
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(c.handle()), &st))) {
        error_ = "statement handle";
        return;
    }
    stmt_ = st;
    if (!SQL_SUCCEEDED(SQLPrepare(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS))) {
        Fail("prepare");
        return;
    }
    ok_ = true;
}

OdbcStatement::~OdbcStatement()
{
    if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(stmt_));
}

void OdbcStatement::Fail(const char* what)
{
    ok_ = false;
    error_ = std::string(what) + ": " + Diagnostics(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(stmt_));
}

void OdbcStatement::BindText(int i, std::string_view v)
{
    if (!ok_) return;
    texts_.push_back(std::make_unique<std::string>(v));
    lengths_.push_back(std::make_unique<long>(static_cast<long>(v.size())));
    std::string& s = *texts_.back();
    auto* len = reinterpret_cast<SQLLEN*>(lengths_.back().get());
    if (!SQL_SUCCEEDED(SQLBindParameter(static_cast<SQLHSTMT>(stmt_), static_cast<SQLUSMALLINT>(i), SQL_PARAM_INPUT,
                                        SQL_C_CHAR, SQL_VARCHAR, s.size() ? s.size() : 1, 0, s.data(),
                                        static_cast<SQLLEN>(s.size()), len)))
        Fail("bind");
}

void OdbcStatement::BindDouble(int i, double v)
{
    if (!ok_) return;
    doubles_.push_back(std::make_unique<double>(v));
    if (!SQL_SUCCEEDED(SQLBindParameter(static_cast<SQLHSTMT>(stmt_), static_cast<SQLUSMALLINT>(i), SQL_PARAM_INPUT,
                                        SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, doubles_.back().get(), 0, nullptr)))
        Fail("bind");
}

void OdbcStatement::BindInt(int i, long v)
{
    if (!ok_) return;
    ints_.push_back(std::make_unique<long>(v));
    if (!SQL_SUCCEEDED(SQLBindParameter(static_cast<SQLHSTMT>(stmt_), static_cast<SQLUSMALLINT>(i), SQL_PARAM_INPUT,
                                        SQL_C_SLONG, SQL_INTEGER, 0, 0, ints_.back().get(), 0, nullptr)))
        Fail("bind");
}

void OdbcStatement::BindInt64(int i, std::int64_t v)
{
    if (!ok_) return;
    bigs_.push_back(std::make_unique<std::int64_t>(v));
    if (!SQL_SUCCEEDED(SQLBindParameter(static_cast<SQLHSTMT>(stmt_), static_cast<SQLUSMALLINT>(i), SQL_PARAM_INPUT,
                                        SQL_C_SBIGINT, SQL_BIGINT, 0, 0, bigs_.back().get(), 0, nullptr)))
        Fail("bind");
}

bool OdbcStatement::Execute()
{
    if (!ok_) return false;
    SQLRETURN rc = SQLExecute(static_cast<SQLHSTMT>(stmt_));
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        Fail("execute");
        return false;
    }
    return true;
}

bool OdbcStatement::Fetch()
{
    if (!ok_) return false;
    SQLRETURN rc = SQLFetch(static_cast<SQLHSTMT>(stmt_));
    if (rc == SQL_NO_DATA) return false;
    if (!SQL_SUCCEEDED(rc)) {
        Fail("fetch");
        return false;
    }
    return true;
}

std::optional<std::string> OdbcStatement::Text(int col)
{
    std::string out;
    char buf[512];
    while (true) {
        SQLLEN ind = 0;
        SQLRETURN rc = SQLGetData(static_cast<SQLHSTMT>(stmt_), static_cast<SQLUSMALLINT>(col), SQL_C_CHAR, buf,
                                  sizeof buf, &ind);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) {
            Fail("read");
            return std::nullopt;
        }
        if (ind == SQL_NULL_DATA) return std::nullopt;
        size_t got = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)) ? sizeof buf - 1
                                                                                    : static_cast<size_t>(ind);
        out.append(buf, got);
        if (rc == SQL_SUCCESS) break;
    }
    return out;
}

std::optional<double> OdbcStatement::Double(int col)
{
    double d = 0;
    SQLLEN ind = 0;
    SQLRETURN rc = SQLGetData(static_cast<SQLHSTMT>(stmt_), static_cast<SQLUSMALLINT>(col), SQL_C_DOUBLE, &d,
                              sizeof d, &ind);
    if (!SQL_SUCCEEDED(rc)) {
        Fail("read");
        return std::nullopt;
    }
    if (ind == SQL_NULL_DATA) return std::nullopt;
    return d;
}

long OdbcStatement::RowCount()
{
    SQLLEN n = -1;
    if (!SQL_SUCCEEDED(SQLRowCount(static_cast<SQLHSTMT>(stmt_), &n))) return -1;
    return static_cast<long>(n);
}

} // namespace qz::send
