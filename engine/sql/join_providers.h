// The data providers of a SELECT: the rows of a statement come from a tree of providers. A
// table provider (TQvoNonJoinDataProvider) reads one table through a row source and filters it
// by the table's selection; a join provider (TQvoStdJoinDataProvider) combines a left and a
// right provider into one row stream through its join evaluator. Every provider is a
// TQvoExprDataProvider, so the expression evaluator reads the fields of the current combined
// row through it. TQvoJoinDataProviderMgr owns all providers of one statement, knows the root
// and applies the conditions that are evaluated on whole combined rows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/expr_data_provider.h"
#include "engine/sql/expr_evaluator.h"
#include "engine/sql/expr_tree.h"
#include "engine/sql/in_place_condition.h"
#include "engine/sql/join_evaluator.h"
#include "platform/core/stream.h"

class TQvoBaseJoinDataProvider;
class TQvoDataBase;

// The raw value of one field.
struct TDataHolder {
  bool IsNull = true;
  int Size = 0;                    // bytes
  const uint8_t* Data = nullptr;   // into the source's record buffer; valid until it moves
  bool IsStream = false;           // the value is in Stream (blob fields)
  // The type of the field whose stored bytes (or stream) the source delivered; ftUnknown
  // when it delivered none, and only GetFieldValue knows the value.
  TFieldType Type = ftUnknown;
  // Created on first use by GetStream.
  TMemoryStream& GetStream() {
    if (!stream_) stream_ = std::make_unique<TMemoryStream>();
    return *stream_;
  }

 private:
  std::unique_ptr<TMemoryStream> stream_;  // owned
};

// A comparison of a field of a looked-up table with a number or date value, taken from the
// table's own conditions (the field on the left: Op is coEQ, coGT, coLT, coGE or coLE): an
// index whose key continues after the looked-up field with that field narrows each look-up to
// the entries within it.
struct TSeekBound {
  std::string Field;
  TExprOperator Op = coEQ;
  Variant Value;
};

