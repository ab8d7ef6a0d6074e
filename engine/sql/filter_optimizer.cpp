// Filter optimizer: the step between parsing a dataset filter and evaluating it. It rewrites
// constant parts of the parsed tree, analyses which comparisons the table's indexes answer,
// walks the index ranges through the B-tree (engine/storage) and combines the record lists
// along AND and OR. It reads no record: what the indexes cannot settle is left to the filter
// evaluator, which evaluates the same prepared tree record by record.
//
// Exactness: a node is Full only when its list holds exactly the records that row-by-row
// evaluation accepts. Absent (NULL) keys are therefore added to <, <= and <> only under the
// filter rule for NULL (where a missing value sorts below every value) and never under SQL
// rules; string IN lists, "starts with" constants and LIKE prefixes give supersets (Partial);
// a NOT, or anything the analysis does not know, is left to the evaluator (None).
#include "engine/sql/filter_optimizer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/sql/expr_types.h"
#include "engine/sql/sql_token.h"
#include "engine/storage/btree.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/key_fields.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

bool IsStringKeyType(TFieldType type) { return type == ftString || type == ftWideString; }

// Integral doubles pass too: 3.0 fits an integer key, 2.5 does not. The callers' bounds lie within
// 32 bits, so the rounding of a large int64 to double cannot carry it into the range.
bool IsIntegral(const Variant& value, double low, double high) {
  if (value.VarType() == TVarType::varInteger) {
    const int64_t v = value.AsInt64();
    return static_cast<double>(v) >= low && static_cast<double>(v) <= high;
  }
  if (value.VarType() != TVarType::varDouble) return false;
  const double v = value.AsDouble();
  return std::isfinite(v) && std::floor(v) == v && v >= low && v <= high;
}

bool IsNumber(const Variant& value) {
  if (value.VarType() == TVarType::varInteger) return true;
  return value.VarType() == TVarType::varDouble && std::isfinite(value.AsDouble());
}

// Children before parents, over operands and (with args) argument nodes, without recursion.
// descend tells whether the children of a node are visited.
template <typename Descend>
std::vector<TQvoExprNode*> PostOrder(TQvoExprNode* root, bool args, Descend descend) {
  // Each node with children goes on the stack twice: first unexpanded, then marked expanded
  // beneath its children, so it comes off again only after them. For a AND b the order is a, b,
  // AND.
  std::vector<TQvoExprNode*> order;
  if (root == nullptr) return order;
  std::vector<std::pair<TQvoExprNode*, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [node, expanded] = stack.back();
    stack.pop_back();
    // A node that descend refuses is emitted as a leaf, and nothing below it appears in the
    // result.
    if (expanded || !descend(node)) {
      order.push_back(node);
      continue;
    }
    stack.emplace_back(node, true);
    // The stack reverses the order of pushing, so arguments go on first and backwards. They come
    // out left to right after both operands.
    if (args)
      for (auto it = node->Args().rbegin(); it != node->Args().rend(); ++it)
        if (*it) stack.emplace_back(*it, false);
    if (node->SecondOperand()) stack.emplace_back(node->SecondOperand(), false);
    if (node->FirstOperand()) stack.emplace_back(node->FirstOperand(), false);
  }
  return order;
}

// A constant whose operator is coFUNC2 does not count: it is neither folded nor used as a search
// value, and its node stays for the evaluator.
bool IsPlainConstant(const TQvoExprNode* node) {
  return node != nullptr && node->Kind() == enConst && node->Operator() != coFUNC2;
}

// Both the declared type and the value itself are tested, since a constant can carry a string
// under a type that is not text.
bool HoldsText(const TQvoExprNode* node) {
  return IsTextFieldType(node->DataType()) || node->DataType() == ftWideString ||
         node->Value().VarType() == TVarType::varString;
}

// Turns node into a constant holding value (its operands are dropped, not freed: the
// expression owns them).
void MakeConstant(TQvoExprNode* node, const Variant& value) {
  // The data type is left as it was; a caller whose result has another type must set it
  // afterwards.
  node->SetKind(enConst);
  node->SetOperator(coCONST2);
  node->SetFirstOperand(nullptr);
  node->SetSecondOperand(nullptr);
  node->SetValue(value);
}

// Sorts a copy, so the list keeps its own order and its items stay paired with their companions.
std::vector<void*> SortedItems(TCompoundList& list) {
  std::vector<void*> items = list.Items().Data();
  std::sort(items.begin(), items.end());
  return items;
}

