// What a view shows of the database may be out of date once another program has written one
// of the tables it reads. TTableWatch notes the version of each of the view's tables (the
// engine raises it with every write that reaches the file, from whichever program) when the
// view reads them, and tells later whether any of them has moved since: a view asks before it
// is drawn or brought to the front again, and reloads only then.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class TQvoTable;

// The version of table as the file holds it now. The look goes through a second component on
// the same table that stays open, so that it costs a read lock and the table's header.
uint32_t TableVersion(TQvoTable& table);

class TTableWatch {
 public:
  // tables names the view's tables; it is asked each time (the data module may come later).
  explicit TTableWatch(std::function<std::vector<TQvoTable*>()> tables) : tables_(std::move(tables)) {}

  // Notes the versions of the tables now: call it as the view reads them.
  void Seen();
  // Whether one of the tables was written since it was last seen; a table never seen counts
  // as unchanged (the view shows nothing of it yet).
  bool Changed() const;
 private:
  std::function<std::vector<TQvoTable*>()> tables_;
  std::map<const TQvoTable*, uint32_t> seen_;  // the version each table had when seen
};