// What a table provider needs of the table it reads: the bridge to the storage side's
// datasets. Records are visited in table order; addresses identify them for repositioning.
class TJoinRowSource {
 public:
  virtual ~TJoinRowSource() = default;
  virtual void SetTableName(const std::string& name) = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool Active() const = 0;
  // The table's field list; valid while open. Field numbers are the items' FieldNo.
  virtual TInternalFields& Fields() = 0;
  // Moves to the first / next record; false when there is none (the source is then at its end).
  virtual bool First() = 0;
  virtual bool Next() = 0;
  // Address of the current record, 0 at the end or when closed.
  virtual TRecordAddress CurrentAddress() const = 0;
  // Makes the record at address current; false when it cannot be read.
  virtual bool LoadRecordAt(TRecordAddress address) = 0;
  // The current record's value of field field_no (Null for an empty field).
  virtual void GetFieldValue(int field_no, Variant& value) = 0;
  // The current record's raw value of field field_no.
  virtual void GetFieldData(int field_no, TDataHolder& holder) = 0;
  // Number of records visited by First/Next.
  virtual int RecordCount() = 0;
  // The table's collation for texts; nullptr when the source has none.
  virtual TKeyCompareFunc Collation() { return nullptr; }
  // Whether the table has an index whose leading key fields are names (";" between them).
  virtual bool HasIndexForFields(const std::string& names) {
    (void)names;
    return false;
  }
  // Makes such an index the one records are visited in.
  virtual void UseIndexForFields(const std::string& names) { (void)names; }
  // The table's text filter (dataset filter syntax), met besides SetExprFilter's condition.
  // The base has none and refuses one (EQvoDatabaseError 9645).
  virtual std::string FilterText() const { return ""; }
  virtual void SetFilterText(const std::string& text);
  // Restricts the records visited to those for which the condition under root (fields of
  // this table only; nullptr: no condition) is True under SQL NULL rules. Returns false when
  // the source cannot filter; the table provider then tests each record itself.
  virtual bool SetExprFilter(const TQvoExprNode* root) {
    (void)root;
    return false;
  }
  // What visiting the records costs, told before they are read (the planner weighs a join's
  // ways by it): Rows, the records visited, and Reads, the records read to find them. A
  // condition an index answers is listed at once, exactly; one that no index helps counts
  // every record of the table for both. The base lists the records.
  virtual TRowEstimate Estimate() {
    const int count = RecordCount();
    return {count, count};
  }
  // The records of the table, whatever the source's conditions (the base: those visited).
  virtual int64_t TableRows() { return RecordCount(); }
  // Whether the records whose field (not a text field) equals a value can be looked up
  // through an index of the table that leads with the field, one value after another, instead
  // of visiting the records. The base cannot.
  virtual bool CanSeek(const std::string& field) {
    (void)field;
    return false;
  }
  // The addresses of the records whose field equals value, through that index, ascending;
  // they are not tested against the source's conditions. When an index leading with field
  // goes on with fields that bounds compare (equalities, then one field's range), the one
  // that takes the most of them gives only its entries within them: a subset of the records
  // found by field alone that still holds every record meeting the bounds. False when value
  // cannot be looked up there (its type does not fit the key): addresses is then not to be
  // used.
  virtual bool Seek(const std::string& field, const Variant& value,
                    const std::vector<TSeekBound>& bounds,
                    std::vector<TRecordAddress>& addresses) {
    (void)field;
    (void)value;
    (void)bounds;
    (void)addresses;
    return false;
  }
  // The share of the records found by a value of field that bounds let a look-up through
  // such an index keep, estimated through the index's counts; 1 when no index narrows it.
  virtual double SeekShare(const std::string& field, const std::vector<TSeekBound>& bounds) {
    (void)field;
    (void)bounds;
    return 1;
  }
  // A batch of Seek look-ups of field for values (with bounds) about to run one after another
  // and read the records they find: the pages their searches and records lie in are asked of
  // the system together first, level by level, so that the look-ups do not wait for each page
  // in turn. Advice only: what Seek and LoadSeekRecord give does not change. Returns how many
  // pages were asked for that the page cache did not hold (the base: none).
  virtual size_t SeekAhead(const std::string& field, const std::vector<Variant>& values,
                           const std::vector<TSeekBound>& bounds) {
    (void)field;
    (void)values;
    (void)bounds;
    return 0;
  }
  // While a walk stands in a batch of records read together ahead of it: the first time it is
  // asked there, the values of field field_no of the current record and of the batch's
  // records after it, in walk order (records the walk will skip included); false, with values
  // empty, otherwise (asked already in this batch, or no batch). Reads nothing.
  virtual bool TakeBatchValues(int field_no, std::vector<Variant>& values) {
    (void)field_no;
    values.clear();
    return false;
  }
  // Makes the record at address (one Seek gave) current; false when it cannot be read.
  virtual bool LoadSeekRecord(TRecordAddress address) {
    (void)address;
    return false;
  }
  // The current record's bytes, for tests that compare fixed-size fields in place
  // (TInPlaceCondition); nullptr (the base) when the source keeps no such image.
  virtual const uint8_t* CurrentRecordImage() { return nullptr; }
  // Where field field_no lies in that image; false (the base) when its value comes only
  // through GetFieldValue.
  virtual bool FieldPlace(int field_no, TFieldPlace& place) {
    (void)field_no;
    (void)place;
    return false;
  }
  // A walk runs between these two calls, so it sees one state of the table and need not lock
  // it for every record: a source that locks its table holds the lock from here until the
  // outermost EndWalk (walks nest), also over what it lists before its first record. A
  // source that opens during a walk takes the lock as it opens. The base does nothing.
  virtual void BeginWalk() {}
  virtual void EndWalk() {}
  // Opens the source for a walk, listing nothing of its table yet (that waits for the walk's
  // lock), and gives its place in the order programs take table locks in: a statement takes
  // its tables' locks in ascending order, the order commits take theirs, so that neither
  // waits for the other in a circle. The base opens the source and gives 0.
  virtual uint32_t OpenForWalk() {
    if (!Active()) Open();
    return 0;
  }
  // Brings an open source back to how Open left it (no text filter, no condition, the index
  // it opened on), so that the next plan of the same statement may take it over instead of
  // opening the table again; its records are listed anew by the SetExprFilter that follows.
  // False when the source cannot (the base, or a closed source): it is then freed.
  virtual bool Reset() { return false; }
};

