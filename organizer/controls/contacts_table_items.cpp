// Cards and the card collection of the contacts card table: ownership, update counting,
// adding, deleting, sorting and the "Data" byte format. The collection tells its table
// (contacts_table.cpp) when to lay out and repaint; without a table it only holds cards.
#include "organizer/controls/contacts_table_items.h"

#include <algorithm>

#include "organizer/controls/contacts_table.h"
#include "platform/core/binary_io.h"
#include "platform/core/utf8_text.h"

namespace {

// Version of a card from which the show-hint byte and the hint are stored.
constexpr int kHintVersion = 100;
// Smallest card record: version, caption length, data, lines length.
constexpr int64_t kMinCardBytes = 16;

// The lines as one text, every line followed by CR LF.
std::string LinesText(const TStringList& lines) {
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) {
    text += lines[i];
    text += "\r\n";
  }
  return text;
}

bool SameLines(const TStringList& a, const TStringList& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

// ---- TKWContactsTableItem ----

TKWContactsTable* TKWContactsTableItem::Table() const {
  return owner_ ? owner_->Table() : nullptr;
}

bool TKWContactsTableItem::GetSelected() const {
  TKWContactsTable* table = Table();
  return table && table->Selected() == this;
}

void TKWContactsTableItem::Select() {
  if (TKWContactsTable* table = Table()) table->SetSelected(this);
}

void TKWContactsTableItem::Focus() {
  if (TKWContactsTable* table = Table()) table->SetFocusedItem(this);
}

int TKWContactsTableItem::Index() const {
  if (!owner_ || !in_collection_) return -1;
  return owner_->IndexOf(this);
}

int TKWContactsTableItem::Height() const {
  const TKWContactsTable* table = Table();
  if (!table) return 16;
  return sub_items_.Count() * table->ItemLineHeight() + table->CaptionHeight();
}

void TKWContactsTableItem::Assign(const TKWContactsTableItem& source) {
  caption_ = source.caption_;
  data_ = source.data_;
  sub_items_.Assign(source.sub_items_);
}

void TKWContactsTableItem::Repaint() const {
  TKWContactsTable* table = Table();
  if (table && !owner_->Updating()) table->InvalidateItem(this);
}

// ---- TKWContactsTableItems ----

TKWContactsTableItems::~TKWContactsTableItems() {
  // The table is being destroyed when it frees its collection: report the deletions but
  // do not touch its layout.
  clearing_ = true;
  for (auto& item : items_)
    if (table_) table_->ItemDeleted(item.get());
  items_.clear();
}

TKWContactsTableItem* TKWContactsTableItems::GetItem(int index) const {
  Assert(index >= 0 && index < GetCount(), "Card index out of range", "contacts_table_items");
  return items_[static_cast<size_t>(index)].get();
}

TKWContactsTableItem* TKWContactsTableItems::First() const {
  return items_.empty() ? nullptr : items_.front().get();
}

TKWContactsTableItem* TKWContactsTableItems::Last() const {
  return items_.empty() ? nullptr : items_.back().get();
}

int TKWContactsTableItems::IndexOf(const TKWContactsTableItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

TKWContactsTableItem* TKWContactsTableItems::Add(const std::string& caption) {
  return AddItem(caption, 0);
}

TKWContactsTableItem* TKWContactsTableItems::AddItem(const std::string& caption, int data) {
  auto owned = std::make_unique<TKWContactsTableItem>();
  TKWContactsTableItem* item = owned.get();
  item->owner_ = this;
  item->caption_ = caption;
  item->data_ = data;
  item->in_collection_ = true;
  items_.push_back(std::move(owned));
  if (table_ && items_.size() == 1) table_->SetFocusedItem(item);
  if (!Updating()) {
    if (table_ && table_->Sorted())
      Sort();
    else
      TableChanged();
  }
  return item;
}

void TKWContactsTableItems::Delete(int index) {
  TKWContactsTableItem* item = GetItem(index);
  if (table_) {
    if (table_->Selected() == item) table_->UnselectForDeletion(item);
    if (table_->FocusedItem() == item) {
      TKWContactsTableItem* next = nullptr;
      if (GetCount() > 1) next = index == 0 ? GetItem(1) : GetItem(index - 1);
      table_->SetFocusedItem(next);
    }
    table_->ItemRemoving(item);
    table_->ItemDeleted(item);
  }
  // The handlers above may have changed the list; look the card up again.
  const int at = IndexOf(item);
  if (at >= 0) items_.erase(items_.begin() + at);
  TableChanged();
}

void TKWContactsTableItems::EndUpdate() {
  if (update_count_ > 0) --update_count_;
  if (update_count_ == 0) TableChanged();
}

void TKWContactsTableItems::Clear() {
  BeginUpdate();
  clearing_ = true;
  for (auto& item : items_) {
    if (table_) {
      table_->ItemRemoving(item.get());
      table_->ItemDeleted(item.get());
    }
  }
  items_.clear();
  clearing_ = false;
  if (table_) table_->ForgetSelectionAndFocus();
  EndUpdate();
}

void TKWContactsTableItems::Sort() {
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const std::unique_ptr<TKWContactsTableItem>& a,
                          const std::unique_ptr<TKWContactsTableItem>& b) {
                     int result = 0;
                     // By the initial's plain letter first, so that "Ñúñez" stands
                     // among the N names, then by the captions' bytes.
                     if (!table_ || !table_->CompareItems(a.get(), b.get(), &result))
                       result = CompareFilingTexts(a->caption_, b->caption_);
                     return result < 0;
                   });
  TableChanged();
}

