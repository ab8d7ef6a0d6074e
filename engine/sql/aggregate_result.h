// TFuncResultItem: the running state of one aggregate (COUNT, AVG, SUM, MAX, MIN) over the
// values of one group, as result sets and correlated sub-query lookups gather them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "engine/storage/engine_errors.h"
#include "platform/db/variant.h"

// Accumulated state of one aggregate of one group.
struct TFuncResultItem {
  uint8_t FunctionKind = 0;  // 1 COUNT, 2 AVG, 3 SUM, 4 MAX, 5 MIN
  bool Distinct = false;
  int Count = 0;             // values accumulated
  double Accumulator = 0;
  // DISTINCT: the values met, as typed text; made at the first value.
  std::shared_ptr<std::unordered_set<std::string>> Seen;

  void Accumulate(const Variant& value) {
    if (value.IsNull() || value.IsEmpty()) return;
    if (Distinct) {
      const std::string key = std::to_string(static_cast<int>(value.VarType())) + ":" +
                              VarToStr(value);
      if (!Seen) Seen = std::make_shared<std::unordered_set<std::string>>();
      if (!Seen->insert(key).second) return;
    }
    if (FunctionKind != 1) {
      double number = 0;
      try {
        number = value.AsDouble();
      } catch (const std::exception& error) {
        RaiseEngineError(9645, "TQvoQueryDataset",
                         std::string("Aggregate column data conversion error : ") + error.what());
      }
      if (Count == 0) {
        Accumulator = number;
      } else if (FunctionKind == 2 || FunctionKind == 3) {
        Accumulator += number;
      } else if (FunctionKind == 4) {
        Accumulator = std::max(Accumulator, number);
      } else if (FunctionKind == 5) {
        Accumulator = std::min(Accumulator, number);
      }
    }
    ++Count;
  }
  // An aggregate over no values is 0.
  Variant Result() const {
    if (Count < 1) return Variant(0.0);
    switch (FunctionKind) {
      case 1: return Variant(static_cast<double>(Count));
      case 2: return Variant(Accumulator / Count);
      default: return Variant(Accumulator);
    }
  }
};