// Makes the row source of a table provider: (table name, memory table).
using TJoinRowSourceFactory =
    std::function<std::unique_ptr<TJoinRowSource>(const std::string&, bool)>;

// One field of a combined list: the layout item plus where its value comes from.
class TJoinFieldItem : public TInternalFieldItem {
 public:
  TJoinFieldItem() : evaluator_(std::make_unique<TExprEvaluator>()) {}
  // Also copies SourceFieldNo and DataProvider when source is a join field.
  void Assign(const TInternalFieldItem& source) override;
  // Resets the evaluator and, for a node, prepares it over DataProvider with SQL NULL rules.
  // REQUIRES: DataProvider (else EAssertionFailed "Join Field data provider is not yet
  // assigned").
  void PrepareExpression(const TQvoExprNode* node);
  // Used when the field is an expression.
  TExprEvaluator& Evaluator() { return *evaluator_; }

  int SourceFieldNo = -1;                            // FieldNo inside DataProvider
  TQvoBaseJoinDataProvider* DataProvider = nullptr;  // the supplying provider; not owned

 private:
  std::unique_ptr<TExprEvaluator> evaluator_;  // owned, created with the item
};

// A field list of TJoinFieldItems; Assign copies item by item.
class TJoinFields : public TInternalFields {
 public:
  TJoinFieldItem* Add() { return static_cast<TJoinFieldItem*>(TInternalFields::Add()); }
  // REQUIRES: 0 <= index < Count().
  TJoinFieldItem* GetItem(int index) const {
    return static_cast<TJoinFieldItem*>(TInternalFields::GetItem(index));
  }
  TJoinFieldItem* FindField(const std::string& name) const {
    return static_cast<TJoinFieldItem*>(TInternalFields::FindField(name));
  }

 protected:
  std::unique_ptr<TInternalFieldItem> NewItem() const override {
    return std::make_unique<TJoinFieldItem>();
  }
};

// The common part of table and join providers. Join types are those of the FROM parser:
// 1 cross, 2 union, 3 inner, 4 left, 5 right, 6 full.
class TQvoBaseJoinDataProvider : public TQvoExprDataProvider {
 public:
  ~TQvoBaseJoinDataProvider() override;

  TQvoExprDataProvider* FindSource(const std::string& name) override {
    return FindJoinProvider(name);
  }
  virtual void SetName(const std::string& name) { name_ = name; }
  // The current row's raw value of field_no.
  virtual void GetFieldData(int field_no, TDataHolder& holder) {
    (void)field_no;
    holder.IsNull = true;
    holder.Type = ftUnknown;
  }
  // Move to the first / next row; false when there is none.
  virtual bool First() { return false; }
  virtual bool Next() { return false; }
  virtual void Open() { prepared_ = true; }
  // The provider name stands for, in this one and below it (this one first, then the right,
  // then the left subtree): the one whose alias it is; else one without an alias that has it as
  // its name; else any that has it as its name; nullptr when none knows name. In "FROM a, a q"
  // a thus means the copy without the alias, while "FROM master m" still finds m by master.
  TQvoBaseJoinDataProvider* FindJoinProvider(const std::string& name);
  // Replaces Selection by a copy of node's subtree (nullptr clears).
  virtual void SetSelection(const TQvoExprNode* node);
  // Number of rows; -1 when not known.
  virtual int RecordCount() { return -1; }
  // Identifies the current row: "" when there is none.
  virtual std::string GetRowKey() { return ""; }
  // What reading the rows costs (TRowEstimate), known once the provider is open; the base
  // does not know.
  virtual TRowEstimate Estimate() { return {}; }
  // Whether the provider's table has an index whose leading key fields are names (";"
  // between them). The base has none.
  virtual bool HasIndexForFields(const std::string& names) {
    (void)names;
    return false;
  }
  // Makes such an index current and remembers the table's filter text as the base of
  // SetJoinValue. The base does nothing.
  virtual void UseIndexForFields(const std::string& names) { (void)names; }
  // Restricts the table to rows whose fields names compare by op (4 <>, 5 >, 6 <, 7 >=, 8 <=,
  // any other =) with values (one holder each; a NULL holder asks for IS NULL). The base
  // raises Exception "SetJoinValue not supported in TQvoBaseJoinDataProvider".
  virtual void SetJoinValue(int op, const std::vector<std::string>& names,
                            const std::vector<const TDataHolder*>& values);
  // The selection together with a join condition (nullptr: the selection alone). The base
  // replaces the selection.
  virtual void AddJoinSelection(const TQvoExprNode* node) { SetSelection(node); }
  // Makes the provider (and every provider below it) stand for a row of NULLs.
  virtual void SetNullRow(bool value) { null_row_ = value; }
  // Whether provider is this one or one below it.
  virtual bool Contains(const TQvoBaseJoinDataProvider* provider) const {
    return provider == this;
  }
  virtual bool IsTableProvider() const { return false; }
  // The collation texts are compared with: the one set on this provider, else the one of the
  // tables below it, so that comparisons work before the statement's collation is handed over.
  virtual TKeyCompareFunc EffectiveCollation() { return CompareFunction(); }

