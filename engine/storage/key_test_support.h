// Test and benchmark support: the key field of an index over a laid-out record field, as
// table creation makes it.
#pragma once

#include <string>

#include "engine/storage/key_fields.h"
#include "engine/storage/record_layout.h"

inline TKeyFieldItem* AddKeyFieldFor(TKeyFields& keys, const TInternalFieldItem& field,
                                     const std::string& index_name) {
  TKeyFieldItem* key = keys.Add();
  key->FieldName = field.FieldName;
  key->DataType = field.DataType();
  key->FieldSize = field.FieldSize;
  key->IsVariable = field.DataType() == ftString;
  key->RecBufOffset = field.DataOffset;
  key->NullFlagOffset = field.NullFlagOffset;
  key->SizeMarkerOffset = field.SizeMarkerOffset;
  key->PhysicalFieldNo = field.FieldNo;
  key->IndexName = index_name;
  key->KeyIndex = keys.Count() - 1;
  return key;
}
