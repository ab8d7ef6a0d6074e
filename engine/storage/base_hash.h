// Hash tables of the engine. TQvoBaseHash is a fixed-capacity chained hash of byte keys
// with all entries and key storage allocated up front; THashCollection is a collection of
// items that finds its items through such a hash on an 8-byte key (the page cache's pages).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/engine_lists.h"

// One entry of a TQvoBaseHash.
struct THashEntry {
  int Next = -1;                // slot of the next entry in the bucket chain, -1 at its end
  const uint8_t* Key = nullptr; // the key bytes inside the hash's key storage
  int Slot = 0;                 // this entry's slot number
  void* Data = nullptr;         // the caller's value; not owned
};

// A chained hash of byte keys to data pointers with a fixed number of buckets and entries.
// Add and Delete allocate nothing. Several entries may share one key. The bucket comes from
// the bytes given, so a key is found when searched with the length it was added with.
class TQvoBaseHash {
 public:
  // REQUIRES: 0 < max_entries <= bucket_count, key_length > 0 (EAssertionFailed
  // "Hash key max is greater than hash size" when max_entries > bucket_count).
  TQvoBaseHash(int bucket_count, int max_entries, int key_length);
  virtual ~TQvoBaseHash() = default;
  TQvoBaseHash(const TQvoBaseHash&) = delete;
  TQvoBaseHash& operator=(const TQvoBaseHash&) = delete;

  // Adds key (length bytes, stored zero-padded to the key length) with data, in front of
  // its chain. REQUIRES: not IsFull() (EAssertionFailed "BaseHash is full") and
  // length <= KeyLength().
  void Add(const void* key, int length, void* data);
  bool IsFull() const { return top_ < 0; }
  // Removes the first entry of key's chain whose key equals key; nothing when none does.
  void Delete(const void* key, int length);
  // Removes the first entry whose key equals key and whose data is data. Returns whether
  // one was removed.
  bool DeleteEntry(const void* key, int length, const void* data);
  // The first (newest) entry whose key equals key, or null.
  const THashEntry* FindLink(const void* key, int length) const;
  // The first (newest) entry whose key equals key and for which accept(entry) is true.
  template <class Accept>
  const THashEntry* FindLinkWhere(const void* key, int length, Accept accept) const;
  // Appends the data of every entry whose key equals key to out, newest first.
  void FindAll(const void* key, int length, TPointerList& out) const;
  // Removes every entry.
  void Clear();

  // Calls visit(key bytes, data) for every entry, chain by chain, oldest first inside each
  // chain (re-adding in this order keeps entries of one key in the same order).
  template <class Visit>
  void ForEachEntry(Visit visit) const;

  // A key's hash: h := rotl(h, 2) xor byte over all bytes, from h = 0.
  virtual uint32_t HashKey(const uint8_t* key, int length) const;

  void SetDataType(uint8_t type) { data_type_ = type; }
  void SetFieldName(const std::string& name) { field_name_ = name; }
  uint8_t DataType() const { return data_type_; }
  const std::string& FieldName() const { return field_name_; }
  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  int BucketCount() const { return static_cast<int>(buckets_.size()); }
  int KeyLength() const { return key_length_; }

 private:
  // Key equality: a shorter searched key needs its bytes equal and the stored byte after
  // them zero; a longer one never matches.
  bool KeyEquals(const THashEntry& entry, const uint8_t* key, int length) const;
  int BucketOf(const uint8_t* key, int length) const;
  // Removes the first entry equal to key (and holding data unless any_data).
  bool DeleteFirst(const void* key, int length, bool any_data, const void* data);
  // Unlinks the entry in slot from bucket (previous is the slot before it or -1).
  void Unlink(int bucket, int previous, int slot);

  std::vector<int> buckets_;       // slot of each chain's first entry, -1 when empty
  std::vector<int> free_slots_;    // stack of free slots; the top is free_slots_[top_]
  std::string field_name_;         // informational
  int count_ = 0;                  // entries in use
  uint8_t data_type_ = 0;          // a field-type ordinal, informational
  std::vector<THashEntry> entries_;  // one per slot
  int top_ = -1;                   // top of the free-slot stack, -1 when full
  int capacity_ = 0;               // number of slots
  std::vector<uint8_t> key_storage_;  // capacity_ x key_length_ bytes
  int key_length_ = 0;
};

template <class Accept>
const THashEntry* TQvoBaseHash::FindLinkWhere(const void* key, int length, Accept accept) const {
  const uint8_t* bytes = static_cast<const uint8_t*>(key);
  for (int slot = buckets_[static_cast<size_t>(BucketOf(bytes, length))]; slot >= 0;
       slot = entries_[static_cast<size_t>(slot)].Next) {
    const THashEntry& entry = entries_[static_cast<size_t>(slot)];
    if (KeyEquals(entry, bytes, length) && accept(entry)) return &entry;
  }
  return nullptr;
}