  const std::string& Name() const { return name_; }
  const std::string& Alias() const { return alias_; }
  enum class TNameMatch { ByAlias, ByUnaliasedName, ByName };
  // Whether this provider itself answers to name in that way. A join answers to its name only.
  virtual bool AnswersTo(const std::string& name, TNameMatch how) const;
  void SetAlias(const std::string& alias) { alias_ = alias; }
  TQvoBaseJoinDataProvider* Left() const { return left_; }
  TQvoBaseJoinDataProvider* Right() const { return right_; }
  void SetLeft(TQvoBaseJoinDataProvider* provider) { left_ = provider; }
  void SetRight(TQvoBaseJoinDataProvider* provider) { right_ = provider; }
  int JoinType() const { return join_type_; }
  void SetJoinType(int type) { join_type_ = type; }
  const TQvoExprNode* SelectionRoot() const { return selection_ ? selection_->Head() : nullptr; }
  bool Prepared() const { return prepared_; }
  bool NullRow() const { return null_row_; }

 protected:
  std::unique_ptr<TQvoExpr> selection_;  // the provider's own filter condition; owned

 private:
  std::string name_;
  std::string alias_;
  TQvoBaseJoinDataProvider* left_ = nullptr;   // not owned
  TQvoBaseJoinDataProvider* right_ = nullptr;  // not owned
  int join_type_ = 0;
  bool prepared_ = false;
  bool null_row_ = false;
};

// Reads one table through its row source; only rows that pass the selection are visited.
class TQvoNonJoinDataProvider : public TQvoBaseJoinDataProvider {
 public:
  // source is the table's bridge (not owned; the manager owns it).
  explicit TQvoNonJoinDataProvider(TJoinRowSource* source);
  ~TQvoNonJoinDataProvider() override;

  TInternalFields& GetFields() override { return source_->Fields(); }
  // Null when NullRow or the table (as filtered) has no current row.
  void GetFieldValue(int field_no, Variant& value) override;
  bool LoadRecord(TRecordAddress address) override;
  const TInternalFieldItem* FindField(const TParserToken* table_token,
                                      const std::string& name) override;
  void SetName(const std::string& name) override;
  void GetFieldData(int field_no, TDataHolder& holder) override;
  bool First() override;
  bool Next() override;
  // REQUIRES: a row source (else EAssertionFailed "The data bridge is not assigned").
  void Open() override;
  // Also answers to its alias (a non-empty name).
  bool AnswersTo(const std::string& name, TNameMatch how) const override;
  void SetSelection(const TQvoExprNode* node) override;
  // Rows that pass the selection (the source is opened for the count when it was closed).
  int RecordCount() override;
  // Decimal text of the current record's address; "" when closed, NullRow or at the end.
  std::string GetRowKey() override;
  bool IsTableProvider() const override { return true; }
  TKeyCompareFunc EffectiveCollation() override;
  bool HasIndexForFields(const std::string& names) override;
  void UseIndexForFields(const std::string& names) override;
  // Gives the row source the filter text: the base text, then per name " AND " (between
  // terms), "[" name "]" and " IS NULL" or the comparison and the value's literal.
  // REQUIRES: every name is a field of the table (else EAssertionFailed "Join field can not be
  // found").
  void SetJoinValue(int op, const std::vector<std::string>& names,
                    const std::vector<const TDataHolder*>& values) override;
  // JoinSelection := a copy of node AND the selection; it filters the table in the
  // selection's place (re-applied at once when open).
  void AddJoinSelection(const TQvoExprNode* node) override;
  // The filter-text literal of size bytes of field's raw data: texts in single quotes, whole
  // numbers in decimal, "True"/"False", floats, dates and date-times in single quotes.
  // Raises EQvoDatabaseError 10000 for any other type and 9645 for a text holding a single
  // quote (the filter syntax cannot hold it).
  static std::string GetStringFromData(const uint8_t* data, int size,
                                       const TInternalFieldItem& field);

