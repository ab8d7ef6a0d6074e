// Helpers for the query tests: a database (in memory or a file in a temporary folder) with
// tables made by CREATE TABLE, statements run through a query provider, and the rows of a
// result set as text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/query_provider.h"
#include "engine/storage/qvo_database.h"
#include "platform/db/params.h"

// The rows of an open engine dataset from its first, values joined with "," ("NULL" for a
// missing one); visible fields only.
inline std::vector<std::string> DatasetRows(TQvoDataSet& dataset) {
  std::vector<std::string> rows;
  const TInternalFields& fields = dataset.GetInternalFields();
  for (bool found = dataset.DataSetFirst(); found; found = dataset.DataSetNext()) {
    std::string row;
    bool first = true;
    for (int i = 0; i < fields.Count(); ++i) {
      if (fields.GetItem(i)->Hidden) continue;
      Variant value;
      if (dataset.IsBlobField(i)) {
        bool is_null = true;
        std::string bytes = dataset.DataSetGetBlobBytes(nullptr, i, is_null);
        if (!is_null) value = Variant(std::move(bytes));
      } else {
        dataset.DataSetGetFieldDataAsVariant(i, value);
      }
      row += (first ? "" : ",") + (VarIsNullOrEmpty(value) ? std::string("NULL") : VarToStr(value));
      first = false;
    }
    rows.push_back(row);
  }
  return rows;
}

// Runs statements through one provider over db.
class ProviderRunner {
 public:
  explicit ProviderRunner(TQvoDataBase& db) {
    provider.SetDatabase(&db);
    provider.SetParams(&params);
  }
  // Prepares sql and collects its parameters; false with the messages in Error().
  bool Prepare(const std::string& sql) {
    provider.SQL().SetText(sql);
    error_.clear();
    if (!provider.PrepareAndCollectParams()) {
      error_ = provider.GetErrorText();
      return false;
    }
    return true;
  }
  // Binds and runs the prepared statement (SELECT or not); false with the messages.
  bool Run() {
    bool ok = provider.Bind();
    if (ok) ok = provider.StatementKind() == skSelect ? provider.ExecuteSelect() : provider.Execute();
    if (!ok) error_ = provider.GetErrorText();
    return ok;
  }
  // Prepare and Run; an engine error becomes the message.
  bool Exec(const std::string& sql) {
    try {
      return Prepare(sql) && Run();
    } catch (const std::exception& error) {
      error_ = error.what();
      return false;
    }
  }
  // The rows of a SELECT; fails the test when the statement fails.
  std::vector<std::string> Rows(const std::string& sql) {
    EXPECT_TRUE(Exec(sql)) << sql << ": " << error_;
    if (!error_.empty()) return {};
    return DatasetRows(provider.ResultSet());
  }
  const std::string& Error() const { return error_; }

  TParams params;
  TQvoQueryProvider provider;

 private:
  std::string error_;
};

// The in-memory database, connected.
class MemoryDatabase {
 public:
  MemoryDatabase() {
    db.SetDataBaseName("MEMORY");
    db.Open();
  }
  // Runs statements that must succeed.
  void Exec(const std::vector<std::string>& statements) {
    ProviderRunner runner(db);
    for (const std::string& sql : statements) ASSERT_TRUE(runner.Exec(sql)) << sql << ": " << runner.Error();
  }
  TQvoDataBase db;
};