void TKWContactsTableItems::Assign(const TKWContactsTableItems& source) {
  TMemoryStream stream;
  source.WriteData(stream);
  stream.SetPosition(0);
  BeginUpdate();
  try {
    ReadData(stream);
    Sort();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TKWContactsTableItems::WriteData(TStream& stream) const {
  TBinaryWriter writer(stream);
  writer.WriteInt32(kDataVersion);
  writer.WriteInt32(GetCount());
  for (const auto& item : items_) {
    writer.WriteInt32(kDataVersion);
    writer.WriteString(item->caption_);
    writer.WriteInt32(item->data_);
    writer.WriteString(LinesText(item->sub_items_));
    writer.WriteBoolean(item->show_hint_);
    writer.WriteString(item->hint_);
  }
}

void TKWContactsTableItems::ReadData(TStream& stream) {
  Clear();
  // One layout at the end instead of one per card; a sorted table is sorted once.
  BeginUpdate();
  try {
    TBinaryReader reader(stream);
    reader.ReadInt32();  // collection version: every version reads alike
    const int count = reader.ReadCount(kMinCardBytes);
    for (int i = 0; i < count; ++i) {
      // Read the whole record first so that a truncated card is not added half-read.
      const int version = reader.ReadInt32();
      const std::string caption = reader.ReadString();
      const int data = reader.ReadInt32();
      TStringList lines;
      lines.SetText(reader.ReadString());
      bool show_hint = true;
      std::string hint;
      if (version > kHintVersion) {
        show_hint = reader.ReadBoolean();
        hint = reader.ReadString();
      }
      TKWContactsTableItem* item = AddItem(caption, data);
      item->sub_items_ = lines;
      item->show_hint_ = show_hint;
      item->hint_ = hint;
    }
  } catch (...) {
    if (table_ && table_->Sorted()) Sort();
    EndUpdate();
    throw;
  }
  if (table_ && table_->Sorted()) Sort();
  EndUpdate();
}

bool TKWContactsTableItems::ShouldStoreData(const TKWContactsTableItems* ancestor) const {
  if (!ancestor) return GetCount() > 0;
  if (ancestor->GetCount() != GetCount()) return true;
  for (int i = 0; i < GetCount(); ++i) {
    const TKWContactsTableItem& mine = *items_[static_cast<size_t>(i)];
    const TKWContactsTableItem& theirs = *ancestor->items_[static_cast<size_t>(i)];
    if (mine.caption_ != theirs.caption_ || mine.data_ != theirs.data_ ||
        !SameLines(mine.sub_items_, theirs.sub_items_))
      return true;
  }
  return false;
}

void TKWContactsTableItems::TableChanged() {
  if (table_ && !Updating()) table_->ItemsChanged();
}
