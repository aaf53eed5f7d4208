// Test support for the registry store: reading the store file directly, as the sqlite3
// command would, and triggers that make chosen writes of values fail.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace th::test {

// Runs a query on the store file read-only; answers the first column of the first row, or
// "" when the file cannot be opened or the query has no row.
inline std::string SqlFirst(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            out = t ? reinterpret_cast<const char*>(t) : "";
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// Statements that make every write (insert or update) of a value row matching `when` (an
// SQL condition on NEW, such as "NEW.lname = 'x'") fail with the given action: ABORT fails
// the one statement, ROLLBACK ends the whole transaction as a full disk does.
inline std::string RefuseWritesSql(const std::string& when, const std::string& action = "ABORT") {
    std::string sql;
    for (const char* op : {"INSERT", "UPDATE"})
        sql += std::string("CREATE TRIGGER refuse_") + op + " BEFORE " + op + " ON vals WHEN " + when +
               " BEGIN SELECT RAISE(" + action + ", 'refused'); END;";
    return sql;
}

}  // namespace th::test
