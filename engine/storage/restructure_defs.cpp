// Restructure definitions. This unit sits above the record layout: it knows the key sizes of
// the field types and the rules by which a changed field or index forces the stored data to
// be rebuilt, and nothing about blocks or files. The table maintenance code feeds it the
// new lists and reads back the statuses; the table-definition managers apply the result.
#include "engine/storage/restructure_defs.h"

#include <algorithm>

#include "engine/storage/common_routines.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/string_list.h"
#include "platform/db/db_error.h"

namespace {

bool IsStringType(TFieldType type) { return type == ftString || type == ftWideString; }

bool IsOneOf(TFieldType type, std::initializer_list<TFieldType> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Works on the numeric order of TRestructureStatus, so reordering the enum changes which status
// wins when item statuses are merged into a list's overall one.
TRestructureStatus MaxStatus(TRestructureStatus a, TRestructureStatus b) {
  return a > b ? a : b;
}

// The names of a ";"-separated list joined again by ";" without blanks around them.
std::string NormalFieldList(const std::string& fields) {
  std::string joined;
  for (const std::string& name : SplitFieldNames(fields)) {
    if (!joined.empty()) joined += ';';
    joined += name;
  }
  return joined;
}

// Shifts only the bytes 'a' to 'z' down by 32 ('a' 97 becomes 'A' 65). All other bytes, including
// those of multi-byte characters, must match exactly.
char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Every occurrence of from in text, compared ignoring ASCII case, replaced by to.
std::string ReplaceIgnoringCase(const std::string& text, const std::string& from,
                                const std::string& to) {
  // An empty from would match at every position without moving i forward, and the loop below would
  // never end.
  if (from.empty()) return text;
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    // The length test comes first so that text[i + k] is never read past the end; near the end of
    // text the remaining characters are simply copied.
    bool match = i + from.size() <= text.size();
    for (size_t k = 0; match && k < from.size(); ++k)
      match = FoldAscii(text[i + k]) == FoldAscii(from[k]);
    if (match) {
      // The scan goes on behind the match in text and never looks at what was inserted. Replacing
      // "A" by "AA" in "A;B" therefore gives "AA;B" and stops.
      result += to;
      i += from.size();
    } else {
      result += text[i++];
    }
  }
  return result;
}

}  // namespace

const char* RestructureStatusText(int status) {
  switch (status) {
    case rsUnchanged: return "Unchanged Item";
    case rsDefinitionOnly: return "Definition Only Changed";
    case rsNewItem: return "New Item";
    case rsDeletedItem: return "Deleted Item";
    case rsDataRequirementsChanged: return "Data Requirements Changed";
    case rsDataLossPossible: return "Data Loss Possible";
    default: return "";
  }
}

// Mind the argument order: new type first. The tests run from specific to general, and a pair that
// none of them catches ends at the string test. ftSmallint into ftInteger yields false, ftInteger
// into ftSmallint true, and ftInteger into ftString true because just one side is a string.
bool DataLossPossible(TFieldType new_type, TFieldType old_type) {
  if (IsOneOf(new_type, {ftSmallint, ftWord}) && !IsOneOf(old_type, {ftSmallint, ftWord, ftBoolean}))
    return true;
  if (IsOneOf(new_type, {ftInteger, ftAutoInc}) &&
      IsOneOf(old_type, {ftFloat, ftCurrency, ftBCD, ftTime, ftDateTime}))
    return true;
  if (new_type == ftBoolean && old_type != ftBoolean) return true;
  if (IsOneOf(new_type, {ftCurrency, ftBCD}) && IsOneOf(old_type, {ftFloat, ftTime, ftDateTime}))
    return true;
  // Unequal means exactly one side is a blob; a change between two blob types passes on to the
  // string test, as does one between two non-blob types.
  if (IsBlobFieldType(new_type) != IsBlobFieldType(old_type)) return true;
  return IsStringType(new_type) != IsStringType(old_type);
}

