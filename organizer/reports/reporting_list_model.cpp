// The reporting window's record list as a model.
#include "organizer/reports/reporting_list_model.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

const std::string kNoText;

}  // namespace

void TReportingListModel::SetRows(std::vector<std::string> Columns, std::vector<TReportingRow> Rows,
                                  const std::vector<TFieldType>& Types) {
  beginResetModel();
  if (Columns != columns_) icons_.assign(Columns.size(), QIcon());
  shows_.clear();
  for (size_t i = 0; i < Columns.size(); ++i)
    shows_.push_back(ReportingShowOf(i < Types.size() ? Types[i] : ftString, Columns[i]));
  columns_ = std::move(Columns);
  rows_ = std::move(Rows);
  endResetModel();
}

void TReportingListModel::SortRows(const TListSort& Sort) {
  if (Sort.Column < 0 || Sort.Column >= columnCount() || rows_.size() < 2) return;
  const int kind = ReportingSortKind(Caption(Sort.Column));
  // Each row's text of the column is read once, not at every comparison of a long list; a
  // text like the row's before (the day of a run of a day's rows) takes that row's key.
  std::vector<TReportingSortKey> keys;
  keys.reserve(rows_.size());
  const auto column = static_cast<size_t>(Sort.Column);
  const std::string* previous = nullptr;
  for (const TReportingRow& row : rows_) {
    const std::string& text = column < row.Count() ? row.Text(column) : kNoText;
    if (previous != nullptr && *previous == text)
      keys.push_back(keys.back());
    else
      keys.push_back(ReportingSortKeyOf(kind, text));
    previous = &text;
  }
  // order[i]: the row that comes i-th.
  std::vector<int> order(rows_.size());
  std::iota(order.begin(), order.end(), 0);
  const auto before = [&](int a, int b) {
    const TReportingSortKey& key_a = keys[static_cast<size_t>(a)];
    return Sort.Directed(CompareReportingKeys(kind, key_a, keys[static_cast<size_t>(b)])) < 0;
  };
  // Rows already in the order (as the list is read in its first sort) stay as they are. A
  // date that could not be read compares equal to every other, so that rows in order next to
  // their neighbours need not be in order as a whole: such a list is sorted anyway.
  const bool comparable = std::all_of(keys.begin(), keys.end(),
                                      [](const TReportingSortKey& key) { return key.Read; });
  if (!comparable || !std::is_sorted(order.begin(), order.end(), before))
    std::stable_sort(order.begin(), order.end(), before);
  bool moved = false;
  for (size_t i = 0; i < order.size() && !moved; ++i) moved = order[i] != static_cast<int>(i);
  if (!moved) return;

  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<TReportingRow> sorted;
  sorted.reserve(rows_.size());
  std::vector<int> place(rows_.size());  // place[old row]: its row now
  for (size_t i = 0; i < order.size(); ++i) {
    sorted.push_back(std::move(rows_[static_cast<size_t>(order[i])]));
    place[static_cast<size_t>(order[i])] = static_cast<int>(i);
  }
  rows_ = std::move(sorted);
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& index : from)
    to << (index.isValid() ? createIndex(place[static_cast<size_t>(index.row())], index.column()) : QModelIndex());
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TReportingListModel::SetHeaderIcon(int Column, const QIcon& Icon) {
  if (Column < 0 || Column >= columnCount()) return;
  icons_[static_cast<size_t>(Column)] = Icon;
  emit headerDataChanged(Qt::Horizontal, Column, Column);
}

int TReportingListModel::RowOf(int RecordID) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].RecordID() == RecordID) return static_cast<int>(i);
  return -1;
}

int TReportingListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TReportingListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TReportingListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TReportingRow& row = rows_[static_cast<size_t>(index.row())];
  const auto column = static_cast<size_t>(index.column());
  const TReportingShow show = shows_[column];
  const std::string& text = column < row.Count() ? row.Text(column) : kNoText;
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(ReportingShownText(show, text));
    case Qt::CheckStateRole:
      if (show != TReportingShow::Boolean || text.empty()) return {};
      return text == "True" ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
      const bool number = show == TReportingShow::Money || show == TReportingShow::Years ||
                          show == TReportingShow::Number;
      return number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    default:
      return {};
  }
}

QVariant TReportingListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(Caption(section));
  if (role == Qt::DecorationRole && !icons_[static_cast<size_t>(section)].isNull())
    return icons_[static_cast<size_t>(section)];
  return {};
}