  // The source's estimate of the rows the selection lets through.
  TRowEstimate Estimate() override;
  // The records of the table, whatever the selection.
  int64_t TableRows();
  // Whether the rows whose field equals a value can be looked up one value after another
  // (TJoinRowSource::CanSeek), the selection tested on each; not while a join condition is
  // pushed into the selection.
  bool CanSeek(const TInternalFieldItem& field);
  // The addresses of the records whose field equals value, ascending, not yet tested against
  // the selection, narrowed by the selection's SeekBounds where an index allows; false when
  // value cannot be looked up (see TJoinRowSource::Seek).
  bool Seek(const TInternalFieldItem& field, const Variant& value,
            std::vector<TRecordAddress>& addresses);
  // The share of the records a look-up by field finds that it keeps (TJoinRowSource::SeekShare).
  double SeekShare(const TInternalFieldItem& field);
  // Seek by field is about to run for each of values: their pages are asked for together
  // (TJoinRowSource::SeekAhead, with the selection's SeekBounds); advice only. Returns how many
  // pages were not held.
  size_t SeekAhead(const TInternalFieldItem& field, const std::vector<Variant>& values);
  // The field's values of the current row and the rows read ahead with it, once per batch
  // (TJoinRowSource::TakeBatchValues).
  bool TakeBatchValues(const TInternalFieldItem& field, std::vector<Variant>& values) {
    return source_->TakeBatchValues(field.FieldNo, values);
  }
  // The comparisons of this table's fields with number and date values that the selection is
  // ANDed of (the selection keeps them all, so they only narrow where records are sought).
  const std::vector<TSeekBound>& SeekBounds();
  // Makes the record at address (Seek gave it) the current row when it passes the selection;
  // false, with no current row, when it does not. The selection's comparisons of number and
  // date fields with constants are tested on the record's bytes first (TInPlaceCondition);
  // the evaluator runs only for what they leave.
  bool LoadSoughtRow(TRecordAddress address);
  // The source's current record image and field places (TJoinRowSource).
  const uint8_t* LoadedRecordImage() override { return source_->CurrentRecordImage(); }
  bool FieldPlace(int field_no, TFieldPlace& place) override {
    return source_->FieldPlace(field_no, place);
  }

  // Calls visit (address) for every row that passes the selection, in table order; the row is
  // current during the call.
  void ForEachRow(const std::function<void(TRecordAddress)>& visit);
  TJoinRowSource* Bridge() const { return source_; }
  // The source is on a row that passed the selection.
  bool AtRow() const { return at_row_; }

 private:
  // Moves on from the source's current record to the first one that passes the selection.
  bool SkipToSelected(bool found);
  void PrepareSelection();
  // Splits the active selection's conjuncts: those with a sub-query that reads the tested row
  // (row_part, tested on the provider's current row) and the rest (source_part, for the
  // source's filter). Either may come out nullptr; the parts live in source_part_ and
  // row_part_ unless the selection needs no split.
  void SplitSelection(const TQvoExprNode*& source_part, const TQvoExprNode*& row_part);

  // The condition in force: JoinSelection when set, else the selection.
  const TQvoExprNode* ActiveSelection() const;