// ---------------------------------------------------------------------------------------
// Field definitions

void TRestructureFieldDef::Assign(const TFieldDef& def) {
  name_ = def.Name();
  data_type_ = def.DataType();
  size_ = def.Size();
  precision_ = def.Precision();
  required_ = def.Required();
  // The link to the existing field is kept apart from name_, so a later SetName leaves it alone
  // and ComputeChanges can tell a renamed field from a new one.
  source_name_ = def.Name();
}

void TRestructureFieldDef::Assign(const TRestructureFieldDef& source) {
  if (&source == this) return;
  *this = source;
}

void TRestructureFieldDef::AssignTo(TFieldDef& def) const {
  def.SetName(name_);
  def.SetDataType(data_type_);
  def.SetSize(size_);
  def.SetPrecision(precision_);
  def.SetRequired(required_);
}

// The item starts without a source name, so ComputeChanges classes it as rsNewItem unless the
// caller sets one. Precision and Required keep their defaults. The list owns the returned item;
// later Add calls do not move it, but Clear or Delete frees it.
TRestructureFieldDef* TRestructureFieldDefs::AddFieldDef(const std::string& name, TFieldType type,
                                                         int size) {
  TRestructureFieldDef* item = Add();
  item->SetName(name);
  item->SetDataType(type);
  item->SetSize(size);
  return item;
}

// Pointers to earlier items are invalid after the Clear. The overall status, the log and the
// source list of this object stay as they were.
void TRestructureFieldDefs::Assign(const TFieldDefs& defs) {
  Clear();
  for (int i = 0; i < defs.Count(); ++i) Add()->Assign(defs[i]);
}

void TRestructureFieldDefs::Assign(const TRestructureFieldDefs& source) {
  // Without this test, assigning a list to itself would clear the items before they could be
  // copied.
  if (&source == this) return;
  Clear();
  for (const auto& item : source.items_) Add()->Assign(*item);
}

void TRestructureFieldDefs::AssignTo(TFieldDefs& defs) const {
  defs.Clear();
  for (const auto& item : items_) item->AssignTo(defs.AddFieldDef());
}

const TFieldDef& TRestructureFieldDefs::FindSource(const std::string& name) const {
  // A missing source list is treated like an unknown name: both give -1 and end in the same error.
  const int index = field_defs_ ? field_defs_->IndexOf(name) : -1;
  if (index < 0) DatabaseError(Format("Field '%s' not found", name.c_str()));
  return (*field_defs_)[index];
}

