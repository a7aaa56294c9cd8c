// The test helpers that reach SQLite itself (testutil/testutil.h): they sit
// in the record's folder, the one whose code may include sqlite3.h, and are
// compiled into quorvel_testutil alone.

#include <sqlite3.h>

#include "testutil/testutil.h"

namespace quorvel {

void runSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db)) << path;
  char* error = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error))
      << sql << ": " << (error != nullptr ? error : "");
  sqlite3_free(error);
  EXPECT_EQ(SQLITE_OK, sqlite3_close(db));
}

std::vector<std::vector<std::string>> querySql(const std::string& path,
                                               const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  EXPECT_EQ(SQLITE_OK,
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr))
      << path;
  sqlite3_stmt* query = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr))
      << sql << ": " << sqlite3_errmsg(db);
  while (query != nullptr && sqlite3_step(query) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int column = 0; column < sqlite3_column_count(query); ++column) {
      const unsigned char* text = sqlite3_column_text(query, column);
      row.push_back(text == nullptr ? "NULL"
                                    : reinterpret_cast<const char*>(text));
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  return rows;
}

}  // namespace quorvel
