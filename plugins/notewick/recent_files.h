// The editor's recent-files list: the newest file first, each file once, at most twelve. It
// is kept in one section of a settings file under the keys "MRU1" (the newest), "MRU2", ...
#pragma once

#include <string>
#include <vector>

class TIniFile;

class TRecentFiles {
 public:
  static constexpr int kMaxItems = 12;
  static constexpr char kKeyPrefix[] = "MRU";

  const std::vector<std::string>& Items() const { return items_; }

  // Puts file_name first; an entry of the same name moves up, and the oldest beyond twelve
  // goes. An empty name is not added.
  void Add(const std::string& file_name);
  void Remove(const std::string& file_name);

  // Replaces the list with the section's entries, in their numbers' order; missing numbers
  // and empty values are skipped.
  void Load(const TIniFile& ini, const std::string& section);
  // Replaces the section with the list.
  void Save(TIniFile& ini, const std::string& section) const;

 private:
  std::vector<std::string> items_;  // newest first
};