// Takes the count difference as a lower bound, classes each item against its source, then looks
// for existing fields that nobody uses. The overall status only rises along the way. It throws
// when an item names a source that does not exist, leaving later items with their former statuses.
void TRestructureFieldDefs::ComputeChanges(const TFieldDefs* existing) {
  status_ = rsUnchanged;
  auto log_item = [this](const TRestructureFieldDef& item) {
    WriteLog("Field Def: " + item.Name() + " status: " + RestructureStatusText(item.Status()));
  };
  if (!existing) {
    // With no existing table, a source name is ignored and every item counts as new; the overall
    // status is rsNewItem even for an empty list.
    for (const auto& item : items_) {
      item->SetStatus(rsNewItem);
      log_item(*item);
    }
    status_ = rsNewItem;
  } else {
    // A source list set beforehand stays in use for looking up sources and their positions, while
    // the counts and the deletion check read existing.
    if (!field_defs_) field_defs_ = existing;
    // Equal counts prove nothing, since one field may have been dropped and another added; the
    // loops below find such cases.
    if (existing->Count() < Count()) status_ = rsNewItem;
    if (existing->Count() > Count()) status_ = rsDeletedItem;
    for (size_t position = 0; position < items_.size(); ++position) {
      TRestructureFieldDef& item = *items_[position];
      TRestructureStatus status;
      if (item.SourceName().empty()) {
        status = rsNewItem;
      } else {
        const TFieldDef& source = FindSource(item.SourceName());
        const int source_position = field_defs_->IndexOf(source.Name());
        // Order matters: a lossy type change is tested first, then size, which is only comparable
        // within one type. For a string of 20, a new size of 10 gives rsDataLossPossible, 30 gives
        // rsDataRequirementsChanged, and 20 goes on to the definition check. A harmless type
        // change, such as ftInteger to ftFloat, also ends in rsDataRequirementsChanged.
        if (DataLossPossible(item.DataType(), source.DataType())) {
          status = rsDataLossPossible;
        } else if (item.DataType() == source.DataType() && item.Size() < source.Size()) {
          status = rsDataLossPossible;
        } else if (item.DataType() == source.DataType() && item.Size() == source.Size()) {
          // The name is compared exactly, so a change of case alone counts. Inserting a field at
          // the front shifts the others, and each otherwise unchanged one becomes
          // rsDefinitionOnly.
          const bool changed = item.Name() != source.Name() ||
                               static_cast<int>(position) != source_position ||
                               item.Required() != source.Required();
          status = changed ? rsDefinitionOnly : rsUnchanged;
        } else {
          status = rsDataRequirementsChanged;
        }
      }
      item.SetStatus(status);
      log_item(item);
      status_ = MaxStatus(status_, status);
    }
    // A field no item takes its data from is deleted: its data goes, so the rows are
    // rebuilt. A higher status already reached (data loss) is kept.
    for (int i = 0; i < existing->Count(); ++i) {
      const std::string& name = (*existing)[i].Name();
      const bool used = std::any_of(items_.begin(), items_.end(), [&name](const auto& item) {
        return !item->SourceName().empty() && SameText(item->SourceName(), name);
      });
      if (used) continue;
      WriteLog("Prior Field Def: " + name + " status: " + RestructureStatusText(rsDeletedItem));
      // Dropping C from A, B, C first gives rsDeletedItem (3) through the counts and is raised
      // here to rsDataRequirementsChanged (4).
      status_ = MaxStatus(status_, rsDataRequirementsChanged);
    }
  }
  WriteLog(std::string("FieldDefs: Change status is - ") + RestructureStatusText(status_));
}

// ---------------------------------------------------------------------------------------
// Index definitions

void TRestructureIndexDef::Assign(const TIndexDef& def) {
  options_ = def.Options();
  fields_ = def.Fields();
  case_ins_fields_ = def.CaseInsFields();
  desc_fields_ = def.DescFields();
  name_ = def.Name();
  // The source is remembered by address, not by name, so def must stay alive and in place for as
  // long as this item is classified against it.
  source_ = &def;
}

void TRestructureIndexDef::Assign(const TRestructureIndexDef& source) {
  if (&source == this) return;
  *this = source;
}

void TRestructureIndexDef::AssignTo(TIndexDef& def) const {
  def.SetName(name_);
  def.SetOptions(options_);
  def.SetFields(fields_);
  def.SetCaseInsFields(case_ins_fields_);
  def.SetDescFields(desc_fields_);
}

// No source is set, so ComputeChanges treats the item as a new index. The extra lists are filled
// only here; changing the options later does not adjust them.
TRestructureIndexDef* TRestructureIndexDefs::AddIndexDef(const std::string& name,
                                                         const std::string& fields,
                                                         TIndexOptions options) {
  TRestructureIndexDef* item = Add();
  item->SetName(name);
  item->SetFields(fields);
  item->SetOptions(options);
  if (options & ixCaseInsensitive) item->SetCaseInsFields(fields);
  if (options & ixDescending) item->SetDescFields(fields);
  return item;
}

void TRestructureIndexDefs::Assign(const TIndexDefs& defs) {
  Clear();
  for (int i = 0; i < defs.Count(); ++i) Add()->Assign(defs[i]);
}

