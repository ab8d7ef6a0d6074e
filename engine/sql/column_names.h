// TColumnNames: the names the columns of one result already use, compared ignoring case, and
// the first free name "name_1", "name_2", ... for a name that is taken. A select list that
// repeats one name thousands of times costs linear time, not a search of every column for
// every number tried.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/string_list.h"

class TColumnNames {
 public:
  // Marks name as taken.
  void Add(const std::string& name) { taken_.insert(UpperCase(name)); }
  bool Taken(const std::string& name) const { return taken_.count(UpperCase(name)) > 0; }

  // name when it is free, else name + "_" + n for the first n from 1 whose name is free. Does
  // not take the name. Names are only ever added, so the numbers tried for a name before stay
  // taken and the search goes on where it stopped.
  std::string FirstFree(const std::string& name) {
    if (!Taken(name)) return name;
    int& next = next_number_.try_emplace(UpperCase(name), 1).first->second;
    std::string candidate = name + "_" + std::to_string(next);
    while (Taken(candidate)) candidate = name + "_" + std::to_string(++next);
    return candidate;
  }

 private:
  std::unordered_set<std::string> taken_;               // upper case
  std::unordered_map<std::string, int> next_number_;  // upper-case name -> first n to try
};
