// LIKE matching for filters and queries. The pattern is run as a small automaton over the
// value, one character at a time, keeping the set of pattern positions still alive; this
// gives the answers of the recursive definition without its backtracking. Part of the
// engine's bottom layer; the SQL side's evaluators call it.
#include "engine/storage/like_match.h"

#include <cstring>
#include <utility>
#include <vector>

#include "engine/storage/utf8_decode.h"

namespace {

// The text up to its first zero character.
std::string_view UpToZero(std::string_view text) {
  const size_t zero = text.find('\0');
  return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// Byte length of the UTF-8 character starting at text[at].
size_t CharLength(std::string_view text, size_t at) {
  char32_t ignored = 0;
  return static_cast<size_t>(DecodeUtf8Char(reinterpret_cast<const uint8_t*>(text.data()) + at,
                                            text.size() - at, &ignored));
}

// A set of pattern positions 0..size-1; on the stack for patterns of up to 255 bytes.
class PositionSet {
 public:
  explicit PositionSet(size_t size) : size_(size), data_(small_) {
    if (size_ > sizeof small_) {
      large_.resize(size_);
      data_ = large_.data();
    }
    Clear();
  }
  PositionSet(const PositionSet&) = delete;
  PositionSet& operator=(const PositionSet&) = delete;

  char& operator[](size_t at) { return data_[at]; }
  void Clear() { std::memset(data_, 0, size_); }

 private:
  size_t size_;
  char small_[256];
  std::vector<char> large_;
  char* data_;  // small_ or large_
};

}  // namespace

bool MatchLikePattern(std::string_view value, std::string_view pattern) {
  value = UpToZero(value);
  pattern = UpToZero(pattern);
  const size_t m = pattern.size();
  // The one position from which the rest of the pattern is exactly "%": matches anything.
  const size_t final_percent = (m > 0 && pattern[m - 1] == '%') ? m - 1 : m + 1;

  PositionSet first(m + 1);
  PositionSet second(m + 1);
  PositionSet* alive = &first;
  PositionSet* next = &second;
  (*alive)[0] = 1;

  for (size_t i = 0; i < value.size();) {
    // A "%" may match nothing, as long as value characters remain.
    for (size_t j = 0; j < m; ++j)
      if ((*alive)[j] && pattern[j] == '%') (*alive)[j + 1] = 1;
    if (final_percent < m && (*alive)[final_percent]) return true;

    const size_t length = CharLength(value, i);
    bool any = false;
    next->Clear();
    for (size_t j = 0; j < m;) {
      const size_t step = CharLength(pattern, j);
      if ((*alive)[j]) {
        size_t to = m + 1;
        if (pattern[j] == '%')
          to = j;
        else if (pattern[j] == '_')
          to = j + 1;
        else if (step == length && value.compare(i, length, pattern.substr(j, step)) == 0)
          to = j + step;
        if (to <= m) {
          (*next)[to] = 1;
          any = true;
        }
      }
      j += step;
    }
    if (!any) return false;
    std::swap(alive, next);
    i += length;
  }
  // The value is used up: only the end of the pattern or a final lone "%" remain a match.
  return (*alive)[m] || (final_percent < m && (*alive)[final_percent]);
}