void TRestructureIndexDefs::Assign(const TRestructureIndexDefs& source) {
  // Guards against clearing the very items to be copied. The copies point to the same existing
  // index definitions as the originals.
  if (&source == this) return;
  Clear();
  for (const auto& item : source.items_) Add()->Assign(*item);
}

void TRestructureIndexDefs::AssignTo(TIndexDefs& defs) const {
  defs.Clear();
  for (const auto& item : items_) item->AssignTo(defs.AddIndexDef());
}

// All three lists change together because Validate looks up each of their names. Only the index
// lists are touched; the matching field item has to be renamed by the caller, or Validate throws.
void TRestructureIndexDefs::RenameField(const std::string& old_name, const std::string& new_name) {
  for (const auto& item : items_) {
    item->SetFields(ReplaceIgnoringCase(item->Fields(), old_name, new_name));
    item->SetCaseInsFields(ReplaceIgnoringCase(item->CaseInsFields(), old_name, new_name));
    item->SetDescFields(ReplaceIgnoringCase(item->DescFields(), old_name, new_name));
  }
}

void TRestructureIndexDefs::Validate(const TRestructureFieldDefs& field_defs) const {
  for (const auto& item : items_) {
    // Each list is measured on its own, with key_size starting again at 0, and the first violation
    // throws. An empty list passes.
    for (const std::string* list : {&item->Fields(), &item->CaseInsFields(), &item->DescFields()}) {
      const std::vector<std::string> names = SplitFieldNames(*list);
      int key_size = 0;
      for (const std::string& name : names) {
        const TRestructureFieldDef* field = field_defs.Find(name);
        if (!field)
          throw Exception(Format(
              "The field '%s' in index '%s' was not found in the table field definitions.",
              name.c_str(), item->Name().c_str()));
        key_size += CoreDataSize(field->DataType());
        // Strings add their declared length to CoreDataSize: one byte per character for ftString,
        // two for ftWideString, so a wide string of 100 adds 200.
        if (field->DataType() == ftString) key_size += field->Size();
        if (field->DataType() == ftWideString) key_size += 2 * field->Size();
      }
      // Both limits are inclusive: a key of exactly 500 bytes or 32 fields is accepted.
      if (key_size > maximum_key_size_)
        throw Exception(Format("The Index '%s' with fields '%s' has exceeded the maximum key size of %d",
                               item->Name().c_str(), list->c_str(), maximum_key_size_));
      if (static_cast<int>(names.size()) > maximum_key_field_count_)
        throw Exception(Format(
            "The Index '%s' with fields '%s' has exceeded the maximum key field count of %d",
            item->Name().c_str(), list->c_str(), maximum_key_field_count_));
    }
  }
  WriteLog("IndexDefs: Validation OK");
}

