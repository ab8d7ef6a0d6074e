// Engine hash tables: the fixed-capacity chained hash of byte keys used by joins and by the
// page cache, and the item collection found through it. Part of the engine's bottom layer
// with the lists and the error table; nothing here touches files.
#include "engine/storage/base_hash.h"

#include <cstring>

#include "platform/core/exception.h"

namespace {

const char kBaseHashUnit[] = "qvoCommon";
const int kDefaultHashSize = 1000;
// Two 32-bit numbers of four bytes each, as SetKey lays them out.
const int kCollectionKeyLength = 8;

// The id itself is carried in the pointer's value and nothing is allocated, so the result must
// never be dereferenced; DataId turns it back.
void* IdData(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int DataId(const void* data) { return static_cast<int>(reinterpret_cast<intptr_t>(data)); }

}  // namespace

// All storage gets its final size here. Entries point into key_storage_, so it must not be
// reallocated while they are in use. With no more entries than buckets, chains average at most one
// entry.
TQvoBaseHash::TQvoBaseHash(int bucket_count, int max_entries, int key_length) {
  Assert(max_entries <= bucket_count, "Hash key max is greater than hash size", kBaseHashUnit);
  Assert(max_entries > 0 && key_length > 0, "Hash size or key length is not positive", kBaseHashUnit);
  buckets_.assign(static_cast<size_t>(bucket_count), -1);
  capacity_ = max_entries;
  key_length_ = key_length;
  entries_.resize(static_cast<size_t>(max_entries));
  key_storage_.assign(static_cast<size_t>(max_entries) * static_cast<size_t>(key_length), 0);
  free_slots_.resize(static_cast<size_t>(max_entries));
  Clear();
}

void TQvoBaseHash::Clear() {
  std::fill(buckets_.begin(), buckets_.end(), -1);
  std::fill(entries_.begin(), entries_.end(), THashEntry());
  std::fill(key_storage_.begin(), key_storage_.end(), 0);
  // Bottom to top: capacity-1 ... 0, so the first Add takes slot 0.
  for (int i = 0; i < capacity_; ++i) free_slots_[static_cast<size_t>(i)] = capacity_ - 1 - i;
  // The index of the topmost free slot, -1 when the table is full. top_ + 1 + count_ equals the
  // capacity at all times, which Add and Unlink keep by changing both.
  top_ = capacity_ - 1;
  count_ = 0;
}

// Rotates the hash left by two bits and mixes in the next byte: the bytes 1, 2 give 1, then 4 xor
// 2 = 6. The length matters too, since a trailing zero byte rotates once more, so a key must be
// looked up with the length it was added with.
uint32_t TQvoBaseHash::HashKey(const uint8_t* key, int length) const {
  uint32_t h = 0;
  for (int i = 0; i < length; ++i) h = ((h << 2) | (h >> 30)) ^ key[i];
  return h;
}

int TQvoBaseHash::BucketOf(const uint8_t* key, int length) const {
  return static_cast<int>(HashKey(key, length) % static_cast<uint32_t>(buckets_.size()));
}

// Stored keys are padded with zeros, so a shorter key matches only if a zero follows it in the
// slot: "ab" does not match a stored "abc". For a key of full length that byte would lie outside
// the slot and is not read.
bool TQvoBaseHash::KeyEquals(const THashEntry& entry, const uint8_t* key, int length) const {
  if (length < 0 || length > key_length_) return false;
  if (std::memcmp(entry.Key, key, static_cast<size_t>(length)) != 0) return false;
  return length == key_length_ || entry.Key[length] == 0;
}

// Does not look for an equal key: duplicates are kept side by side, and the newest goes to the
// head of its chain, where searches meet it first. The key's bytes are copied, while data is
// stored as the bare pointer.
void TQvoBaseHash::Add(const void* key, int length, void* data) {
  Assert(top_ >= 0, "BaseHash is full", kBaseHashUnit);
  Assert(length >= 0 && length <= key_length_, "Hash key is longer than the key length", kBaseHashUnit);
  const int slot = free_slots_[static_cast<size_t>(top_)];
  uint8_t* stored = key_storage_.data() + static_cast<size_t>(slot) * key_length_;
  std::memcpy(stored, key, static_cast<size_t>(length));
  // The rest of the slot may hold an older, longer key; shorter keys rely on the zero.
  std::memset(stored + length, 0, static_cast<size_t>(key_length_ - length));
  const int bucket = BucketOf(stored, length);
  THashEntry& entry = entries_[static_cast<size_t>(slot)];
  entry.Key = stored;
  entry.Slot = slot;
  entry.Data = data;
  entry.Next = buckets_[static_cast<size_t>(bucket)];
  buckets_[static_cast<size_t>(bucket)] = slot;
  --top_;
  ++count_;
}

// A previous of -1 means that the slot heads its chain. The freed slot goes on top of the stack
// and is the next one Add takes.
void TQvoBaseHash::Unlink(int bucket, int previous, int slot) {
  THashEntry& entry = entries_[static_cast<size_t>(slot)];
  if (previous < 0)
    buckets_[static_cast<size_t>(bucket)] = entry.Next;
  else
    entries_[static_cast<size_t>(previous)].Next = entry.Next;
  // Only now may the entry be wiped, because its Next was needed to close the chain.
  entry = THashEntry();
  free_slots_[static_cast<size_t>(++top_)] = slot;
  --count_;
}

// Removes at most one entry, the first match in the chain. The walk remembers the slot before the
// current one because the chain is linked in one direction only.
bool TQvoBaseHash::DeleteFirst(const void* key, int length, bool any_data, const void* data) {
  const uint8_t* bytes = static_cast<const uint8_t*>(key);
  const int bucket = BucketOf(bytes, length);
  int previous = -1;
  for (int slot = buckets_[static_cast<size_t>(bucket)]; slot >= 0;
       previous = slot, slot = entries_[static_cast<size_t>(slot)].Next) {
    const THashEntry& entry = entries_[static_cast<size_t>(slot)];
    if ((any_data || entry.Data == data) && KeyEquals(entry, bytes, length)) {
      Unlink(bucket, previous, slot);
      return true;
    }
  }
  return false;
}

void TQvoBaseHash::Delete(const void* key, int length) { DeleteFirst(key, length, true, nullptr); }

// Among entries with equal keys this removes one that carries the given data, where Delete takes
// the first whatever it carries.
bool TQvoBaseHash::DeleteEntry(const void* key, int length, const void* data) {
  return DeleteFirst(key, length, false, data);
}

const THashEntry* TQvoBaseHash::FindLink(const void* key, int length) const {
  return FindLinkWhere(key, length, [](const THashEntry&) { return true; });
}

// Answering false for each entry keeps the search going, so the whole chain is visited and every
// match is collected.
void TQvoBaseHash::FindAll(const void* key, int length, TPointerList& out) const {
  FindLinkWhere(key, length, [&out](const THashEntry& entry) {
    out.Add(entry.Data);
    return false;
  });
}

// Stores both numbers low byte first on any machine: 0x1000 becomes 00 10 00 00. Only the item
// changes here; its entry in the hash is made by AddToHash.
void THashCollectionItem::SetKey(uint32_t first, uint32_t second) {
  for (int i = 0; i < 4; ++i) {
    key_[i] = static_cast<uint8_t>(first >> (8 * i));
    key_[4 + i] = static_cast<uint8_t>(second >> (8 * i));
  }
  hashed_ = true;
}

// The top byte is made unsigned before the shift, as a value of 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t THashCollectionItem::KeyFirst() const {
  return key_[0] | (key_[1] << 8) | (key_[2] << 16) | (static_cast<uint32_t>(key_[3]) << 24);
}

