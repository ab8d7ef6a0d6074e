// Two programs on one entry: the loaded row checked again at save and delete.
#include "organizer/shell/core/row_guard.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/storage/qvo_table.h"
#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/date_time.h"
#include "platform/core/string_list.h"
#include "platform/core/utf8_text.h"
#include "platform/gui/dialog_basics.h"

namespace {

// The snapshots of the dialogs open now (one at a time, mostly).
std::vector<TRowSnapshot*>& LiveSnapshots() {
  // Holds plain pointers it does not own: the constructor adds each snapshot and the destructor
  // takes it out again, so no entry outlives its object. NoteOwnChange walks this list.
  static std::vector<TRowSnapshot*> live;
  return live;
}

// Handed out by reference so that SetConflictQuestion can swap it in place. An empty function
// means that Ask shows the box.
TConflictQuestion& ConflictQuestion() {
  static TConflictQuestion question;
  return question;
}

// The table's write lock for the length of a scope: the row read under it stays as read
// until the scope has written it. REQUIRES: the table is open.
class TWriteLockScope {
 public:
  explicit TWriteLockScope(TQvoTable& table) : table_(table) {
    // A lock already held by an outer scope is left alone: taken_ stays false and the destructor
    // does not release what this scope did not take.
    taken_ = !table_.WriteLocked();
    if (taken_) table_.SetTableWriteLock(true);
  }
  // An exception leaving a destructor during unwinding would end the program, hence the catch. The
  // second WriteLocked test skips the release when the lock has gone in the meantime.
  ~TWriteLockScope() {
    try {
      if (taken_ && table_.WriteLocked()) table_.SetTableWriteLock(false);
    } catch (...) {
      // The lock is given back either way; a failure here must not hide the original error.
    }
  }
  TWriteLockScope(const TWriteLockScope&) = delete;
  TWriteLockScope& operator=(const TWriteLockScope&) = delete;

 private:
  TQvoTable& table_;
  bool taken_;
};

// A value as the user reads it in the question.
std::string Shown(const Variant& value, TFieldType type) {
  if (value.IsNull() || value.IsEmpty()) return "(empty)";
  switch (type) {
    case TFieldType::ftBoolean:
      return value.AsBoolean() ? "Yes" : "No";
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
      const TDateTime when = value.AsDateTime();
      // A whole number has no time of day and a value between 0 and 1 has no date: 45000.0 shows a
      // date, 0.75 a time, 45000.75 both. Exactly 0 is whole, so it shows as a date.
      if (when == std::floor(when)) return FormatDateTime("ddddd", when);
      if (when > 0 && when < 1) return FormatDateTime("t", when);
      return FormatDateTime("ddddd t", when);
    }
    case TFieldType::ftGraphic:
    case TFieldType::ftBlob:
      return "(picture)";
    default:
      break;
  }
  std::string text = value.AsString();
  // Changes gives each field one line, so only the first line of a longer text is kept:
  // "Milk\nEggs" becomes "Milk...".
  const size_t line_end = text.find_first_of("\r\n");
  bool cut = line_end != std::string::npos;
  if (cut) text.resize(line_end);
  // Counted and cut in characters, not bytes, so that no multi-byte UTF-8 sequence is split. A
  // text of 60 characters stays whole; one of 61 keeps 60 and gets the dots.
  if (Utf8Length(text) > 60) {
    text = CharsToUtf8(Utf8ToChars(text).substr(0, 60));
    cut = true;
  }
  return cut ? text + "..." : text;
}

std::string CategoryNames(const std::string& ids) {
  if (ids.empty()) return "(none)";
  std::map<int, std::string> names;
  for (const TCategory& category : UserCategories()) names[category.ID] = category.Name;
  std::string shown;
  size_t from = 0;
  // The last id has no comma after it, so comma becomes the size and from ends one past it. For
  // "3,12" the passes take 0 to 1 and 2 to 4, then from is 5 and the loop stops. An id without a
  // category is shown as its number.
  while (from <= ids.size()) {
    const size_t comma = std::min(ids.find(',', from), ids.size());
    const int id = std::atoi(ids.substr(from, comma - from).c_str());
    if (!shown.empty()) shown += ", ";
    shown += names.count(id) ? names[id] : std::to_string(id);
    from = comma + 1;
  }
  return shown;
}

