// The designer's text editor: a rich-text edit that draws paragraphs' borders, marks where a
// page break begins a new page, outlines the sides of table cells that draw no line, follows
// links on Ctrl+click, drops the selection on a right click, moves between table cells on Tab
// and Shift+Tab (Tab in the last cell adds a row) and adds the window's commands to its
// context menu.
#pragma once

#include <QList>
#include <QTextEdit>

class QAction;

class TTemplateEdit : public QTextEdit {
  Q_OBJECT

 public:
  explicit TTemplateEdit(QWidget* parent = nullptr);

  // Commands listed below the standard editing entries of the context menu.
  void SetMenuActions(const QList<QAction*>& actions) { menu_actions_ = actions; }

  // Dotted lines on the sides of table cells that draw no line; on at first. They are only
  // shown, never saved.
  void SetShowGridLines(bool show);
  bool ShowGridLines() const { return show_grid_lines_; }

  // The link target at point (viewport coordinates); "" when no link is there.
  QString LinkAt(const QPoint& point) const;

 signals:
  // Ctrl+click on a link.
  void Jump(const QString& target);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QList<QAction*> menu_actions_;  // owned by the window
  bool show_grid_lines_ = true;
};