uint32_t THashCollectionItem::KeySecond() const {
  return key_[4] | (key_[5] << 8) | (key_[6] << 16) | (static_cast<uint32_t>(key_[7]) << 24);
}

namespace {

// The collection's hash of its 8-byte keys. Its keys are mostly page addresses, multiples of
// the page size with an owner of 0: the byte-rotating hash of TQvoBaseHash gives such keys at
// most 4,096 distinct buckets (the low byte of every address is 0, and the next bytes'
// rotations overlap), so a cache of a large file's pages met chains of some 40 entries at
// every look-up. A key of 8 bytes is mixed as a whole instead (every bit of it reaching every
// bit of the hash), so that its buckets are spread as if at random.
class TCollectionKeyHash : public TQvoBaseHash {
 public:
  using TQvoBaseHash::TQvoBaseHash;
  uint32_t HashKey(const uint8_t* key, int length) const override {
    if (length != kCollectionKeyLength) return TQvoBaseHash::HashKey(key, length);
    uint64_t value;
    std::memcpy(&value, key, sizeof value);
    // The shifts bring high bits down and the multiplications carry low bits up. Each step can be
    // reversed, the factors being odd, so different keys stay different until the result is cut to
    // 32 bits.
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    value ^= value >> 33;
    return static_cast<uint32_t>(value);
  }
};

}  // namespace

std::unique_ptr<TQvoBaseHash> THashCollection::MakeHash(int size) {
  return std::make_unique<TCollectionKeyHash>(size, size, kCollectionKeyLength);
}

THashCollection::THashCollection() : hash_(MakeHash(kDefaultHashSize)) {}

THashCollection::~THashCollection() {
  hash_.reset();
  items_.clear();
}

