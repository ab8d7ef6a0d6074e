// TTestDataSet: a small in-memory dataset for the tests of this layer. Rows live in a vector;
// the cursor is a row position (-1 before the first, Count() after the last). Record buffer
// layout: per physical field a null byte and the native data, then the calculated fields
// (a presence byte and the data each), then the bookmark (row id, int32) and the flag byte.
// Blob contents of buffers live beside them, keyed by buffer and field number.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/format.h"
#include "platform/db/dataset.h"

// Serves the dataset base class with rows held in memory. GetRecord moves the cursor and loads a
// row into a buffer, field reads and writes go to the buffer that RecordForState picks for the
// current state, and InternalPost turns the active buffer back into a row. The bookmark in a
// buffer carries the row's id, and rows are looked up by that id because inserts and deletes shift
// positions. InternalOpen computes the offsets and record size that buffer access depends on, so
// it has to run first. Blob text travels beside the buffers, and TTestBlobStream reads and writes
// it there.
class TTestDataSet : public TDataSet {
 public:
  struct Row {
    int32_t id = 0;
    std::vector<uint8_t> data;            // the physical part of a record buffer
    std::map<int, std::string> blobs;     // field number -> content
  };

  TTestDataSet() { SetName("tblTest"); }
  ~TTestDataSet() override { Close(); }

  // Definitions the dataset opens with (FieldDefs is refilled from them on open).
  std::vector<TFieldDef> defs;
  // LoadRow copies record_size_ bytes out of data, so a row placed here directly needs at least
  // that many. Its id must be unique, because RowOf stops at the first match.
  std::vector<Row> rows;
  // Starts at 1, so the id 0 in a zeroed buffer matches no posted row. Rows added directly with an
  // id at or above this value would collide with later posts.
  int32_t next_id = 1;
  int fail_next_posts = 0;  // InternalPost raises this many times before it works
  int set_to_record_calls = 0;

  TDataSource* master_source = nullptr;
  TDataSource* GetDataSource() override { return master_source; }

  int Cursor() const { return cursor_; }

  // Every event hook appends its name to log.
  std::vector<std::string> log;
  // Replaces the handlers set before, so a test that needs its own handler assigns it after this
  // call. The handlers capture this and write to its log.
  void LogEvents() {
    auto add = [this](const char* name) { return [this, name](TDataSet&) { log.push_back(name); }; };
    BeforeOpen = add("BeforeOpen");
    AfterOpen = add("AfterOpen");
    BeforeClose = add("BeforeClose");
    AfterClose = add("AfterClose");
    BeforeInsert = add("BeforeInsert");
    AfterInsert = add("AfterInsert");
    BeforeEdit = add("BeforeEdit");
    AfterEdit = add("AfterEdit");
    BeforePost = add("BeforePost");
    AfterPost = add("AfterPost");
    BeforeCancel = add("BeforeCancel");
    AfterCancel = add("AfterCancel");
    BeforeDelete = add("BeforeDelete");
    AfterDelete = add("AfterDelete");
    BeforeScroll = add("BeforeScroll");
    AfterScroll = add("AfterScroll");
    OnNewRecord = add("OnNewRecord");
  }

  // The size is checked first so that IdOf does not read past a shorter bookmark. A bookmark stops
  // being valid once its row is deleted.
  bool BookmarkValid(const TBookmark& bookmark) override {
    return bookmark.size() == 4 && RowOf(IdOf(bookmark.data())) >= 0;
  }
  // Orders by id, not by position: a row with id 3 inserted in front of id 1 still compares
  // greater. An empty bookmark counts as id 0.
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override {
    const int32_t x = a.empty() ? 0 : IdOf(a.data());
    const int32_t y = b.empty() ? 0 : IdOf(b.data());
    return x < y ? -1 : (x > y ? 1 : 0);
  }

  // Returns false for a null field and leaves buffer untouched. With a null buffer the call only
  // tells whether the field has a value.
  bool GetFieldData(const TField* field, void* buffer) override {
    const uint8_t* record = RecordForState();
    if (!record) return false;
    const uint8_t* at = record + OffsetOf(*field);
    if (at[0] == 0) return false;
    if (buffer && field->DataSize() > 0) std::memcpy(buffer, at + 1, field->DataSize());
    return true;
  }