// Anything that forces a rebuild outranks a mere name change, which is held in status until the
// field and list checks are through. Relies on the field statuses already being computed.
TRestructureStatus TRestructureIndexDefs::ItemStatus(const TRestructureIndexDef& item,
                                                     int position, const TIndexDefs& existing,
                                                     const TRestructureFieldDefs& field_defs) const {
  const TIndexDef* source = item.Source();
  if (!source) {
    WriteLog("New Index Def: " + item.Name());
    return rsNewItem;
  }
  int source_position = -1;
  // Compares addresses, so existing must be the same list object the items were assigned from.
  // With an equal copy the position stays -1, and the index is classed as changed.
  for (int i = 0; i < existing.Count(); ++i)
    if (&existing[i] == source) source_position = i;
  if (item.Options() != source->Options() || position != source_position) {
    WriteLog("Index Def: " + item.Name() + " - Options or position changed");
    return rsDataRequirementsChanged;
  }
  TRestructureStatus status = rsUnchanged;
  // Unlike field names, index names are compared without regard to case, so "ByName" to "BYNAME"
  // leaves the index unchanged.
  if (!SameText(item.Name(), source->Name())) {
    WriteLog("Index Def: " + item.Name() + " - Name changed");
    status = rsDefinitionOnly;
  }
  for (const std::string& name : SplitFieldNames(item.Fields())) {
    const TRestructureFieldDef* field = field_defs.Find(name);
    if (!field)
      throw Exception(Format(
          "The field '%s' in index '%s' was not found in the table field definitions - %s",
          name.c_str(), item.Name().c_str(), item.Fields().c_str()));
    // A renamed or moved field (rsDefinitionOnly) leaves the index alone; a new field or one with
    // changed data affects its keys. The loop does not stop at the first hit, so every such field
    // is logged.
    if (field->Status() > rsDefinitionOnly) {
      WriteLog("Index Def: " + item.Name() + " - Changed field: " + field->Name());
      status = rsDataRequirementsChanged;
    }
  }
  if (status >= rsDataRequirementsChanged) return status;

  // The lists in the names of the existing fields, compared with the existing index's.
  auto translated = [&field_defs](const std::string& fields) {
    std::string joined;
    for (const std::string& name : SplitFieldNames(fields)) {
      const TRestructureFieldDef* field = field_defs.Find(name);
      if (!field) throw Exception("The field definition cannot be found " + name);
      if (!joined.empty()) joined += ';';
      joined += field->SourceName();
    }
    return joined;
  };
  const struct {
    const char* text;
    const std::string& now;
    const std::string& before;
  } lists[] = {
      {"Index Def fields changed: ", item.Fields(), source->Fields()},
      {"Index Def case insensitive fields changed: ", item.CaseInsFields(), source->CaseInsFields()},
      {"Index Def descending fields changed: ", item.DescFields(), source->DescFields()},
  };
  for (const auto& list : lists) {
    const std::string now = translated(list.now);
    // Normalising the old list the same way makes blanks around names irrelevant, but order still
    // counts: "A;B" and "B;A" are different keys.
    const std::string before = NormalFieldList(list.before);
    if (!SameText(now, before)) {
      WriteLog(list.text + item.Name() + " from " + before + " to " + now);
      return rsDataRequirementsChanged;
    }
  }
  return status;
}

void TRestructureIndexDefs::ComputeChanges(const TIndexDefs* existing,
                                           const TRestructureFieldDefs& field_defs) {
  // Runs before any status is changed, so a rejected index list leaves the previous results
  // intact. It also guarantees that ItemStatus finds each field name.
  Validate(field_defs);
  status_ = rsUnchanged;
  if (!existing) {
    for (const auto& item : items_) item->SetStatus(rsNewItem);
    status_ = rsNewItem;
  } else {
    // As with the fields, the count difference only sets a lower bound that the item statuses and
    // the deletion check can raise.
    if (existing->Count() < Count()) status_ = rsNewItem;
    if (existing->Count() > Count()) status_ = rsDeletedItem;
    for (size_t position = 0; position < items_.size(); ++position) {
      TRestructureIndexDef& item = *items_[position];
      item.SetStatus(ItemStatus(item, static_cast<int>(position), *existing, field_defs));
      WriteLog("Index Def: '" + item.Name() + "' status: " + RestructureStatusText(item.Status()));
      status_ = MaxStatus(status_, item.Status());
    }
    // Catches an index that was dropped while another was added: the counts are equal and the new
    // item alone would give only rsNewItem, but the unused source raises the result to
    // rsDataRequirementsChanged.
    for (int i = 0; i < existing->Count(); ++i) {
      const TIndexDef* def = &(*existing)[i];
      const bool used = std::any_of(items_.begin(), items_.end(),
                                    [def](const auto& item) { return item->Source() == def; });
      if (used) continue;
      status_ = MaxStatus(status_, rsDataRequirementsChanged);
      WriteLog("Prior Index Def: " + def->Name() + " status: " + RestructureStatusText(rsDeletedItem));
    }
  }
  WriteLog(std::string("IndexDefs: Change status is - ") + RestructureStatusText(status_));
}