bool Holds(const std::vector<void*>& sorted, void* item) {
  return std::binary_search(sorted.begin(), sorted.end(), item);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Record lists

void IntersectRecordLists(TCompoundList& smaller, TCompoundList& larger, TCompoundList& result) {
  // Walks the smaller list and looks each item up in the sorted copy of the larger, so the result
  // has the order and companions of the smaller one. The result must not be the same object as
  // smaller, because it is cleared before smaller is read.
  const std::vector<void*> sorted = SortedItems(larger);
  result.Clear();
  for (int i = 0; i < smaller.Count(); ++i)
    if (Holds(sorted, smaller.GetItem(i)))
      result.Add(smaller.GetItem(i), smaller.Companions().Items(i));
}

void UniteRecordLists(TCompoundList& larger, TCompoundList& smaller, TCompoundList& result) {
  // The larger list is taken whole, then the items of the smaller one that it lacks: {1,2,3} and
  // {3,4} give 1,2,3,4. Repeats inside one input are not removed, and neither input may be the
  // result object.
  const std::vector<void*> sorted = SortedItems(larger);
  result.Clear();
  for (int i = 0; i < larger.Count(); ++i)
    result.Add(larger.GetItem(i), larger.Companions().Items(i));
  for (int i = 0; i < smaller.Count(); ++i)
    if (!Holds(sorted, smaller.GetItem(i)))
      result.Add(smaller.GetItem(i), smaller.Companions().Items(i));
}

// Source and result must be different lists, or the clearing would empty the source before it is
// copied.
void CopyRecordList(TCompoundList& source, TCompoundList& result) {
  result.Clear();
  for (int i = 0; i < source.Count(); ++i)
    result.Add(source.GetItem(i), source.Companions().Items(i));
}

// ---------------------------------------------------------------------------------------
// TIndexDataInterface

int TIndexDataInterface::MapRelOpToSearchType(TExprOperator op, bool descending) {
  // A descending key swaps 0 with 4 and 1 with 3, while equality and IN keep 1 in both directions.
  // SearchRelOp comes here only with an operator it has no walk for, and one without a case raises
  // error 8581.
  switch (op) {
    case coISBLANK:
      return descending ? 3 : 1;
    case coNOTBLANK:
      return descending ? 0 : 4;
    case coEQ:
    case coIN:
      return 1;
    case coNE:
    case coLE:
    case coLIKE:
      return descending ? 3 : 1;
    case coGT:
      return descending ? 0 : 4;
    case coLT:
      return descending ? 4 : 0;
    case coGE:
      return descending ? 1 : 3;
    default:
      RaiseEngineError(8581, "TIndexDataInterface.MapRelOpToSearchType",
                       "Unexpected seek type in Internal Find");
  }
}

std::string TIndexDataInterface::MakePartialKey(TExprOperator op, const std::string& text) {
  if (op != coLIKE) return text;
  // Only the text before the first wildcard can serve as a key: 'ab%c_' gives 'ab'. A pattern that
  // begins with a wildcard would give an empty prefix, which AnalyseComparison turns away
  // beforehand.
  const size_t wildcard = text.find_first_of("%_");
  return wildcard == std::string::npos ? text : text.substr(0, wildcard);
}

// Looks at the first key field only, which is the one the single-value searches compare. Prefix
// searches ask the field that follows their prefix instead.
bool TIndexDataInterface::Descending() const {
  return tree_->KeyFields().Count() > 0 && tree_->KeyFields().GetItem(0)->Descending;
}

// Decides whether the constant can be compared as a value of the first key field without being
// changed. When it answers false the analysis uses no index and the evaluator decides. A NULL
// constant matches none of the cases, so it never becomes a search bound here.
bool TIndexDataInterface::ValueFitsKey(const Variant& value) const {
  if (tree_->KeyFields().Count() == 0) return false;
  switch (tree_->KeyFields().GetItem(0)->DataType) {
    case ftString:
      return value.VarType() == TVarType::varString;
    case ftSmallint:
      // The limits are those of the 16-bit key: 40000 does not fit, so a comparison such as x <
      // 40000 goes to the evaluator instead of being searched with a clipped key.
      return IsIntegral(value, -32768, 32767);
    case ftWord:
      return IsIntegral(value, 0, 65535);
    case ftInteger:
    case ftAutoInc:
      return IsIntegral(value, -2147483648.0, 2147483647.0);
    case ftFloat:
      return IsNumber(value);
    case ftCurrency:
      return value.VarType() == TVarType::varInteger || value.VarType() == TVarType::varCurrency;
    case ftDate:
      // A date constant with a time part, such as 45000.5, equals no whole day and is refused.
      return value.VarType() == TVarType::varDate &&
             std::floor(value.AsDateTime()) == value.AsDateTime();
    case ftTime:
    case ftDateTime:
      return value.VarType() == TVarType::varDate;
    case ftBoolean:
      return value.VarType() == TVarType::varBoolean;
    default:
      return false;
  }
}

void TIndexDataInterface::SetSearchKey(int mode, const Variant& value) {
  // Only the first field is compared by value; the remaining fields take the given mode. There is
  // at least one entry even for a tree without key fields, because modes[0] is written next.
  TModeList modes(static_cast<size_t>(std::max(1, tree_->KeyFields().Count())), mode);
  modes[0] = kModeCompare;
  tree_->SetSearchKeyFromVariants(value, modes);
}

// The modifier limits the comparison to the first field, so in an index on two fields the seek
// treats all entries with the same first value as equal, whatever the second holds. True means an
// entry was found.
bool TIndexDataInterface::SeekFirstField(const Variant& value, int seek_type) {
  TSearchModifier first_field;
  first_field.SetActive(true);
  first_field.SetKeyFieldCount(1);
  SetSearchKey(kModeLow, value);
  return tree_->SeekKey(seek_type, &first_field) == 0;
}

// Places the cursor on one end of a range in key order. An inclusive bound may land on an entry
// equal to the value, an exclusive one lands beyond all entries equal to it.
bool TIndexDataInterface::SeekBound(const TBound& bound, bool end) {
  if (bound.set) {
    const int seek = end ? (bound.inclusive ? stLastAtOrBelow : stLastBelow)
                         : (bound.inclusive ? stFirstAtOrAbove : stFirstAbove);
    return SeekFirstField(bound.value, seek);
  }
  // An open bound goes to the very first or last entry of the index: the key is NULL and its mode,
  // low or high, places it before or after the entries.
  tree_->SetSearchKeyFromVariants(Variant::Null(), {end ? kModeHigh : kModeLow});
  return tree_->SeekKey(end ? stLastAtOrBelow : stFirstAtOrAbove) == 0;
}

void TIndexDataInterface::CollectValueRange(const TBound& low, const TBound& high, bool nulls,
                                            TCompoundList& list) {
  // In key order a descending first field runs from the high values to the low ones.
  const bool descending = Descending();
  // Bounds are given by value and walked by key order, so a descending field starts at the high
  // bound and ends at the low one.
  const TBound& from = descending ? high : low;
  const TBound& to = descending ? low : high;

  // The far end is sought first, so that after the second seek the cursor stands on the first
  // entry, where the walk begins.
  if (!SeekBound(to, true)) return;
  const uint32_t last = tree_->GetRecNo();
  if (!SeekBound(from, false)) return;
  const uint32_t first = tree_->GetRecNo();
  // A range that falls between two keys makes the ends cross. With keys 10 and 20 and bounds 12 to
  // 18, the start finds entry 2 and the end finds entry 1, so nothing is listed.
  if (first == 0 || last == 0 || first > last) return;

  for (uint32_t recno = first;; ++recno) {
    // A range with an open end can run over entries whose first field is absent. They are dropped
    // unless nulls is set, and then only they are kept. The entry's number in the index is stored
    // as the companion of the record.
    const bool present = KeyFieldPresent(tree_->GetCurrentKeyBuf(), 0);
    if (present != nulls)
      list.Add(RecordAddressToItem(tree_->GetCurrentRecAddr()),
               reinterpret_cast<void*>(static_cast<uintptr_t>(recno)));
    // The walk ends by entry number and needs no key comparison, unlike SearchPrefixRange, which
    // compares each entry with an end key.
    if (recno == last || !tree_->Next()) break;
  }
}

int TIndexDataInterface::PrefixKey(const std::vector<Variant>& prefix, const TKeyBound& bound,
                                   bool end, Variant& values, TModeList& modes) const {
  // Builds the values and modes for one end of a range and returns how many leading fields are
  // compared by value. For three fields, prefix {5} and bound 7, the low end has values {5,7},
  // modes compare, compare, low, and the result is 2.
  const int fields = tree_->KeyFields().Count();
  const int equal = static_cast<int>(prefix.size());
  std::vector<Variant> key = prefix;
  modes.assign(static_cast<size_t>(std::max(fields, equal + 1)), end ? kModeHigh : kModeLow);
  for (int i = 0; i < equal; ++i) modes[static_cast<size_t>(i)] = kModeCompare;
  int compared = equal;
  // A prefix that already covers all key fields leaves no field for the bound, which is then
  // ignored.
  if (bound.Set && equal < fields) {
    key.push_back(bound.Value);
    modes[static_cast<size_t>(equal)] = kModeCompare;
    ++compared;
  }
  values = VarArrayOf(key);
  return compared;
}

// Overwrites the search key held by the tree; a caller that needs the earlier one must have copied
// it.
int TIndexDataInterface::SetPrefixSearchKey(const std::vector<Variant>& prefix,
                                            const TKeyBound& bound, bool end, TModeList& modes) {
  Variant values;
  const int compared = PrefixKey(prefix, bound, end, values, modes);
  tree_->SetSearchKeyFromVariants(values, modes);
  return compared;
}

bool TIndexDataInterface::SeekPrefixBound(const std::vector<Variant>& prefix,
                                          const TKeyBound& bound, bool end) {
  TModeList modes;
  TSearchModifier leading;
  leading.SetActive(true);
  leading.SetKeyFieldCount(SetPrefixSearchKey(prefix, bound, end, modes));
  // With an exclusive bound the seek passes the whole group of entries equal in the compared
  // fields, not just a single entry, because the modifier hides the later fields.
  const bool exclusive = bound.Set && !bound.Inclusive;
  const int seek = end ? (exclusive ? stLastBelow : stLastAtOrBelow)
                       : (exclusive ? stFirstAbove : stFirstAtOrAbove);
  return tree_->SeekKey(seek, &leading) == 0;
}

bool TIndexDataInterface::PrefixRangeRecNos(const std::vector<Variant>& prefix,
                                            const TKeyBound& low, const TKeyBound& high,
                                            uint32_t& first, uint32_t& last) {
  // In key order a descending field runs from its high values to its low ones.
  const int ranged = static_cast<int>(prefix.size());
  const bool descending = ranged < tree_->KeyFields().Count() &&
                          tree_->KeyFields().GetItem(ranged)->Descending;
  const TKeyBound& from = descending ? high : low;
  const TKeyBound& to = descending ? low : high;
  // The end is sought before the start, so on success the cursor stands on the first entry. The
  // numbers are meaningful only when the result is true: a failed seek or crossed ends mean an
  // empty range.
  if (!SeekPrefixBound(prefix, to, true)) return false;
  last = tree_->GetRecNo();
  if (!SeekPrefixBound(prefix, from, false)) return false;
  first = tree_->GetRecNo();
  return first != 0 && last != 0 && first <= last;
}

void TIndexDataInterface::SearchPrefixRange(const std::vector<Variant>& prefix,
                                            const TKeyBound& low, const TKeyBound& high,
                                            TCompoundList& list) {
  // In key order a descending field runs from its high values to its low ones.
  const int ranged = static_cast<int>(prefix.size());
  const bool bounded_field = ranged < tree_->KeyFields().Count();
  const bool descending = bounded_field && tree_->KeyFields().GetItem(ranged)->Descending;
  const TKeyBound& from = descending ? high : low;
  const TKeyBound& to = descending ? low : high;
  // One search of the tree finds the first entry; the walk then meets each entry with the
  // end of the range (most look-ups find none or a few entries, so a second search for the
  // last one would cost more than it saves).
  TModeList end_modes;
  // The end key is built before the start is sought, as both use the tree's one search key.
  const int end_fields = SetPrefixSearchKey(prefix, to, true, end_modes);
  const uint8_t* search_key = tree_->SearchKey();
  // This must be a copy: SeekPrefixBound below writes the start key over the tree's buffer. The
  // length is read from the key itself.
  const std::vector<uint8_t> end_key(search_key, search_key + GetKeyWord(search_key + kKeyLengthOffset));
  // Decoded once: the walk meets every entry with it.
  TOptimizedSearchKey end;
  tree_->DecodeKey(end_key.data(), end_modes, end);
  const bool end_exclusive = to.Set && !to.Inclusive;
  if (!SeekPrefixBound(prefix, from, false)) return;
  // A bounded field's absent value meets no comparison.
  const bool present_only = (low.Set || high.Set) && bounded_field;
  for (uint32_t recno = tree_->GetRecNo();; ++recno) {
    const uint8_t* entry = tree_->GetCurrentKeyBuf();
    // A negative order means that the end key sorts before this entry, so the range is over.
    // Equality still belongs to the range unless the end bound is exclusive.
    const int order = tree_->CompareDecodedKey(end, entry, end_fields);
    if (order < 0 || (order == 0 && end_exclusive)) break;
    // Without bounds, entries whose next field is absent are listed too, since only the prefix was
    // asked for.
    if (!present_only || KeyFieldPresent(entry, ranged))
      list.Add(RecordAddressToItem(tree_->GetCurrentRecAddr()),
               reinterpret_cast<void*>(static_cast<uintptr_t>(recno)));
    if (!tree_->Next()) break;
  }
}

// Describes one range per prefix and hands them to the tree together; the return value and the
// contents of records are those of AskRangesAhead. The bounds are the same for each prefix.
size_t TIndexDataInterface::AskPrefixRangesAhead(const std::vector<std::vector<Variant>>& prefixes,
                                                 const TKeyBound& low, const TKeyBound& high,
                                                 std::vector<uint32_t>& records, size_t most) {
  const int fields = tree_->KeyFields().Count();
  std::vector<TAheadRange> ranges;
  ranges.reserve(prefixes.size());
  for (const std::vector<Variant>& prefix : prefixes) {
    const int equal = static_cast<int>(prefix.size());
    // As SearchPrefixRange takes its ends (SetPrefixSearchKey, SeekPrefixBound).
    const bool descending = equal < fields && tree_->KeyFields().GetItem(equal)->Descending;
    const TKeyBound& from = descending ? high : low;
    const TKeyBound& to = descending ? low : high;
    TAheadRange range;
    auto make = [&](const TKeyBound& bound, bool end, std::vector<uint8_t>& key, TModeList& modes) {
      Variant values;
      const int compared = PrefixKey(prefix, bound, end, values, modes);
      // The key goes into the range's own buffer and not into the tree's search key, so all ranges
      // can hold their two keys at the same time.
      tree_->BuildKeyFromVariants(values, key);
      return compared;
    };
    range.FromFields = make(from, false, range.From, range.FromModes);
    range.FromExclusive = from.Set && !from.Inclusive;
    range.ToFields = make(to, true, range.To, range.ToModes);
    range.ToExclusive = to.Set && !to.Inclusive;
    ranges.push_back(std::move(range));
  }
  return tree_->AskRangesAhead(ranges, records, most);
}

uint32_t TIndexDataInterface::CountPrefixRange(const std::vector<Variant>& prefix,
                                               const TKeyBound& low, const TKeyBound& high) {
  uint32_t first = 0;
  uint32_t last = 0;
  // The count comes from the entry numbers of the two ends and needs no walk: first 5 and last 9
  // give 5 entries.
  return PrefixRangeRecNos(prefix, low, high, first, last) ? last - first + 1 : 0;
}

void TIndexDataInterface::SearchRelOp(TExprOperator op, const Variant& value,
                                      TCompoundList& list, bool partial, bool sql_rules) {
  // Each operator becomes one or two value ranges. The value itself is either inside the bound
  // (at) or just outside it (beyond), and none leaves that side open.
  const TBound none;
  const TBound at{true, value, true};
  const TBound beyond{true, value, false};
  const TBound null_key{true, Variant::Null(), true};
  bool with_nulls = false;
  switch (op) {
    case coEQ:
    case coIN:
      // A partial text is used as a lower bound only, so the list holds everything from that text
      // up to the highest value. That is more than the matches, which is why such a node is marked
      // osPartial.
      if (partial)
        CollectValueRange(at, none, false, list);
      else
        CollectValueRange(at, at, false, list);
      break;
    case coLIKE:
      // As with partial equality there is no upper bound: 'ab%' lists all present keys from 'ab'
      // upwards, and the evaluator tests the full pattern.
      CollectValueRange({true, Variant(MakePartialKey(op, VarToStr(value))), true}, none, false,
                        list);
      break;
    case coGT:
      CollectValueRange(beyond, none, false, list);
      break;
    case coGE:
      CollectValueRange(at, none, false, list);
      break;
    case coLT:
      CollectValueRange(none, beyond, false, list);
      // The range walk drops absent keys even with its low side open, so they have to be fetched
      // separately at the end.
      with_nulls = !sql_rules;
      break;
    case coLE:
      CollectValueRange(none, at, false, list);
      with_nulls = !sql_rules;
      break;
    // Two walks leave out the value itself. For <> 5 on the keys NULL, 3, 5, 7 they give 3 and 7,
    // and the NULL entry follows when SQL rules are off.
    case coNE:
      CollectValueRange(none, beyond, false, list);
      CollectValueRange(beyond, none, false, list);
      with_nulls = !sql_rules;
      break;
    default:
      MapRelOpToSearchType(op, Descending());
      RaiseEngineError(8581, "TIndexDataInterface.SearchRelOp", "Unexpected operator");
  }
  // The range from NULL to NULL with nulls set collects just the absent keys. They come after the
  // values, so the list is not in key order as a whole.
  if (with_nulls) CollectValueRange(null_key, null_key, true, list);
}

void TIndexDataInterface::SearchBetween(const Variant& low, const Variant& high,
                                        TCompoundList& list, bool low_inclusive,
                                        bool high_inclusive) {
  // With both sides bounded, absent keys are left out under either NULL rule. Bounds given the
  // wrong way round, such as 9 to 3, make the ends cross and give an empty list.
  CollectValueRange({true, low, low_inclusive}, {true, high, high_inclusive}, false, list);
}

// ---------------------------------------------------------------------------------------
// TIndexQueryItem, TIndexQueryMgr

void TIndexQueryItem::SetTree(TBTree* tree) {
  // A null tree leaves the item without an index, and FindForFields then passes it over.
  Index.reset();
  if (tree) Index = std::make_unique<TIndexDataInterface>(tree);
}

TIndexQueryItem& TIndexQueryMgr::Add() {
  // Items are held by pointer, so a reference returned earlier stays valid when the vector grows.
  items_.push_back(std::make_unique<TIndexQueryItem>());
  return *items_.back();
}

// Names are separated by commas and must match the leading key fields in the same order: "City,
// Name" fits an index on City, Name, Id but not one on Name, City. Of several fitting items the
// one added first is returned.
TIndexQueryItem* TIndexQueryMgr::FindForFields(const std::string& names,
                                               bool case_insensitive) const {
  std::vector<std::string> wanted;
  size_t start = 0;
  for (;;) {
    const size_t comma = names.find(',', start);
    wanted.push_back(Trim(names.substr(start, comma == std::string::npos ? comma : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  for (const auto& item : items_) {
    if (item->KeyFields == nullptr || !item->Index) continue;
    const TKeyFields& keys = *item->KeyFields;
    if (keys.Count() < static_cast<int>(wanted.size())) continue;
    bool fits = true;
    for (size_t i = 0; i < wanted.size() && fits; ++i) {
      const TKeyFieldItem& key = *keys.GetItem(static_cast<int>(i));
      // Case sensitivity must agree only for string fields; for other key types the flag has no
      // bearing on the match.
      fits = !key.Hidden && SameText(key.FieldName, wanted[i]) &&
             (!IsStringKeyType(key.DataType) || key.CaseInsensitive == case_insensitive);
    }
    if (fits) return item.get();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// TExprOptimizerMgr

void TExprOptimizerMgr::Clear() {
  // The root is a plain pointer into the chain that is freed next, so it is reset along with it.
  root_ = nullptr;
  // Unlink iteratively so a long chain does not recurse in the destructors.
  while (head_) head_ = std::move(head_->Next);
}

TExprOptimizerNode* TExprOptimizerMgr::NewNode(TQvoExprNode* expr) {
  // The chain owns the nodes, while Left, Right and the root are plain pointers into it. Adding at
  // the head also gives the order that CombineLists relies on.
  auto node = std::make_unique<TExprOptimizerNode>();
  node->Expr = expr;
  node->Next = std::move(head_);
  head_ = std::move(node);
  return head_.get();
}

// Changes the tree in place, children first, so folding climbs: in (2 + 3) * 4 > 10 the sum
// becomes 5, the product 20 and the comparison a boolean constant. The node order is fixed before
// the loop, so links dropped by MakeConstant do not disturb it.
void TExprOptimizerMgr::PrepareConstants(TQvoExprNode* root) {
  for (TQvoExprNode* node : PostOrder(root, true, [](TQvoExprNode*) { return true; })) {
    TQvoExprNode* first = node->FirstOperand();
    TQvoExprNode* second = node->SecondOperand();
    if (node->Kind() == enkArithOperator && IsPlainConstant(first) && IsPlainConstant(second) &&
        node->Args().empty()) {
      try {
        // The arithmetic is done before MakeConstant touches the node, so an exception leaves the
        // operator and its operands whole.
        MakeConstant(node, op_evaluator_.EvaluateArithmetic(node->Operator(), first->Value(),
                                                            second->Value()));
      } catch (const std::exception&) {
        // Left for the evaluation, which reports it the way it always does.
      }
      continue;
    }
    // The test by range relies on the comparison operators standing side by side in the enum, from
    // coEQ to coLE. AnalyseComparison relies on the same order.
    if (node->Kind() == enkRelOperator && node->Operator() >= coEQ && node->Operator() <= coLE &&
        IsPlainConstant(first) && IsPlainConstant(second) && !HoldsText(first) &&
        !HoldsText(second)) {
      // Texts are left alone: the evaluation compares them with the table's collation.
      const Variant result =
          op_evaluator_.EvaluateCompare(node->Operator(), first->Value(), second->Value(),
                                        sql_rules_);
      // The value is emptied before the type changes, so that setting the type meets no old value
      // to convert; the result goes in last.
      MakeConstant(node, Variant());
      node->SetDataType(ftBoolean);
      node->SetValue(result);
      continue;
    }
    if (node->Kind() != enConst || node->Operator() == coFUNC2) continue;
    const Variant& value = node->Value();
    if (value.VarType() != TVarType::varString) continue;
    if (IsDateTimeFieldType(node->DataType())) {
      if (value.AsString().empty()) {
        node->SetValue(Variant::Null());
      } else {
        try {
          // This looks like a plain reassignment, but setting the type again is what makes the
          // node read its text as a date or time.
          node->SetDataType(node->DataType());
        } catch (const std::exception&) {
          // A text that reads as no date stays a text; the comparison then decides.
        }
      }
      continue;
    }
    if (!IsStringKeyType(node->DataType()) && node->DataType() != ftFixedChar) continue;
    std::string text = value.AsString();
    // The constant is changed for the evaluator as well as for the index, as both work on this
    // tree.
    if (node->CaseInsensitive()) text = UpperCase(text);
    // With partial comparison 'ab*' becomes 'ab' with a partial length of 2. A lone '*' is kept as
    // text. The check for a length not yet set stops a second run from stripping another star, as
    // from 'ab**'.
    if (node->PartialCompare() && node->PartialLength() <= 0 && text.size() >= 2 &&
        text.back() == '*') {
      text.pop_back();
      node->SetPartialLength(static_cast<int>(text.size()));
    }
    node->SetValue(Variant(text));
  }
}

TIndexDataInterface* TExprOptimizerMgr::FindIndexForField(const std::string& name,
                                                          bool case_insensitive) const {
  if (index_queries_ == nullptr) return nullptr;
  TIndexQueryItem* item = index_queries_->FindForFields(name, case_insensitive);
  return item ? item->Index.get() : nullptr;
}

// Returns null when no index can help, which leaves the comparison to the evaluator. The node is
// made only after all checks have passed, so the chain holds no unusable leaves.
TExprOptimizerNode* TExprOptimizerMgr::AnalyseComparison(TQvoExprNode* node) {
  const TExprOperator op = node->Operator();
  const bool relational = node->Kind() == enkRelOperator && op >= coEQ && op <= coLE;
  // NOT LIKE carries the same operator as LIKE and differs only in its token; a prefix range would
  // list the wrong records for it.
  const bool like = node->Kind() == enkNonRelPredicate && op == coLIKE &&
                    node->Token().Kind != ustNotLike;
  if (!relational && !like) return nullptr;
  TQvoExprNode* field = node->FirstOperand();
  TQvoExprNode* constant = node->SecondOperand();
  // The field must stand on the left and the constant on the right. A comparison written as 5 <
  // Age is not turned round and gets no index.
  if (field == nullptr || field->Kind() != enField || !IsPlainConstant(constant)) return nullptr;
  const Variant& value = constant->Value();
  const bool partial = constant->PartialLength() > 0;
  // Partial comparison is answered by an index for equality only, because SearchRelOp looks at the
  // partial flag in no other case.
  if (partial && op != coEQ) return nullptr;
  if (like) {
    // A pattern that starts with a wildcard has no fixed prefix to seek, so the index could not
    // narrow the records.
    const std::string pattern = VarToStr(value);
    if (value.VarType() != TVarType::varString || pattern.size() < 2 || pattern[0] == '%' ||
        pattern[0] == '_')
      return nullptr;
  }
  TIndexDataInterface* index = FindIndexForField(VarToStr(field->Value()), node->CaseInsensitive());
  if (index == nullptr || !index->ValueFitsKey(value)) return nullptr;
  TExprOptimizerNode* result = NewNode(node);
  result->Index = index;
  result->State = partial || like ? osPartial : osFull;
  return result;
}

// Like NOT LIKE, a negated IN is told apart by its token and refused.
TExprOptimizerNode* TExprOptimizerMgr::AnalyseInList(TQvoExprNode* node) {
  if (node->Kind() != enkNonRelPredicate || node->Operator() != coIN ||
      node->Token().Kind != ustIn || node->Args().empty())
    return nullptr;
  TQvoExprNode* field = node->FirstOperand();
  if (field == nullptr || field->Kind() != enField) return nullptr;
  TIndexDataInterface* index = FindIndexForField(VarToStr(field->Value()), node->CaseInsensitive());
  if (index == nullptr) return nullptr;
  // One unsuitable value refuses the whole list. Skipping just that value could leave its matches
  // out, and a usable list may hold too many records but never too few.
  for (const TQvoExprNode* item : node->Args())
    if (!IsPlainConstant(item) || !index->ValueFitsKey(item->Value())) return nullptr;
  TExprOptimizerNode* result = NewNode(node);
  result->Index = index;
  // IN compares texts by their bytes while the index orders them by the collation: the
  // index range of a text is a superset of its byte-equal matches.
  const bool text = IsStringKeyType(index->Tree()->KeyFields().GetItem(0)->DataType);
  result->State = text ? osPartial : osFull;
  return result;
}

TExprOptimizerNode* TExprOptimizerMgr::AnalyseNode(TQvoExprNode* root) {
  // This also decides where PostOrder descends: anything other than an AND or OR with two
  // operands, a NOT for example, is a leaf and is judged as a whole.
  auto is_junction = [](TQvoExprNode* node) {
    return node->Kind() == enkLogicalOperator &&
           (node->Operator() == coAND || node->Operator() == coOR) && node->FirstOperand() &&
           node->SecondOperand();
  };
  std::unordered_map<const TQvoExprNode*, TExprOptimizerNode*> analysed;
  for (TQvoExprNode* node : PostOrder(root, false, is_junction)) {
    TExprOptimizerNode* result = nullptr;
    if (is_junction(node)) {
      // Both operands are already in the map, because PostOrder delivers children first. A null
      // entry means that the operand has no usable index.
      TExprOptimizerNode* left = analysed[node->FirstOperand()];
      TExprOptimizerNode* right = analysed[node->SecondOperand()];
      const bool has_left = left && left->State != osNone;
      const bool has_right = right && right->State != osNone;
      const bool both_full = has_left && has_right && left->State == osFull &&
                             right->State == osFull;
      // One usable side is enough for AND: whatever passes both conditions is in that side's list.
      // The node is then only osPartial, since the other condition is still to be tested.
      if (node->Operator() == coAND && (has_left || has_right)) {
        result = NewNode(node);
        result->Left = has_left ? left : nullptr;
        result->Right = has_right ? right : nullptr;
        result->State = both_full ? osFull : osPartial;
        // A lower and an upper bound on one index (BETWEEN among them): a single walk from
        // the one to the other instead of two half-open walks and their intersection. No
        // absent key passes a lower bound, so none passes both.
        auto lower = [](const TExprOptimizerNode* n) {
          return n->Expr->Kind() == enkRelOperator &&
                 (n->Expr->Operator() == coGE || n->Expr->Operator() == coGT);
        };
        auto upper = [](const TExprOptimizerNode* n) {
          return n->Expr->Kind() == enkRelOperator &&
                 (n->Expr->Operator() == coLE || n->Expr->Operator() == coLT);
        };
        // Only direct comparisons merge. In A > 1 AND A < 9 AND A < 5, grouped from the left, the
        // first two become one walk; that merged node is itself an AND, so the third is searched
        // apart and intersected.
        if (both_full && left->Index == right->Index &&
            ((lower(left) && upper(right)) || (upper(left) && lower(right)))) {
          result->Between = true;
          result->Index = left->Index;
          result->LowBound = lower(left) ? left->Expr : right->Expr;
          result->HighBound = lower(left) ? right->Expr : left->Expr;
          // The two children stay in the chain, so clearing their index is what keeps Search from
          // walking for them.
          left->Index = right->Index = nullptr;
          // Without this, Combine would intersect the children's empty lists and overwrite the
          // records found by the merged walk.
          result->Left = result->Right = nullptr;
        }
      } else if (node->Operator() == coOR && has_left && has_right) {
        // OR needs a list from both sides. A record accepted only by a side without an index would
        // be missing, so in that case the whole node is left to the evaluator.
        result = NewNode(node);
        result->Left = left;
        result->Right = right;
        result->State = both_full ? osFull : osPartial;
      }
    } else {
      result = AnalyseComparison(node);
      if (result == nullptr) result = AnalyseInList(node);
    }
    analysed[node] = result;
  }
  // For a null root nothing was analysed, and the lookup yields a null node.
  return analysed[root];
}

void TExprOptimizerMgr::Build(TQvoExprNode* root) {
  // Drops the nodes of an earlier analysis together with their record lists, so pointers to those
  // lists are no longer valid.
  Clear();
  root_ = AnalyseNode(root);
}

void TExprOptimizerMgr::Search(TExprOptimizerNode& node) {
  node.Records.Clear();
  // AND and OR nodes have no index of their own unless they are a merged range; their lists are
  // filled later by Combine.
  if (node.Index == nullptr || node.State == osNone) return;
  TQvoExprNode& expr = *node.Expr;
  if (node.Between) {
    node.Index->SearchBetween(node.LowBound->SecondOperand()->Value(),
                              node.HighBound->SecondOperand()->Value(), node.Records,
                              node.LowBound->Operator() == coGE,
                              node.HighBound->Operator() == coLE);
    return;
  }
  if (expr.Operator() == coIN) {
    // Repeated list values must not repeat records.
    TCompoundList found;
    for (const TQvoExprNode* item : expr.Args())
      node.Index->SearchRelOp(coEQ, item->Value(), found, false, sql_rules_);
    // IN (3, 3, 5) searches the value 3 twice. The set keeps the first appearance of each record
    // together with its companion.
    std::unordered_set<void*> seen;
    for (int i = 0; i < found.Count(); ++i)
      if (seen.insert(found.GetItem(i)).second)
        node.Records.Add(found.GetItem(i), found.Companions().Items(i));
    return;
  }
  const TQvoExprNode& constant = *expr.SecondOperand();
  node.Index->SearchRelOp(expr.Operator(), constant.Value(), node.Records,
                          constant.PartialLength() > 0 || expr.Operator() == coLIKE, sql_rules_);
}

void TExprOptimizerMgr::SearchIndexes() {
  // The order does not matter here, as each search fills only the list of its own node.
  for (TExprOptimizerNode* node = head_.get(); node; node = node->Next.get()) Search(*node);
}

void TExprOptimizerMgr::Combine(TExprOptimizerNode& node) {
  TExprOptimizerNode* left = node.Left;
  TExprOptimizerNode* right = node.Right;
  if (left && right) {
    // With equal counts the right side counts as the smaller one. Intersecting from the smaller
    // list gives fewer look-ups and a result in that list's order.
    TExprOptimizerNode& smaller = left->Records.Count() < right->Records.Count() ? *left : *right;
    TExprOptimizerNode& larger = &smaller == left ? *right : *left;
    if (node.Expr->Operator() == coAND)
      IntersectRecordLists(smaller.Records, larger.Records, node.Records);
    else if (node.Expr->Operator() == coOR)
      UniteRecordLists(larger.Records, smaller.Records, node.Records);
    else
      RaiseEngineError(8581, "TExprOptimizerMgr.InternalCombineRecordLists", "Invalid operator");
  } else if (left || right) {
    // A single child occurs only under AND with one usable side, whose list is passed on
    // unchanged. A node without children keeps what Search put in its list.
    CopyRecordList((left ? left : right)->Records, node.Records);
  }
}

void TExprOptimizerMgr::CombineLists() {
  // The chain is newest first and every node was made after its children.
  std::vector<TExprOptimizerNode*> nodes;
  for (TExprOptimizerNode* node = head_.get(); node; node = node->Next.get())
    nodes.push_back(node);
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) Combine(**it);
}

// ---------------------------------------------------------------------------------------
// TFilterOptimizer

void TFilterOptimizer::Analyse() {
  mgr_.SetIndexQueries(index_queries_);
  // Constants must be folded before the analysis, which accepts only plain constants: Age > 2 + 3
  // can use an index once the sum has become 5.
  mgr_.PrepareConstants(root_);
  mgr_.Build(root_);
}

TOptimizerState TFilterOptimizer::RootState() const {
  return mgr_.Root() ? mgr_.Root()->State : osNone;
}

// The list belongs to the root node and lives until the next Build or Clear. For an AND or OR that
// is not a merged range it is filled only by CombineLists.
TCompoundList* TFilterOptimizer::RootList() const {
  return mgr_.Root() ? &mgr_.Root()->Records : nullptr;
}

void TFilterOptimizer::SearchIndexes() {
  Assert(root_ != nullptr, "Expr root is not assigned");
  // Without a usable root no index is walked, and the filter is left wholly to the evaluator.
  if (RootState() != osNone) mgr_.SearchIndexes();
}

void TFilterOptimizer::CombineLists() {
  // Must follow SearchIndexes, because the lists found for the leaves are the input here.
  if (RootState() != osNone) mgr_.CombineLists();
}
