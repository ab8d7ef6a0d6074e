// Category id lists as the filter rows and contacts keep them: category IDs in decimal,
// joined by ",". Statements that select by category are built only from the integers such a
// list parses into, never from its text.
#pragma once

#include <string>
#include <vector>

// Parses list into ids. Blanks around an entry are allowed; an empty list gives no ids.
// Returns false, with ids empty, when any entry is not a whole number (an empty entry, a
// sign without digits, letters, a number beyond the integer range).
bool ParseCategoryIDs(const std::string& list, std::vector<int>& ids);