  TJoinRowSource* source_;     // not owned
  std::unique_ptr<TQvoExpr> join_selection_;  // the selection with a join condition; owned
  TQvoExpr source_part_;       // conjuncts of a split selection for the source's filter
  TQvoExpr row_part_;          // conjuncts of a split selection tested on the current row
  std::string base_filter_text_;  // the table's filter text when UseIndexForFields ran
  TExprEvaluator evaluator_;   // the selection, when the source does not filter by it
  TExprEvaluator sought_selection_;  // the whole active selection, on records Seek gave
  TInPlaceCondition sought_in_place_;  // its comparisons answered by the record's bytes
  bool sought_evaluate_ = true;      // the evaluator decides what those leave
  bool sought_prepared_ = false;     // sought_selection_ is prepared for it
  std::vector<TSeekBound> seek_bounds_;  // see SeekBounds
  bool seek_bounds_ready_ = false;       // seek_bounds_ are those of the active selection
  bool at_row_ = false;        // the source is on a row that passed the selection
};

// Combines Left and Right into one row stream.
class TQvoStdJoinDataProvider : public TQvoBaseJoinDataProvider {
 public:
  TQvoStdJoinDataProvider();
  ~TQvoStdJoinDataProvider() override;

  // The combined list: the left input's fields, then the right one's (a name already taken
  // gets the right provider's name and "." in front); FieldNo is the position.
  TInternalFields& GetFields() override { return fields_; }
  // Null when NullRow; else the value of the field's source.
  void GetFieldValue(int field_no, Variant& value) override;
  // The combined field of that name; for a table-name qualifier also "qualifier.name"; else
  // the right, then the left provider's field.
  const TInternalFieldItem* FindField(const TParserToken* table_token,
                                      const std::string& name) override;
  void GetFieldData(int field_no, TDataHolder& holder) override;
  bool First() override;
  bool Next() override;
  // Opens both inputs, builds the combined field list and prepares the join evaluation.
  // REQUIRES: a join type and both inputs (else EAssertionFailed).
  void Open() override;
  std::string GetRowKey() override;
  // The analyser's estimate of the joined rows.
  TRowEstimate Estimate() override { return analyser_.Estimate(); }
  void SetNullRow(bool value) override;
  bool Contains(const TQvoBaseJoinDataProvider* provider) const override;
  TKeyCompareFunc EffectiveCollation() override;

  // Replaces the join condition by a copy of node's subtree (nullptr clears).
  void SetJoinExpr(const TQvoExprNode* node);
  const TQvoExprNode* JoinExprRoot() const { return join_expr_.Head(); }
  TJoinFields& Fields() { return fields_; }
  TJoinAnalyser& Analyser() { return analyser_; }
  TJoinEvaluator& Evaluator() { return evaluator_; }

 private:
  void BuildFields();
  // Adds a copy of item supplied by provider.
  void AddField(const TInternalFieldItem& item, const std::string& name,
                TQvoBaseJoinDataProvider* provider);

  TJoinFields fields_;
  TQvoExpr join_expr_;  // the join condition
  TJoinAnalyser analyser_;
  TJoinEvaluator evaluator_;
};

class TQvoJoinDataProviderMgr;

// The walks (TJoinRowSource::BeginWalk) of the row sources of every table provider of one
// plan, from before the statement reads anything of its tables until its rows are gathered:
// the addresses it visits, the keys it hashes and the rows it reads are all of one state of
// each table. Ended on every path.
class TTableWalks {
 public:
  // Opens the sources for their walks and begins them in their lock order; when one cannot
  // begin (its lock timed out) those begun are ended. With a statement database (the
  // outermost statement's), every table lock taken afterwards until End is held until then
  // (TQvoDataBase::BeginStatementLocks): sub-queries run meanwhile see one state too.
  explicit TTableWalks(const TQvoJoinDataProviderMgr& mgr, TQvoDataBase* statement = nullptr);
  ~TTableWalks();
  TTableWalks(const TTableWalks&) = delete;
  TTableWalks& operator=(const TTableWalks&) = delete;
  // Ends them now, and the statement's hold; the first error is raised after all are ended.
  void End();

 private:
  std::vector<TJoinRowSource*> begun_;  // not owned
  TQvoDataBase* statement_ = nullptr;   // not owned; holds the statement's locks until End
};

