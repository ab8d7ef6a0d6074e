// The search of the all-contacts window: a TSGrep pattern is tried on every text and memo
// field of each listed contact, card after card, until one matches. Plain logic on the
// Contacts table, no windows.
#pragma once

#include <string>
#include <vector>

class TDataSet;
class TSGrep;

// text with every letter upper-cased ("ö" becomes "Ö") and everything else unchanged.
std::string SearchUpperCase(const std::string& text);
// The texts of the current row that the search looks through: every string and memo field,
// in field order.
std::vector<std::string> ContactSearchTexts(TDataSet& contacts);
// Looks through the contacts whose IDs the card hints hold, from index start on, and returns
// the index of the first one with a text the matcher finds, or -1. Without case_sensitive
// the texts are upper-cased first (the pattern must be, too). A hint whose contact row is
// gone is skipped; every text is searched to its end, however long. REQUIRES: contacts is
// open.
int FindMatchingContact(TSGrep& matcher, TDataSet& contacts, const std::vector<std::string>& hints,
                        int start, bool case_sensitive);
