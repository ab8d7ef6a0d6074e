// TScrollbarListView: a report-style list view whose horizontal and vertical scroll bars can
// be suppressed; it still scrolls with the keyboard and through MakeVisible. Items carry a
// caption (column 0), an image from the small-image list and sub-items (further columns).
#pragma once

#include <QIcon>
#include <QTreeWidget>

#include <string>
#include <vector>

class TScrollbarListView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit TScrollbarListView(QWidget* parent = nullptr);

  // False (the default) keeps the bar away even when the items need it.
  bool ShowHScroll() const { return show_h_scroll_; }
  void SetShowHScroll(bool value);
  bool ShowVScroll() const { return show_v_scroll_; }
  void SetShowVScroll(bool value);

  // Appends a column with a caption and a width in pixels.
  void AddColumn(const std::string& caption, int width);
  // Images for ImageIndex of the items.
  void SetSmallImages(const std::vector<QIcon>& images) { small_images_ = images; }
  // Appends an item; image_index -1 shows none. Returns the item (owned by the view).
  QTreeWidgetItem* AddItem(const std::string& caption, const std::vector<std::string>& sub_items = {},
                           int image_index = -1);
  // Number of selected items.
  int SelCount() const { return static_cast<int>(selectedItems().size()); }
  // First selected item in list order, or null.
  QTreeWidgetItem* Selected() const;
  // The item with the focus (current item), or null.
  QTreeWidgetItem* ItemFocused() const { return currentItem(); }
  // Scrolls the item into view.
  void MakeVisible(QTreeWidgetItem* item);
  // A free integer of the owner (the organizer keeps a month number here).
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

 private:
  bool show_h_scroll_ = false;
  bool show_v_scroll_ = false;
  std::vector<QIcon> small_images_;
  int tag_ = 0;
};
