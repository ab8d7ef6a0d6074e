// The SQL LIKE matcher of the engine's filters and queries.
#pragma once

#include <string_view>

// Whether value matches pattern: "%" stands for any run of characters, "_" for exactly one
// (one UTF-8 character), every other character for itself, case and accents included. There
// is no escape character. A zero character ends either text. Once the value is used up, the
// rest of the pattern matches only when it is empty or exactly "%" (so "abc" matches "abc%"
// but not "abc%%"). Time grows with value length x pattern length, never exponentially.
bool MatchLikePattern(std::string_view value, std::string_view pattern);