// Takes ownership and gives the item the next id. by_id_ grows by one for each id handed out,
// which keeps an item at place id - first_id_. The returned pointer holds until the item is
// deleted, as only the owning pointers move within items_.
THashCollectionItem* THashCollection::Add(std::unique_ptr<THashCollectionItem> item) {
  Assert(item != nullptr && item->collection_ == nullptr, "Item cannot be added", kBaseHashUnit);
  THashCollectionItem* raw = item.get();
  raw->collection_ = this;
  raw->id_ = next_id_++;
  raw->index_ = Count();
  items_.push_back(std::move(item));
  by_id_.push_back(raw);
  return raw;
}

// With first_id_ 50, id 53 is at place 3. Ids from before the last Clear give a negative place,
// and deleted ones a null entry, so both return null.
THashCollectionItem* THashCollection::FindItemID(int id) const {
  const int slot = id - first_id_;
  return slot >= 0 && slot < static_cast<int>(by_id_.size()) ? by_id_[static_cast<size_t>(slot)]
                                                              : nullptr;
}

void THashCollection::Delete(int index) {
  THashCollectionItem* item = Items(index);
  // Must come before the erase, which destroys the item whose key and id are needed here.
  if (item->Hashed()) RemoveFromHash(item);
  // The place is emptied, not removed, or all later ids would point to the wrong item.
  by_id_[static_cast<size_t>(item->ID() - first_id_)] = nullptr;
  items_.erase(items_.begin() + index);
  for (int i = index; i < Count(); ++i) items_[static_cast<size_t>(i)]->index_ = i;
}

// Closes the gaps in a single pass, where repeated Delete calls would shift the tail each time: of
// A B C D without B, C moves to place 1 and D to 2. The callback must not use the collection's
// list, which holds emptied places meanwhile.
void THashCollection::DeleteWhere(const std::function<bool(const THashCollectionItem*)>& doomed) {
  size_t kept = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    THashCollectionItem* item = items_[i].get();
    if (doomed(item)) {
      if (item->Hashed()) RemoveFromHash(item);
      by_id_[static_cast<size_t>(item->ID() - first_id_)] = nullptr;
      items_[i].reset();
      continue;
    }
    item->index_ = static_cast<int>(kept);
    if (kept != i) items_[kept] = std::move(items_[i]);
    ++kept;
  }
  items_.resize(kept);
}

void THashCollection::Clear() {
  items_.clear();
  by_id_.clear();
  // Ids go on from where they were, so an old id can never name a new item.
  first_id_ = next_id_;
  Rehash();
}

// The same pair of key and id is entered once, but one key may lead to several ids. If the table
// is full, Rehash makes room first.
void THashCollection::AddToHash(const uint8_t* key, int id) {
  void* data = IdData(id);
  if (hash_->FindLinkWhere(key, kCollectionKeyLength,
                           [data](const THashEntry& entry) { return entry.Data == data; }))
    return;
  if (hash_->IsFull()) Rehash();
  hash_->Add(key, kCollectionKeyLength, data);
}

// The entry is looked up by the item's present key, so this has to happen before the item gets
// another one.
void THashCollection::RemoveFromHash(THashCollectionItem* item) {
  hash_->DeleteEntry(item->GetKey(), kCollectionKeyLength, IdData(item->ID()));
  item->SetHashed(false);
}

// Entries whose id no longer has an item are passed over, and the search goes on to the next one
// with this key.
THashCollectionItem* THashCollection::FindItem(const uint8_t* key) const {
  THashCollectionItem* found = nullptr;
  hash_->FindLinkWhere(key, kCollectionKeyLength, [&](const THashEntry& e) {
    found = FindItemID(DataId(e.Data));
    return found != nullptr;
  });
  return found;
}

void THashCollection::Rehash() {
  int live_pairs = 0;
  hash_->ForEachEntry([&](const uint8_t*, void* data) {
    if (FindItemID(DataId(data)) != nullptr) ++live_pairs;
  });
  // 499 items or fewer get 1,000 places, 600 get 1,200.
  int size = Count() >= 500 ? 2 * Count() : kDefaultHashSize;
  // An item can be entered under several keys, so the pairs may outnumber the items: 600 items
  // with 1,300 live pairs get 2,600 places. At least one place is always free afterwards, which
  // AddToHash relies on.
  if (size <= live_pairs) size = 2 * live_pairs;
  std::unique_ptr<TQvoBaseHash> rebuilt = MakeHash(size);
  hash_->ForEachEntry([&](const uint8_t* key, void* data) {
    if (FindItemID(DataId(data)) != nullptr) rebuilt->Add(key, kCollectionKeyLength, data);
  });
  // The old table can go only now, as the keys being copied lie in its storage.
  hash_ = std::move(rebuilt);
}