  void SetFieldData(TField* field, const void* buffer) override {
    const TDataSetState state = State();
    if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert &&
        state != TDataSetState::dsCalcFields && state != TDataSetState::dsFilter &&
        state != TDataSetState::dsSetKey)
      DatabaseError("Dataset not in edit or insert mode", Name());
    uint8_t* record = RecordForState();
    // Validation comes before the write, so a value it rejects by throwing leaves the record as it
    // was.
    if (field->FieldKind() == TFieldKind::fkData && state != TDataSetState::dsCalcFields)
      field->Validate(buffer);
    uint8_t* at = record + OffsetOf(*field);
    at[0] = buffer ? 1 : 0;
    if (field->DataSize() > 0) {
      // Cleared even when the new value is null, since InternalPost copies these bytes into the
      // row and old data would go with them.
      std::memset(at + 1, 0, field->DataSize());
      if (buffer) std::memcpy(at + 1, buffer, field->DataSize());
    }
    if (state != TDataSetState::dsCalcFields)
      DataEvent(TDataEvent::deFieldChange, reinterpret_cast<intptr_t>(field));
  }

  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;

  // The current record may not pass the new filter setting, so an open dataset starts again from
  // its first record.
  void SetFiltered(bool value) override {
    TDataSet::SetFiltered(value);
    if (Active()) First();
  }

  // Physical record size (fields only).
  int RecordSize() const { return record_size_; }

 protected:
  std::unique_ptr<uint8_t[]> AllocRecordBuffer() override {
    auto buffer = std::make_unique<uint8_t[]>(static_cast<size_t>(BufferSize()));
    std::memset(buffer.get(), 0, static_cast<size_t>(BufferSize()));
    return buffer;
  }

  // For gmNext and gmPrior the loop keeps stepping until the filter accepts a row or the rows run
  // out. With 3 rows and the cursor at 2, gmNext moves to 3 and returns grEOF; another gmNext
  // stays at 3, and gmPrior then returns to 2.
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) override {
    const int count = static_cast<int>(rows.size());
    for (;;) {
      switch (mode) {
        case TGetMode::gmNext:
          if (cursor_ < count) ++cursor_;
          if (cursor_ >= count) return TGetResult::grEOF;
          break;
        case TGetMode::gmPrior:
          if (cursor_ >= 0) --cursor_;
          if (cursor_ < 0) return TGetResult::grBOF;
          break;
        case TGetMode::gmCurrent:
          if (cursor_ < 0 || cursor_ >= count) return TGetResult::grError;
          break;
      }
      LoadRow(rows[static_cast<size_t>(cursor_)], buffer);
      if (!Filtered() || Accepted(buffer)) break;
      // The current row may not be swapped for a neighbour, so a rejected one is an error instead
      // of another step.
      if (mode == TGetMode::gmCurrent) return TGetResult::grError;
    }
    // Runs after the filter, so calculated fields are worked out only for a record that is
    // returned.
    GetCalcFields(buffer);
    return TGetResult::grOK;
  }

  void InternalOpen() override {
    InternalInitFieldDefs();
    CreateFields();
    BindFields(true);
    record_size_ = 0;
    // Data sizes of 4 and 8 give offsets 0 and 5 and a record size of 14, each field having one
    // extra null byte. The offsets are appended, which relies on InternalClose having emptied the
    // list.
    for (int i = 0; i < FieldDefs().Count(); ++i) {
      offsets_.push_back(record_size_);
      record_size_ += 1 + FieldDefs()[i].CreateField()->DataSize();
    }
    SetBookmarkSize(4);
    cursor_ = -1;
    open_ = true;
  }

  // Rows and next_id survive, so reopening shows the same data under the same ids.
  void InternalClose() override {
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    offsets_.clear();
    blobs_.clear();
    open_ = false;
  }

  bool IsCursorOpen() override { return open_; }

  void InternalInitFieldDefs() override {
    FieldDefs().Clear();
    for (const TFieldDef& def : defs)
      FieldDefs().Add(def.Name(), def.DataType(), def.Size(), def.Required());
  }

  // Both ends lie outside the rows, so the next gmNext after this lands on row 0, and gmPrior
  // after InternalLast lands on the last row.
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = static_cast<int>(rows.size()); }

  // All zeros makes each field null; blobs left from the buffer's earlier use must go too, or the
  // new record would inherit them.
  void InternalInitRecord(TRecordBuffer buffer) override {
    std::memset(buffer, 0, static_cast<size_t>(BufferSize()));
    ForgetBlobs(buffer);
  }

  // A row that no longer exists leaves the cursor where it was, while InternalGotoBookmark raises
  // an error for it.
  void InternalSetToRecord(TRecordBuffer buffer) override {
    ++set_to_record_calls;
    const int row = RowOf(IdOf(buffer + BookmarkOffset()));
    if (row >= 0) cursor_ = row;
  }

  void InternalGotoBookmark(const uint8_t* bookmark) override {
    const int row = RowOf(IdOf(bookmark));
    if (row < 0) DatabaseError("Record not found", Name());
    cursor_ = row;
  }

  void GetBookmarkData(TRecordBuffer buffer, uint8_t* data) override {
    std::memcpy(data, buffer + BookmarkOffset(), 4);
  }
  void SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) override {
    std::memcpy(buffer + BookmarkOffset(), data, 4);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override {
    return static_cast<TBookmarkFlag>(buffer[BookmarkOffset() + 4]);
  }
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override {
    buffer[BookmarkOffset() + 4] = static_cast<uint8_t>(flag);
  }

  void InternalPost() override {
    // Fails before anything is changed, so the rows and the buffer are intact for another try.
    if (fail_next_posts > 0) {
      --fail_next_posts;
      DatabaseError("Disk full", Name());
    }
    TRecordBuffer buffer = ActiveBuffer();
    Row row;
    row.data.assign(buffer, buffer + record_size_);
    for (const auto& [key, content] : blobs_)
      if (key.first == buffer) row.blobs[key.second] = content;
    // An edited row keeps its id and place, so bookmarks to it stay valid. The cursor must stand
    // on the row being edited.
    if (State() == TDataSetState::dsEdit) {
      row.id = rows[static_cast<size_t>(cursor_)].id;
      rows[static_cast<size_t>(cursor_)] = std::move(row);
      return;
    }
    row.id = next_id++;
    int at = static_cast<int>(rows.size());
    // The new row goes in front of the row the buffer's bookmark names, or at the end when there
    // is none. With ids 1, 2, 3 and bookmark 2, the new id 4 lands at index 1, giving 1, 4, 2, 3.
    if (GetBookmarkFlag(buffer) != TBookmarkFlag::bfEOF) {
      const int before = RowOf(IdOf(buffer + BookmarkOffset()));
      if (before >= 0) at = before;
      if (rows.empty()) at = 0;
    }
    rows.insert(rows.begin() + at, std::move(row));
    cursor_ = at;
  }

  // The following row slides into the cursor's place. Deleting the last of 3 rows moves the cursor
  // from 2 to 1, and deleting the only row leaves it at -1.
  void InternalDelete() override {
    rows.erase(rows.begin() + cursor_);
    if (cursor_ >= static_cast<int>(rows.size())) cursor_ = static_cast<int>(rows.size()) - 1;
  }

  int GetRecordCount() override { return static_cast<int>(rows.size()); }
  // Uses the active buffer's id because the cursor may have moved on while other buffers were
  // filled. The number is 1-based and counts rows the filter hides.
  int GetRecNo() override {
    if (IsEmpty()) return 0;
    return RowOf(IdOf(ActiveBuffer() + BookmarkOffset())) + 1;
  }

  void ClearCalcFields(TRecordBuffer buffer) override {
    std::memset(buffer + record_size_, 0, static_cast<size_t>(CalcFieldsSize()));
  }

 private:
  friend class TTestBlobStream;

  // The last 5 bytes are the 4-byte row id and the flag byte.
  int BufferSize() const { return record_size_ + CalcFieldsSize() + 5; }
  int BookmarkOffset() const { return record_size_ + CalcFieldsSize(); }
  // FieldNo counts from 1 in definition order, the order in which InternalOpen fills offsets_.
  // Other field kinds sit after the physical part.
  int OffsetOf(const TField& field) const {
    if (field.FieldKind() != TFieldKind::fkData) return record_size_ + field.Offset();
    return offsets_[static_cast<size_t>(field.FieldNo() - 1)];
  }
  // Copied bytewise because the id can lie at an unaligned address in the buffer.
  static int32_t IdOf(const uint8_t* data) {
    int32_t id;
    std::memcpy(&id, data, 4);
    return id;
  }
  int RowOf(int32_t id) const {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].id == id) return static_cast<int>(i);
    return -1;
  }

 public:
  // Gives null when browsing an empty dataset, which GetFieldData reports as a null field.
  uint8_t* RecordForState() {
    switch (State()) {
      case TDataSetState::dsCalcFields: return CalcBuffer();
      case TDataSetState::dsFilter: return filter_buffer_;
      case TDataSetState::dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
      default: return ActiveBuffer();
    }
  }

 private:
  void LoadRow(const Row& row, TRecordBuffer buffer) {
    std::memcpy(buffer, row.data.data(), static_cast<size_t>(record_size_));
    std::memcpy(buffer + BookmarkOffset(), &row.id, 4);
    SetBookmarkFlag(buffer, TBookmarkFlag::bfCurrent);
    // Buffers are reused, so the previous row's blobs must go before this row's are added; a field
    // without a blob here would otherwise show the old one.
    ForgetBlobs(buffer);
    for (const auto& [field_no, content] : row.blobs) blobs_[{buffer, field_no}] = content;
  }

  void ForgetBlobs(TRecordBuffer buffer) {
    for (auto it = blobs_.begin(); it != blobs_.end();)
      it = it->first.first == buffer ? blobs_.erase(it) : std::next(it);
  }

  // Under dsFilter, field reads made by the handler resolve to filter_buffer_, the candidate row,
  // instead of the active record.
  bool Accepted(TRecordBuffer buffer) {
    if (!OnFilterRecord()) return true;
    const TDataSetState saved = SetTempState(TDataSetState::dsFilter);
    filter_buffer_ = buffer;
    bool accept = true;
    OnFilterRecord()(*this, accept);
    filter_buffer_ = nullptr;
    RestoreState(saved);
    return accept;
  }

  int cursor_ = -1;
  bool open_ = false;
  int record_size_ = 0;
  std::vector<int> offsets_;
  uint8_t* filter_buffer_ = nullptr;
  std::map<std::pair<const uint8_t*, int>, std::string> blobs_;
};

