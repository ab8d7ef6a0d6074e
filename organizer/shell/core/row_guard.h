// Two programs on one entry: what an item dialog loaded of a stored row is checked again when
// the dialog saves it or the user deletes the entry, so that no program undoes another's
// change without a word.
//
// TRowSnapshot keeps every stored field of one row, and, for an item, its category links and
// the fields of its alarm row: what the user saw. SaveEditedRow reads the row again under the
// table's write lock: unchanged, the dialog's values are written at once; changed by another
// program, the user chooses to overwrite it, to drop the edit or to keep both (the edit saved
// as a new entry); gone, the user is told so and offered to save the edit as a new entry.
// DeleteLoadedRow does the same for a delete the user confirmed. The questions are
// injectable: tests answer them without a window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/variant.h"

class QDialog;
class TDataSet;
class TQvoTable;

// The message of an entry another program removed (or that expired on the board).
inline constexpr char kEntryGone[] =
    "Record no longer exists, it has either expired or been removed by another user";

class TRowSnapshot {
 public:
  // Reads the row of table whose key_field equals key: every stored field; with entity_type
  // (1..6) also the user's category links of that entity and the row of its AlarmID in
  // Alarms. Found() is false when there is no such row.
  TRowSnapshot(TQvoTable& table, int key, int entity_type = 0, const char* key_field = "ID");
  ~TRowSnapshot();
  TRowSnapshot(const TRowSnapshot&) = delete;
  TRowSnapshot& operator=(const TRowSnapshot&) = delete;

  bool Found() const { return found_; }
  TQvoTable& Table() const { return table_; }
  int Key() const { return key_; }
  const char* KeyField() const { return key_field_; }
  // The loaded value of field (Unassigned when the row has no such field).
  Variant Value(const std::string& field) const;

  // What another program changed since the snapshot, one line per changed field with the
  // value stored now ("Categories" and "Alarm" for the links and the alarm); empty when
  // nothing changed. row stands on the stored row.
  std::string Changes(TDataSet& row) const;

  // This program itself wrote value into field of the row key of table while a dialog had it
  // open (the alarm editor's Delete clears AlarmID): the snapshots of that row take it up, so
  // that their save does not see it as another program's change.
  static void NoteOwnChange(const TDataSet& table, int key, const std::string& field,
                            const Variant& value);

 private:
  void Read(TDataSet& row);
  std::vector<std::pair<std::string, Variant>> Fields(TDataSet& row) const;
  std::string Links() const;  // the category links, in order
  std::string AlarmOf(const Variant& alarm_id) const;  // the alarm row's fields

  TQvoTable& table_;  // not owned
  int key_;
  const char* key_field_;
  int entity_type_;
  bool found_ = false;
  std::vector<std::pair<std::string, Variant>> fields_;  // name and value, in field order
  std::string links_;
  std::string alarm_;
};

// How a save of an edited entry ended.
enum class TEditSave {
  Written,      // the row was as loaded; the edit is in it
  Overwritten,  // another program had changed it; the user chose to write the edit over it
  SavedAsNew,   // the edit went into a new entry (keep both, or the row was gone)
  Dropped,      // nothing was written
  BackToEdit,   // the user went back to the dialog; nothing was written
};

// Saves the edit of the row loaded holds. write puts the dialog's values into the row, which
// is in edit mode (SaveEditedRow posts it). save_as_new stores the values as a new entry with
// everything that belongs to it (occurrences, categories, picture); an item's new entry takes
// the alarm the dialog showed (AppendWithAlarmOf).
TEditSave SaveEditedRow(const TRowSnapshot& loaded, const std::function<void(TDataSet& row)>& write,
                        const std::function<void()>& save_as_new);

// After the user confirmed deleting the entry shown holds: erase removes it, under the write
// lock of its table, when it is as shown or when the user, told that another program changed
// it, still wants it gone. False when nothing was erased (the user kept it, or it was gone
// already).
bool DeleteLoadedRow(const TRowSnapshot& shown, const std::function<void()>& erase);

// Runs form modally and save after each OK, until save ends otherwise than BackToEdit; the
// outcome, or nothing when the form was cancelled.
std::optional<TEditSave> ExecAndSave(QDialog& form, const std::function<TEditSave()>& save);
// Whether an edit's values are in the entry's own row (the links beside it are to follow).
inline bool WrittenInPlace(TEditSave outcome) {
  return outcome == TEditSave::Written || outcome == TEditSave::Overwritten;
}

// The question when another program changed the entry: the choice of the user.
enum class TConflictChoice { Overwrite, DropMine, KeepBoth, BackToEdit };
// Asked with the text of the question (what changed in the entry).
using TConflictQuestion = std::function<TConflictChoice(const std::string& text)>;
// Installs question in place of the box (an empty one restores the box); returns the one it
// replaces.
TConflictQuestion SetConflictQuestion(TConflictQuestion question);

// The texts of the questions.
std::string ConflictText(const std::string& changes);
std::string GoneText();
std::string DeleteChangedText(const std::string& changes);