TConflictChoice AskInABox(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, "Warning", QString::fromStdString(text),
                  QMessageBox::NoButton, Globals.MainWindowHandle);
  QPushButton* overwrite = box.addButton("&Overwrite", QMessageBox::AcceptRole);
  QPushButton* drop = box.addButton("&Discard Mine", QMessageBox::DestructiveRole);
  QPushButton* both = box.addButton("&Keep Both", QMessageBox::AcceptRole);
  QPushButton* back = box.addButton("&Cancel", QMessageBox::RejectRole);
  // Enter picks the answer that loses neither version; Escape goes back to the dialog with nothing
  // written.
  box.setDefaultButton(both);
  box.setEscapeButton(back);
  overwrite->setToolTip("Write your changes over the other user's");
  drop->setToolTip("Keep the entry as the other user saved it");
  both->setToolTip("Keep the other user's entry and save yours as a new entry");
  back->setToolTip("Go back to your changes");
  box.exec();
  if (box.clickedButton() == overwrite) return TConflictChoice::Overwrite;
  if (box.clickedButton() == drop) return TConflictChoice::DropMine;
  if (box.clickedButton() == both) return TConflictChoice::KeepBoth;
  return TConflictChoice::BackToEdit;
}

TConflictChoice Ask(const std::string& changes) {
  const std::string text = ConflictText(changes);
  return ConflictQuestion() ? ConflictQuestion()(text) : AskInABox(text);
}

}  // namespace

// The table is held by reference and key_field as a bare pointer, so both must outlive the
// snapshot; a string literal such as the default does.
TRowSnapshot::TRowSnapshot(TQvoTable& table, int key, int entity_type, const char* key_field)
    : table_(table), key_(key), key_field_(key_field), entity_type_(entity_type) {
  {
    TTableUse row(table_);
    if (row.Find(key_field_, Variant(key_))) {
      found_ = true;
      Read(*row);
    }
  }
  // With entity_type 0 links_ and alarm_ stay empty, and Changes skips them by the same test.
  if (found_ && entity_type_ > 0) {
    links_ = Links();
    alarm_ = AlarmOf(Value("AlarmID"));
  }
  // Registered as the last step: if a read above throws, the destructor does not run, and an
  // earlier entry would leave a dangling pointer in the list.
  LiveSnapshots().push_back(this);
}

