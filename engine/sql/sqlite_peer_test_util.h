// Helpers for the differential tests against SQLite: the same statements run on SQLite and on
// our database (in memory or a file in a temporary folder), their rows as comparable texts.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/sql/query_test_util.h"
#include "engine/storage/storage_test_util.h"
#include "platform/core/format.h"

// "NULL", or the value as a number when it reads as one, else the text.
inline std::string Normalized(const std::string& text, bool is_null) {
  if (is_null) return "NULL";
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  if (!text.empty() && end != nullptr && *end == '\0') return Format("%.6g", number);
  return text;
}

// An SQLite database in memory; Rows gives the rows of a SELECT with normalized values.
class SqliteRows {
 public:
  SqliteRows() { sqlite3_open(":memory:", &db_); }
  ~SqliteRows() { sqlite3_close(db_); }
  SqliteRows(const SqliteRows&) = delete;
  SqliteRows& operator=(const SqliteRows&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
  }
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const bool is_null = sqlite3_column_type(statement, i) == SQLITE_NULL;
        const unsigned char* text = sqlite3_column_text(statement, i);
        row += (i ? "," : "") +
               Normalized(text ? reinterpret_cast<const char*>(text) : "", is_null);
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Our rows (values joined with ",") with every value normalized as SQLite's are.
inline std::vector<std::string> NormalizedRows(const std::vector<std::string>& rows) {
  std::vector<std::string> out;
  for (const std::string& row : rows) {
    std::string normalized;
    size_t start = 0;
    for (;;) {
      const size_t comma = row.find(',', start);
      const std::string cell = row.substr(start, comma == std::string::npos ? std::string::npos
                                                                            : comma - start);
      normalized += (start ? "," : "") + Normalized(cell == "NULL" ? "" : cell, cell == "NULL");
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    out.push_back(normalized);
  }
  return out;
}

inline std::vector<std::string> Sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The in-memory database, or a database file in a temporary folder.
class OurDatabase {
 public:
  explicit OurDatabase(bool on_disk) {
    if (on_disk) {
      db.SetDirectory(folder_.Path());
      db.SetDataBaseName("Diff.qvo");
      db.CreateDatabase();
    } else {
      db.SetDataBaseName("MEMORY");
    }
    db.Open();
  }
  void Exec(const std::string& sql) {
    ProviderRunner runner(db);
    ASSERT_TRUE(runner.Exec(sql)) << sql << ": " << runner.Error();
  }
  TQvoDataBase db;

 private:
  TTempFolder folder_;
};