// The blob stream of TTestDataSet: loads the buffer's content (read and read-write modes)
// and stores it back when destroyed (write and read-write modes).
class TTestBlobStream : public TMemoryStream {
 public:
  // The buffer is fixed here, so the content goes back to the same record buffer even if the
  // dataset's state changes meanwhile. Mode bmWrite starts empty, replacing the old content.
  TTestBlobStream(TTestDataSet& dataset, TField& field, TBlobStreamMode mode)
      : dataset_(dataset), field_(field), mode_(mode), buffer_(dataset.RecordForState()) {
    if (mode != TBlobStreamMode::bmRead) {
      const TDataSetState state = dataset.State();
      if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert)
        DatabaseError("Dataset not in edit or insert mode", dataset.Name());
      field.CheckCanModify();
    }
    if (mode != TBlobStreamMode::bmWrite && buffer_) {
      auto it = dataset_.blobs_.find({buffer_, field.FieldNo()});
      if (it != dataset_.blobs_.end()) WriteBuffer(it->second.data(), it->second.size());
      // Writing left the position at the end, where a reader would find nothing.
      SetPosition(0);
    }
  }
  // Written content reaches the record only here, so the stream has to be destroyed before the
  // record is posted, and while the dataset and field still exist.
  ~TTestBlobStream() override {
    if (mode_ == TBlobStreamMode::bmRead || !buffer_) return;
    dataset_.blobs_[{buffer_, field_.FieldNo()}] = std::string(Bytes().begin(), Bytes().end());
    // Empty content makes the field null.
    buffer_[dataset_.OffsetOf(field_)] = Size() > 0 ? 1 : 0;
    field_.SetModified(true);
    dataset_.DataEvent(TDataEvent::deFieldChange, reinterpret_cast<intptr_t>(&field_));
  }

 private:
  TTestDataSet& dataset_;
  TField& field_;
  TBlobStreamMode mode_;
  uint8_t* buffer_;  // not owned: the record buffer the stream belongs to
};

inline std::unique_ptr<TStream> TTestDataSet::CreateBlobStream(TField* field,
                                                               TBlobStreamMode mode) {
  return std::make_unique<TTestBlobStream>(*this, *field, mode);
}