TRowSnapshot::~TRowSnapshot() {
  std::vector<TRowSnapshot*>& live = LiveSnapshots();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void TRowSnapshot::Read(TDataSet& row) { fields_ = Fields(row); }

std::vector<std::pair<std::string, Variant>> TRowSnapshot::Fields(TDataSet& row) const {
  std::vector<std::pair<std::string, Variant>> fields;
  const TFields& all = row.Fields();
  for (int i = 0; i < all.Count(); ++i) fields.emplace_back(all[i].FieldName(), all[i].Value());
  return fields;
}

// Names are compared exactly, case included. An unknown field and a snapshot whose row was not
// found both give an unassigned Variant.
Variant TRowSnapshot::Value(const std::string& field) const {
  for (const auto& [name, value] : fields_)
    if (name == field) return value;
  return Variant();
}

std::string TRowSnapshot::Links() const {
  TQvoQuery& query = dbMod->qryGetCategoriesForRecord;
  // The query object is shared through dbMod, so a result left open from earlier parameters is
  // closed before the new ones are set.
  query.Close();
  query.ParamByName("parm1").SetAsInteger(entity_type_);
  query.ParamByName("parm2").SetAsInteger(Globals.ResourceID);
  query.ParamByName("parm3").SetAsInteger(key_);
  std::string ids;
  TTableUse rows(query);
  // The ids are joined in the order the query returns them, such as "3,12". Changes compares the
  // whole strings, so the same links in another order would count as a change.
  for (rows->First(); !rows->Eof(); rows->Next())
    ids += (ids.empty() ? "" : ",") + rows->FieldByName("CategoryID").AsString();
  return ids;
}

std::string TRowSnapshot::AlarmOf(const Variant& alarm_id) const {
  // No alarm (null, unassigned or -1) and an AlarmID without a row in tblAlarms both give the
  // empty string, so the two compare as equal.
  if (alarm_id.IsNull() || alarm_id.IsEmpty() || alarm_id.AsInteger() == -1) return "";
  TTableUse alarm(dbMod->tblAlarms);
  if (!alarm.Find("ID", Variant(alarm_id.AsInteger()))) return "";
  std::string fields;
  // One line per field makes the whole alarm row comparable as a single string. A null is written
  // as "Name null" without the equals sign, so it cannot match a stored text "null".
  for (const auto& [name, value] : Fields(*alarm))
    fields += name + (value.IsNull() || value.IsEmpty() ? std::string(" null") : "=" + value.AsString()) + '\n';
  return fields;
}

std::string TRowSnapshot::Changes(TDataSet& row) const {
  std::string changes;
  const TFields& now = row.Fields();
  for (int i = 0; i < now.Count(); ++i) {
    const TField& field = now[i];
    const Variant value = field.Value();
    const Variant loaded = Value(field.FieldName());
    // Null is compared separately, so that a null and a zero or blank count as different even
    // where the values compare equal.
    if (loaded == value && loaded.IsNull() == value.IsNull()) continue;
    changes += field.FieldName() + ": " + Shown(value, field.DataType()) + "\n";
  }
  // Links and alarm are stored in other tables, so comparing the row's own fields would miss a
  // change to them. The alarm is read through the AlarmID stored now, which catches both an edited
  // alarm and a replaced one; a replaced one also has its AlarmID line from the loop above.
  if (entity_type_ > 0) {
    const std::string links = Links();
    if (links != links_) changes += "Categories: " + CategoryNames(links) + "\n";
    const TField* alarm_id = row.FindField("AlarmID");
    const std::string alarm = alarm_id ? AlarmOf(alarm_id->Value()) : "";
    if (alarm != alarm_) changes += std::string("Alarm: ") + (alarm.empty() ? "(none)" : "changed") + "\n";
  }
  // Callers take an empty result as "unchanged", so the "Saved by" line may be added only after
  // this test.
  if (changes.empty()) return changes;
  // Where the row tells who saved it last, the question says so.
  const TField* by = row.FindField("EnteredByResourceID");
  const TField* at = row.FindField("EnteredDateTime");
  if (by && at && !by->IsNull()) {
    std::string last, first;
    GetUserNames(by->AsInteger(), last, first);
    // Trim drops the stray space when one of the names is missing; with both missing nothing is
    // left and "another user" stands in.
    const std::string who = Trim(first + " " + last);
    changes = "Saved by " + (who.empty() ? std::string("another user") : who) + " on " +
              FormatDateTime("ddddd t", at->AsDateTime()) + "\n" + changes;
  }
  return changes;
}

void TRowSnapshot::NoteOwnChange(const TDataSet& table, int key, const std::string& field,
                                 const Variant& value) {
  for (TRowSnapshot* snapshot : LiveSnapshots()) {
    // Tables are matched by object address: the caller must pass the same table object the
    // snapshot was made with, not a second one opened on the same data.
    if (static_cast<const TDataSet*>(&snapshot->table_) != &table || snapshot->key_ != key) continue;
    for (auto& [name, loaded] : snapshot->fields_)
      if (name == field) loaded = value;
    // The alarm text is rebuilt from the new id, or Changes would still report the alarm. For -1
    // it becomes empty, which is also what Changes then finds.
    if (field == "AlarmID") snapshot->alarm_ = snapshot->AlarmOf(value);
  }
}

TEditSave SaveEditedRow(const TRowSnapshot& loaded, const std::function<void(TDataSet& row)>& write,
                        const std::function<void()>& save_as_new) {
  // The new entry takes the alarm the dialog showed (see AppendWithAlarmOf).
  const Variant alarm_id = loaded.Value("AlarmID");
  // Null and unassigned alarm ids bypass AppendWithAlarmOf; an id of -1 is passed on to it.
  const auto save_new = [&] {
    if (alarm_id.IsNull() || alarm_id.IsEmpty())
      save_as_new();
    else
      AppendWithAlarmOf(alarm_id.AsInteger(), save_as_new);
  };
  bool overwrite = false;
  // Each pass finds the row afresh. After Overwrite the second pass skips the comparison and
  // writes, unless the row has been deleted while the question was open; then it takes the gone
  // path.
  for (;;) {
    std::string changes;
    bool gone = false;
    {
      // The lock needs an open table, so the use comes first and, destroyed in reverse order, ends
      // last. Comparison, write and Post share one lock, so no other program can write in between.
      // The block closes before any question, so the lock is not held while the user thinks.
      TTableUse row(loaded.Table());
      TWriteLockScope lock(loaded.Table());
      if (!row.Find(loaded.KeyField(), Variant(loaded.Key()))) {
        gone = true;
      } else {
        if (!overwrite) changes = loaded.Changes(*row);
        if (changes.empty()) {
          row->Edit();
          write(*row);
          row->Post();
          return overwrite ? TEditSave::Overwritten : TEditSave::Written;
        }
      }
    }
    if (gone) {
      // Any answer but Yes drops the edit.
      if (MessageDlg(GoneText(), TMsgDlgType::mtWarning, mbYes | mbNo) != mrYes) return TEditSave::Dropped;
      save_new();
      return TEditSave::SavedAsNew;
    }
    switch (Ask(changes)) {
      case TConflictChoice::Overwrite:
        overwrite = true;
        break;
      case TConflictChoice::DropMine:
        return TEditSave::Dropped;
      case TConflictChoice::KeepBoth:
        save_new();
        return TEditSave::SavedAsNew;
      // The snapshot keeps its loaded values, so the next OK meets the same difference and asks
      // again.
      case TConflictChoice::BackToEdit:
        return TEditSave::BackToEdit;
    }
  }
}

bool DeleteLoadedRow(const TRowSnapshot& shown, const std::function<void()>& erase) {
  // Set once the user has agreed to the delete; the next pass then skips the comparison, as
  // overwrite does in SaveEditedRow.
  bool asked = false;
  for (;;) {
    std::string changes;
    {
      TTableUse row(shown.Table());
      TWriteLockScope lock(shown.Table());
      // A row already gone ends the delete without a message.
      if (!row.Find(shown.KeyField(), Variant(shown.Key()))) return false;
      if (!asked) changes = shown.Changes(*row);
      if (changes.empty()) {
        // Runs with the row found and the table still write-locked, so what was compared is what
        // gets erased.
        erase();
        return true;
      }
    }
    if (MessageDlg(DeleteChangedText(changes), TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
      return false;
    asked = true;
  }
}

std::optional<TEditSave> ExecAndSave(QDialog& form, const std::function<TEditSave()>& save) {
  for (;;) {
    // The same dialog object is run again after BackToEdit, so what the user typed is still in its
    // fields.
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    const TEditSave outcome = save();
    if (outcome != TEditSave::BackToEdit) return outcome;
  }
}

TConflictQuestion SetConflictQuestion(TConflictQuestion question) {
  // After the swap the parameter holds the previous question, which the caller can keep and
  // install again later.
  std::swap(ConflictQuestion(), question);
  return question;
}

std::string ConflictText(const std::string& changes) {
  // Each line of changes ends with its own line break, so the one that follows makes a blank line
  // before the closing question.
  return "This entry has been changed by another user since you opened it:\n\n" + changes +
         "\nOverwrite their changes with yours, discard yours, or keep both (yours saved as a new "
         "entry)?";
}

std::string GoneText() { return std::string(kEntryGone) + "\n\nSave your changes as a new entry?"; }

std::string DeleteChangedText(const std::string& changes) {
  return "This entry has been changed by another user since it was shown:\n\n" + changes +
         "\nDelete it all the same?";
}
