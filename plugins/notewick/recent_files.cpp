// The recent-files list and its settings section.
#include "plugins/notewick/recent_files.h"

#include <algorithm>

#include "platform/core/ini_file.h"

// Keeps a vector of names in order of use and copies it to and from numbered keys. Adding first
// removes an equal name, so a reopened file changes place instead of appearing twice, and the cut
// to kMaxItems then drops names from the back.
void TRecentFiles::Add(const std::string& file_name) {
  if (file_name.empty()) return;
  Remove(file_name);
  items_.insert(items_.begin(), file_name);
  if (items_.size() > kMaxItems) items_.resize(kMaxItems);
}

void TRecentFiles::Remove(const std::string& file_name) {
  items_.erase(std::remove(items_.begin(), items_.end(), file_name), items_.end());
}

void TRecentFiles::Load(const TIniFile& ini, const std::string& section) {
  items_.clear();
  for (int i = 1; i <= kMaxItems; ++i) {
    const std::string name = ini.ReadString(section, kKeyPrefix + std::to_string(i), "");
    if (!name.empty() && std::find(items_.begin(), items_.end(), name) == items_.end())
      items_.push_back(name);
  }
}

void TRecentFiles::Save(TIniFile& ini, const std::string& section) const {
  // Without this, a shorter list would leave higher-numbered keys behind for Load to pick up.
  ini.EraseSection(section);
  for (size_t i = 0; i < items_.size(); ++i)
    ini.WriteString(section, kKeyPrefix + std::to_string(i + 1), items_[i]);
}