template <class Visit>
void TQvoBaseHash::ForEachEntry(Visit visit) const {
  std::vector<int> chain;
  for (int head : buckets_) {
    chain.clear();
    for (int slot = head; slot >= 0; slot = entries_[static_cast<size_t>(slot)].Next)
      chain.push_back(slot);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const THashEntry& entry = entries_[static_cast<size_t>(*it)];
      visit(entry.Key, entry.Data);
    }
  }
}

class THashCollection;

// An item of a THashCollection: it carries an 8-byte key of two 32-bit values (each stored
// least significant byte first) and whether that key is in the owner's hash.
class THashCollectionItem {
 public:
  THashCollectionItem() = default;
  virtual ~THashCollectionItem() = default;
  THashCollectionItem(const THashCollectionItem&) = delete;
  THashCollectionItem& operator=(const THashCollectionItem&) = delete;

  // Identity inside the owner, handed out once (0, 1, 2 ...) and never reused.
  int ID() const { return id_; }
  // Position inside the owner.
  int Index() const { return index_; }
  THashCollection* Collection() const { return collection_; }

  // The 8 key bytes.
  const uint8_t* GetKey() const { return key_; }
  // Stores the two key values and sets Hashed.
  void SetKey(uint32_t first, uint32_t second);
  uint32_t KeyFirst() const;
  uint32_t KeySecond() const;
  bool Hashed() const { return hashed_; }
  void SetHashed(bool hashed) { hashed_ = hashed; }

 private:
  friend class THashCollection;
  THashCollection* collection_ = nullptr;  // the owner; not owned
  int id_ = -1;
  int index_ = -1;
  uint8_t key_[8] = {};
  bool hashed_ = false;  // the key is in the owner's hash
};

// A collection of items found by their 8-byte key through a TQvoBaseHash that maps a key to
// an item's ID. The hash holds exactly the (key, ID) pairs added and not removed: adding
// a pair twice keeps one entry, removing deletes that pair only, and a rebuild keeps every
// pair whose item still exists.
class THashCollection {
 public:
  // Starts with an empty hash of 1000 buckets and 1000 entries.
  THashCollection();
  virtual ~THashCollection();
  THashCollection(const THashCollection&) = delete;
  THashCollection& operator=(const THashCollection&) = delete;

  // Appends an item (owned from now on), gives it the next ID and returns it.
  THashCollectionItem* Add(std::unique_ptr<THashCollectionItem> item);
  template <class T, class... Args>
  T* Add(Args&&... args) {
    auto item = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = item.get();
    Add(std::move(item));
    return raw;
  }
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < Count().
  THashCollectionItem* Items(int index) const {
    Assert(index >= 0 && index < Count(), "List index out of bounds", "qvoCommon");
    return items_[static_cast<size_t>(index)].get();
  }
  // The item with that ID, or null.
  THashCollectionItem* FindItemID(int id) const;
  // Frees the item at index, taking its key out of the hash first when it is Hashed.
  void Delete(int index);
  // Frees every item for which doomed(item) holds, as Delete does, in one pass over the
  // collection; the others keep their order.
  void DeleteWhere(const std::function<bool(const THashCollectionItem*)>& doomed);
  // Frees every item and rebuilds an empty hash of 1000 buckets.
  void Clear();

  // Adds (key, id) to the hash, rebuilding it first when it is full. Nothing when that pair
  // is already there.
  void AddToHash(const uint8_t* key, int id);
  // Removes the pair (item's Key, item's ID) from the hash and clears Hashed.
  void RemoveFromHash(THashCollectionItem* item);
  // The item of the newest pair with that key whose item exists, or null.
  THashCollectionItem* FindItem(const uint8_t* key) const;
  // Rebuilds the hash with 1000 buckets and entries, or twice the item count when there
  // are 500 items or more (more still when the pairs would not fit), keeping every pair
  // whose item exists.
  void Rehash();

  const TQvoBaseHash& Hash() const { return *hash_; }

 private:
  // An empty hash of size buckets and entries over the collection's keys, which it spreads
  // by their 8 bytes together (see base_hash.cpp).
  static std::unique_ptr<TQvoBaseHash> MakeHash(int size);
  std::unique_ptr<TQvoBaseHash> hash_;                        // owned
  std::vector<std::unique_ptr<THashCollectionItem>> items_;   // owned, in collection order
  // The item of each ID from first_id_ on (null once deleted); IDs below it belong to items
  // gone with a Clear.
  std::vector<THashCollectionItem*> by_id_;
  int first_id_ = 0;
  int next_id_ = 0;
};