// Owns the providers and row sources of one statement.
class TQvoJoinDataProviderMgr {
 public:
  TQvoJoinDataProviderMgr();
  ~TQvoJoinDataProviderMgr();
  TQvoJoinDataProviderMgr(const TQvoJoinDataProviderMgr&) = delete;
  TQvoJoinDataProviderMgr& operator=(const TQvoJoinDataProviderMgr&) = delete;

  // Frees every provider; the root, the WHERE and the post conditions are gone. The sources
  // go too, unless KeepSources is on: then the open ones wait, reset, for the next providers
  // over the same tables.
  void Clear();
  // Whether Clear keeps open sources for the next plan (a statement planned again for each
  // row it is asked about: a correlated sub-query).
  void KeepSources(bool value) { keep_sources_ = value; }
  // Clear, and closes the sources kept for the next plan as well.
  void Release();
  // A new table provider over a new row source for table_name (type 3).
  // REQUIRES: a database or row source factory (else EAssertionFailed "Database is not
  // assigned").
  TQvoNonJoinDataProvider* NewNonJoinProvider(const std::string& table_name,
                                              const std::string& alias, bool memory);
  TQvoStdJoinDataProvider* NewStdJoinProvider();

  // Tables are opened as bridges over database's tables (not owned).
  void SetDatabase(TQvoDataBase* database);
  TQvoDataBase* Database() const { return database_; }
  // Tables are opened through factory instead (tables in memory for tests).
  void SetRowSourceFactory(TJoinRowSourceFactory factory) { factory_ = std::move(factory); }
  void SetRootProvider(TQvoBaseJoinDataProvider* root) {
    root_ = root;
    plan_stamp_ = NextPlanStamp();
  }
  TQvoBaseJoinDataProvider* RootProvider() const { return root_; }
  // Changes whenever the providers are let go or a new root is set: a value that no plan of
  // any manager had before, so that a provider found in one plan is known to be stale after.
  uint64_t PlanStamp() const { return plan_stamp_; }
  // The collation of texts, handed to every provider and the WHERE evaluator.
  void SetCompareStrings(TKeyCompareFunc compare);
  // The condition every delivered row must meet (nullptr: none); prepared over the root
  // provider at the next First. The node must outlive the rows' walk.
  void SetWhere(const TQvoExprNode* node);
  // Conditions the planner could not push into the tables, such as selections of the tables
  // an outer join may fill with NULLs; met by every delivered row like the WHERE condition.
  // Copied; nullptr clears.
  void SetPostSelection(const TQvoExprNode* node);

  // The root's first / next row that meets the WHERE and post conditions.
  // REQUIRES: a root (else EAssertionFailed "Root provider is not assigned").
  bool First();
  bool Next();

  const std::vector<std::unique_ptr<TQvoNonJoinDataProvider>>& TableProviders() const {
    return table_providers_;
  }
  const std::vector<std::unique_ptr<TQvoStdJoinDataProvider>>& JoinProviders() const {
    return join_providers_;
  }

 private:
  static uint64_t NextPlanStamp();
  bool Accepted();
  void PrepareConditions();

  // A row source with the table it was made for.
  struct TSourceEntry {
    std::string TableName;
    bool Memory = false;
    std::unique_ptr<TJoinRowSource> Source;  // owned
  };
  std::vector<TSourceEntry> bridges_;        // the sources of the providers
  std::vector<TSourceEntry> spare_sources_;  // open, reset, waiting for the next plan
  bool keep_sources_ = false;                // see KeepSources
  std::vector<std::unique_ptr<TQvoNonJoinDataProvider>> table_providers_;  // owned
  std::vector<std::unique_ptr<TQvoStdJoinDataProvider>> join_providers_;   // owned
  TJoinRowSourceFactory factory_;
  TQvoDataBase* database_ = nullptr;          // not owned
  TQvoBaseJoinDataProvider* root_ = nullptr;  // one of the providers above
  TKeyCompareFunc compare_ = nullptr;
  const TQvoExprNode* where_ = nullptr;       // not owned
  TQvoExpr post_selection_;                   // owned copy
  TExprEvaluator where_evaluator_;
  TExprEvaluator post_evaluator_;
  bool conditions_prepared_ = false;
  uint64_t plan_stamp_ = NextPlanStamp();
};
