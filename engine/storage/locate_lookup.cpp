// Locate and lookup on the engine dataset: the search of the first record whose fields equal
// given values. The longest leading key prefix the searched fields cover is sought in the
// chosen index, then records are read forward from there and every searched field compared
// (optionally without case and as prefixes) until one matches. The base table chooses the
// index and fills the search buffer; this unit runs the search.
#include <algorithm>
#include <cstring>

#include "engine/storage/binary_le.h"
#include "engine/storage/dataset_read_scope.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/qvo_base_table.h"
#include "engine/storage/qvo_dataset.h"
#include "engine/storage/record_mgr.h"
#include "platform/core/string_list.h"

namespace {

template <class T>
int Sign(T a, T b) {
  // Only "<" is used, so two doubles that have no order, as when one is NaN, come out as equal.
  return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T>
T Load(const uint8_t* at) {
  T value;
  // Copying the bytes avoids a misaligned read, since a field's offset in the record need not suit
  // the alignment of T.
  std::memcpy(&value, at, sizeof(T));
  return value;
}

// Null gets code 3 and other flags keep their value, so the difference of two codes orders null
// against non-null: null against a flag of 0 gives 3, the reverse gives -3.
int NullCode(uint8_t flag) { return flag == kNullFlagNull ? 3 : flag; }

}  // namespace

int TQvoDataSet::InternalCompareRecords(const uint8_t* search_buffer, const uint8_t* record,
                                        int& field_index, bool partial, bool case_insensitive,
                                        const TSearchFields& fields) const {
  // Stays -1 when all fields are equal; otherwise it receives the position of the first field that
  // differs, which decides the result.
  field_index = -1;
  for (int i = 0; i < fields.Count(); ++i) {
    const TSearchFieldItem& f = *fields.GetItem(i);
    const int a_code = NullCode(search_buffer[f.NullFlagOffset]);
    const int b_code = NullCode(record[f.NullFlagOffset]);
    int result = a_code - b_code;
    // Values are compared only when both sides have the same code and are not null. Two nulls
    // therefore count as equal, and a search for null finds records whose field is null.
    if (result == 0 && a_code != 3) {
      const uint8_t* a = search_buffer + f.DataOffset;
      const uint8_t* b = record + f.DataOffset;
      switch (f.DataType()) {
        case ftString:
        {
          // A partial key matches the record's text up to the search text's length.
          const int length_a = GetLE16(search_buffer + f.SizeMarkerOffset);
          int length_b = GetLE16(record + f.SizeMarkerOffset);
          // With the search text "Smi" and the record text "Smith", length_b drops from 5 to 3 and
          // only "Smi" is compared. A record text shorter than the search text keeps its own
          // length.
          if (partial && length_b > length_a) length_b = length_a;
          result = collation_(a, b, length_a, length_b, case_insensitive, partial);
        }
          result = result < 0 ? -1 : (result > 0 ? 1 : 0);
          break;
        case ftSmallint: result = Sign(Load<int16_t>(a), Load<int16_t>(b)); break;
        case ftWord: result = Sign(Load<uint16_t>(a), Load<uint16_t>(b)); break;
        case ftInteger:
        case ftAutoInc: result = Sign(Load<int32_t>(a), Load<int32_t>(b)); break;
        case ftBoolean: result = Sign(a[0], b[0]); break;
        case ftFloat:
        case ftCurrency:
        case ftDate:
        case ftTime:
        case ftDateTime: result = Sign(Load<double>(a), Load<double>(b)); break;
        default:
          RaiseEngineError(10000, "TQvoDataSet.InternalCompareRecords",
                           FieldTypeName(f.DataType()), this);
      }
    }
    // The sign is turned to follow index order: 5 against 3 gives 1, but in a descending key 5
    // comes first, so the result becomes -1.
    if (f.KeyDescending) result = -result;
    if (result != 0) {
      field_index = i;
      return result;
    }
  }
  return 0;
}

bool TQvoDataSet::PrefixDiffersInCaseOnly(const uint8_t* search_buffer, const uint8_t* record,
                                          const TSearchFieldItem& field) const {
  // Texts that differ only in case interleave in index order ("smith" sorts before "Smith"
  // but "Smaa" before "smith"), so a prefix that matches but for case is not yet passed.
  if (field.DataType() != ftString) return false;
  const int length_a = GetLE16(search_buffer + field.SizeMarkerOffset);
  // The record's text is cut to the search text's length, so the comparison without case covers
  // just the prefix. A shorter record text is compared as it is.
  const int length_b = std::min<int>(GetLE16(record + field.SizeMarkerOffset), length_a);
  return collation_(search_buffer + field.DataOffset, record + field.DataOffset, length_a,
                    length_b, true, true) == 0;
}

// Reads forward from the index's current entry, so the caller must have positioned the index
// first. It returns 0 with the record in result_buffer, or a nonzero value with result_buffer
// untouched. The index cursor moves along with the scan.
int TQvoDataSet::LocateScan(const uint8_t* search_buffer, uint8_t* result_buffer, bool partial,
                            bool case_insensitive, TIndexItem& index,
                            const TSearchFields& fields) {
  // The range's ends are tested as cursor positions only when the scan runs on the current index.
  const bool ranged = range_active_ && &index == index_manager_->CurrentIndex();
  if (range_active_ && (!range_non_empty_ || (ranged && CursorAfterRangeEnd()))) return -1;
  // Records are read into a separate buffer because the caller may pass one buffer as both
  // search_buffer and result_buffer, as LocateRecord does. Reading straight into it would destroy
  // the search values after the first record.
  std::vector<uint8_t> scratch(static_cast<size_t>(record_buffer_size_));
  int result = -1;
  for (;;) {
    record_mgr_->ReadRecord(index.CurrentRecAddr(), scratch.data(), false);
    int field_index = -1;
    result = InternalCompareRecords(search_buffer, scratch.data(), field_index, partial,
                                    case_insensitive, fields);
    if (result == 0) {
      // The trailer is set before the copy, so the caller receives the record number and address
      // along with the data.
      SetRecBufTrailer(scratch.data(), index.RecNo(), index.CurrentRecAddr());
      std::memcpy(result_buffer, scratch.data(), scratch.size());
      return 0;
    }
    if (result > 0 && fields.GetItem(field_index)->IndexCovered &&
        !(partial && !case_insensitive && PrefixDiffersInCaseOnly(search_buffer, scratch.data(),
                                                                   *fields.GetItem(field_index))))
      return result;
    // At the end of the index the last comparison is returned. It is nonzero here, and the caller
    // tests only for 0.
    if (!index.Next()) return result;
    if (ranged && CursorAfterRangeEnd()) return result;
  }
}

bool TQvoDataSet::DoLocate(const std::string& index_name, uint8_t* search_buffer, bool go_to,
                           bool use_index, TLocateOptions options,
                           std::vector<std::string> field_names, uint8_t* result_buffer) {
  // Without use_index the index_name argument is ignored and the current index is searched.
  const std::string name = use_index ? index_name : current_index_name_;
  TIndexItem* found_index = index_manager_->FindIndex(name);
  if (!found_index) RaiseEngineErrorFmt(9997, "TQvoDataSet.DoLocate", this, "Index %s", name.c_str());
  TIndexItem& index = *found_index;
  const bool case_insensitive = (options & loCaseInsensitive) != 0;
  const bool partial = (options & loPartialKey) != 0;
  // This call must precede the copy into scratch, so that any change it makes to search_buffer
  // reaches both buffers.
  MarkUnsetKeyFields(search_buffer, name, field_names, false);
  TReadScope lock(*this);
  // The seek and the comparison need different buffers. Key fields outside the prefix are opened
  // in scratch below, while search_buffer keeps their real search values for LocateScan.
  std::vector<uint8_t> scratch(search_buffer, search_buffer + record_buffer_size_);

  // The searched names in key order where they hold key fields.
  const int n = static_cast<int>(field_names.size());
  for (int k = 0; k < index.KeyFields.Count(); ++k) {
    const TKeyFieldItem* key = index.KeyFields.GetItem(k);
    for (int p = 0; p < n; ++p) {
      if (p != k && k < n && SameText(field_names[static_cast<size_t>(p)], key->FieldName)) {
        // For an index on City;Name and a search for Name;City, the first pass swaps the names
        // into City;Name. Only names move: the values lie in the buffer at their fields' offsets,
        // so they need no reordering.
        std::swap(field_names[static_cast<size_t>(p)], field_names[static_cast<size_t>(k)]);
        break;
      }
    }
  }
  TSearchFields fields;
  TInternalFields& table_fields = record_mgr_->Fields();
  // Counts the leading key fields that the seek can use. For an index on City;Name;Zip and a
  // search for City;Zip, City matches but Zip does not match Name, so prefix is 1 and Zip is
  // checked only during the scan.
  int prefix = 0;
  for (; prefix < n && prefix < index.KeyFields.Count(); ++prefix) {
    const TKeyFieldItem* key = index.KeyFields.GetItem(prefix);
    if (key->Hidden || !SameText(field_names[static_cast<size_t>(prefix)], key->FieldName)) break;
    // In a key field that sorts with case, texts that differ only in case can lie apart, so a
    // search without case cannot seek on it and the prefix ends here.
    if (case_insensitive && key->DataType == ftString && !key->CaseInsensitive) break;
  }
  for (int p = 0; p < n; ++p) {
    const std::string& field_name = field_names[static_cast<size_t>(p)];
    const TInternalFieldItem* source = table_fields.FindField(field_name);
    if (!source) RaiseEngineError(10116, "TQvoDataSet.DoLocate", field_name, this);
    TSearchFieldItem* item = fields.Add();
    item->Assign(*source);
    // The names in the prefix come first in fields, so InternalCompareRecords meets the covered
    // fields before the others. Outside the prefix only equality matters, so the descending flag
    // stays off there.
    item->IndexCovered = p < prefix;
    item->KeyDescending = p < prefix && index.KeyFields.GetItem(p)->Descending;
  }
  // Key fields outside the prefix are left open so that the seek uses the prefix only.
  for (int k = prefix; k < index.KeyFields.Count(); ++k) {
    const TKeyFieldItem* key = index.KeyFields.GetItem(k);
    if (!key->Hidden) scratch[static_cast<size_t>(key->NullFlagOffset)] = kNullFlagOpenLow;
  }
  SetTrailerDWord(scratch.data(), 8, kNullFlagOpenLow);

  // The seek only finds a starting point. With a prefix of 0 no searched value narrows it, and
  // LocateScan does all the selecting.
  bool found = InternalSearchOnly(scratch.data(), stFirstAtOrAbove, nullptr, name) == 0;
  if (found && range_active_) {
    if (!range_non_empty_) {
      found = false;
    } else if (&index == index_manager_->CurrentIndex() && CursorBeforeRangeStart()) {
      // The seek knows nothing of the range's start, so an entry ahead of it is left by moving the
      // cursor to the range. If that move fails, nothing is found.
      found = MoveToRangeEnd(0);
    }
  }
  if (found)
    found = LocateScan(search_buffer, result_buffer, partial, case_insensitive, index, fields) == 0;
  // Finding the record moves only the index. To make it the dataset's current record, its buffer
  // is copied and sought again exactly, and a failure of that second search makes the whole call
  // return false.
  if (go_to && found) {
    CopyRecBufFrom(result_buffer);
    found = DataSetFind(stExact, name, nullptr);
  }
  return found;
}

// ---- the base table's side: field resolution and the choice of the index

int TQvoBaseTable::CountIndexPrefixMatch(const std::vector<TField*>& locate_fields,
                                         const std::vector<TField*>& index_fields,
                                         TLocateOptions options,
                                         const TIndexDef& index_def) const {
  // Fields are matched strictly by position: A;B against an index on A;B;C counts 2, but B;A
  // counts 0.
  int count = 0;
  const bool case_insensitive = (options & loCaseInsensitive) != 0;
  for (size_t i = 0; i < locate_fields.size() && i < index_fields.size(); ++i) {
    if (locate_fields[i] != index_fields[i]) break;
    if (case_insensitive && locate_fields[i]->DataType() == ftString &&
        !index_def.HasOption(ixCaseInsensitive)) {
      // An index without the overall option can still list single fields as case-insensitive. A
      // string field missing from that list ends the count, as the index order would not serve a
      // search without case.
      TStringList names;
      SemicolonTextToList(index_def.CaseInsFields(), names);
      bool listed = false;
      for (int k = 0; k < names.Count(); ++k)
        if (SameText(names[k], locate_fields[i]->FieldName())) listed = true;
      if (!listed) break;
    }
    ++count;
  }
  return count;
}

bool TQvoBaseTable::FindIndexForLocate(const std::vector<TField*>& fields, int& field_count,
                                       int& matched, std::string& index_name,
                                       TLocateOptions options) {
  // The current index is the fallback, so index_name is set even when the function returns false.
  index_name = CurrentIndexName();
  matched = 0;
  field_count = 0;
  for (int d = 0; d < IndexDefs().Count(); ++d) {
    const TIndexDef& def = IndexDefs()[d];
    std::vector<TField*> index_fields;
    for (const std::string& name : def.FieldList()) {
      TField* field = FindField(name);
      if (!field) {
        // One name that cannot be resolved rules out the whole index: the emptied list gives a
        // count of 0.
        index_fields.clear();
        break;
      }
      index_fields.push_back(field);
    }
    int count = 0;
    try {
      count = CountIndexPrefixMatch(fields, index_fields, options, def);
    } catch (...) {
      count = 0;
    }
    const bool exact = count == static_cast<int>(fields.size()) &&
                       count == static_cast<int>(index_fields.size());
    // A longer match replaces the best so far, and an exact one wins even on a tie. Searching A;B
    // with indexes on A, on A;B;C and on A;B gives counts 1, 2 and 2; the third is chosen because
    // it has no further fields.
    if (count > matched || exact) {
      matched = count;
      index_name = def.Name();
      field_count = static_cast<int>(index_fields.size());
    }
    if (exact) break;
  }
  return matched > 0;
}

bool TQvoBaseTable::LocateRecord(const std::string& key_fields, const Variant& key_values,
                                 bool go_to, TLocateOptions options) {
  CheckBrowseMode();
  CursorPosChanged();
  // The field writes below depend on this temporary state, and DoLocate then takes the search
  // values from filter_buffer_. Both the normal and the failing path must restore the saved state.
  const TDataSetState saved = SetTempState(TDataSetState::dsFilter);
  bool found = false;
  try {
    InitRecBuf(filter_buffer_.data(), false);
    const std::vector<TField*> fields = GetFieldList(key_fields);
    std::vector<std::string> names;
    for (size_t i = 0; i < fields.size(); ++i) {
      TField* field = fields[i];
      if (field->FieldKind() != TFieldKind::fkData || EngineFieldIndex(field) < 0)
        RaiseEngineError(10000, "TQvoBaseTable.LocateRecord", field->FieldName(), this);
      // A single field takes the whole variant, while several fields take one array element each.
      // Missing elements become null: A;B;C with two values searches for a null C, and a value
      // that is no array makes all of them null.
      const Variant& value = fields.size() == 1 ? key_values
                             : key_values.IsArray() && i < static_cast<size_t>(key_values.ElementCount())
                                 ? key_values.Elements()[i]
                                 : Variant::Null();
      if (VarIsNull(value) || value.IsEmpty())
        field->Clear();
      else
        field->SetValue(value);
      names.push_back(field->FieldName());
    }
    int field_count = 0;
    int matched = 0;
    std::string index_name;
    bool use_index = FindIndexForLocate(fields, field_count, matched, index_name, options);
    if (!use_index && IndexDefs().Count() == 0) index_name = CurrentIndexName();
    use_index = true;
    // The same buffer goes in with the search values and comes out with the record found, which is
    // where Lookup reads it.
    found = DoLocate(index_name, filter_buffer_.data(), go_to, use_index, options, names,
                     filter_buffer_.data());
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return found;
}

bool TQvoBaseTable::Locate(const std::string& key_fields, const Variant& key_values,
                           TLocateOptions options) {
  // This runs before the search, so it happens even when no record is found; the after-scroll step
  // follows only a successful move.
  DoBeforeScroll();
  const bool found = LocateRecord(key_fields, key_values, true, options);
  if (found) {
    ResyncToCurrent(true);
    DoAfterScroll();
  }
  return found;
}

Variant TQvoBaseTable::Lookup(const std::string& key_fields, const Variant& key_values,
                              const std::string& result_fields) {
  Variant result = Variant::Null();
  // Passing false leaves the dataset on its current record, and options of 0 demand full-length
  // matches with case. Without a match the result is null.
  if (!LocateRecord(key_fields, key_values, false, 0)) return result;
  const TDataSetState saved = SetTempState(TDataSetState::dsCalcFields);
  try {
    // Calculated fields must be filled in before the values are read, since result_fields may name
    // them.
    CalculateFields(filter_buffer_.data());
    result = FieldValues(result_fields);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return result;
}
