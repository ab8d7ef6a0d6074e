// The cards of the contacts card table and their collection. A card is a caption over a list
// of lines ("Name=Value" lines show a label and a value, other lines span the card). The
// collection keeps the display order, counts nested updates, sorts by caption or through the
// table's sort event, and stores itself in the "Data" byte format:
//   collection: Int32 version (200), Int32 card count, the cards in order;
//   card: Int32 version (200), String caption, Int32 data, String lines (each line followed
//   by CR LF), Byte show hint (0/1), String hint -- the last two only when version > 100.
// Integers are 32-bit little-endian; a String is an Int32 byte length and its UTF-8 bytes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/stream.h"
#include "platform/core/string_list.h"

class TKWContactsTable;
class TKWContactsTableItems;

// One card. Created by TKWContactsTableItems::AddItem (owned by the collection) or on its own
// (no table: height 16, never selected).
class TKWContactsTableItem {
 public:
  TKWContactsTableItem() = default;
  TKWContactsTableItem(const TKWContactsTableItem&) = delete;
  TKWContactsTableItem& operator=(const TKWContactsTableItem&) = delete;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  // The card's lines; "Name=Value" lines are read and written through the list's Values.
  TStringList& SubItems() { return sub_items_; }
  const TStringList& SubItems() const { return sub_items_; }
  int Data() const { return data_; }
  void SetData(int data) { data_ = data; }
  const std::string& Hint() const { return hint_; }
  // Stores the hint text (no repaint).
  void SetHint(const std::string& text) { hint_ = text; }
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool show) { show_hint_ = show; }

  // The collection holding the card, null for a card on its own.
  TKWContactsTableItems* Owner() const { return owner_; }
  // The table showing the card, null without one.
  TKWContactsTable* Table() const;
  // Column and top assigned by the table's layout.
  int Column() const { return column_; }
  int Top() const { return top_; }
  // True while one of the card's lines is in the table's in-place editor.
  bool Editing() const { return editing_; }

  // True when the card has a table and is its selected card.
  bool GetSelected() const;
  // Makes the card the table's selected card (OnChanging may refuse, OnChange reports).
  void Select();
  // Makes the card the table's focused card.
  void Focus();
  // Position in the collection; -1 for a card that was never added.
  int Index() const;
  // 16 without a table; otherwise lines x ItemLineHeight + CaptionHeight.
  int Height() const;
  // Copies Caption, Data and the lines (not the hint or ShowHint).
  void Assign(const TKWContactsTableItem& source);
  // Invalidates the card's area on the table unless the collection is in an update.
  void Repaint() const;

 private:
  friend class TKWContactsTableItems;
  friend class TKWContactsTable;

  TStringList sub_items_;                   // the card's lines
  int column_ = 0;                          // layout column
  int top_ = 0;                             // layout top y
  TKWContactsTableItems* owner_ = nullptr;  // not owned; null for a card on its own
  int data_ = 0;
  bool in_collection_ = false;  // set when the collection added the card
  std::string caption_;
  bool editing_ = false;
  bool show_hint_ = true;
  std::string hint_;
};

// The ordered cards of one table (its Items). Owns the cards. Without a table (tests,
// Assign's scratch copies) it holds and streams cards but lays nothing out.
class TKWContactsTableItems {
 public:
  // Version written for the collection and for every card.
  static constexpr int kDataVersion = 200;

  explicit TKWContactsTableItems(TKWContactsTable* table = nullptr) : table_(table) {}
  // Clears the collection (each card fires the table's OnDeletion).
  ~TKWContactsTableItems();
  TKWContactsTableItems(const TKWContactsTableItems&) = delete;
  TKWContactsTableItems& operator=(const TKWContactsTableItems&) = delete;

  TKWContactsTable* Table() const { return table_; }
  int GetCount() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < GetCount() (otherwise EAssertionFailed).
  TKWContactsTableItem* GetItem(int index) const;
  // First and last card, null when empty.
  TKWContactsTableItem* First() const;
  TKWContactsTableItem* Last() const;
  // Position of the card, -1 when it is not in this collection.
  int IndexOf(const TKWContactsTableItem* item) const;

  // AddItem(caption, 0).
  TKWContactsTableItem* Add(const std::string& caption);
  // Appends a new card. The only card becomes the focused one; outside an update the
  // collection is sorted (table Sorted) or the table re-arranged. Returns the card.
  TKWContactsTableItem* AddItem(const std::string& caption, int data);
  // Removes and frees the card at index: a selected card is unselected (always, even when
  // OnChanging refuses), a focused card hands the focus to a neighbour, OnDeletion fires.
  // REQUIRES: 0 <= index < GetCount().
  void Delete(int index);

  void BeginUpdate() { ++update_count_; }
  // Outside the last nested update the table re-arranges and repaints.
  void EndUpdate();
  bool Updating() const { return update_count_ > 0; }
  // Frees every card (OnDeletion for each, no OnChange); no selected or focused card after.
  void Clear();
  bool Clearing() const { return clearing_; }
  // Orders the cards by the table's OnSortItems (CustomSort) or by caption bytes, an accented
  // Latin initial counting as its plain letter first ("Ñúñez" after "Nora", before "O").
  // Cards that compare equal keep their order.
  void Sort();
  // Copies the cards of source through the "Data" format, then sorts.
  void Assign(const TKWContactsTableItems& source);

  // Writes the "Data" format.
  void WriteData(TStream& stream) const;
  // Clears, then reads the "Data" format. A bad or truncated stream throws EStreamError and
  // leaves the cards read completely so far.
  void ReadData(TStream& stream);
  void SaveToStream(TStream& stream) const { WriteData(stream); }
  void LoadFromStream(TStream& stream) { ReadData(stream); }
  // Whether a form must store "Data": with no ancestor when there are cards; otherwise when
  // the counts differ or a card differs in Caption, Data or lines from the ancestor's card.
  bool ShouldStoreData(const TKWContactsTableItems* ancestor) const;

 private:
  // Re-arranges, recomputes the scroll width and repaints the table, outside updates.
  void TableChanged();

  bool clearing_ = false;
  std::vector<std::unique_ptr<TKWContactsTableItem>> items_;  // display order; owned
  TKWContactsTable* table_;                                   // not owned; may be null
  int update_count_ = 0;
};
