// The edit controls the shared edit popup works on (single-line edits, plain and rich memos)
// behind one small interface: read-only state, undo, selection, clipboard and insertion.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// A single-line edit or a memo.
inline bool IsEditControl(QWidget* w) {
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
         qobject_cast<QTextEdit*>(w);
}

// The few operations the edit popup needs, over the three kinds of edit control.
struct TEditAccess {
  QWidget* w;
  QLineEdit* line() const { return qobject_cast<QLineEdit*>(w); }
  QPlainTextEdit* plain() const { return qobject_cast<QPlainTextEdit*>(w); }
  QTextEdit* rich() const { return qobject_cast<QTextEdit*>(w); }
  bool ReadOnly() const {
    if (line()) return line()->isReadOnly();
    if (plain()) return plain()->isReadOnly();
    return rich()->isReadOnly();
  }
  bool CanUndo() const {
    if (line()) return line()->isUndoAvailable();
    if (plain()) return plain()->document()->isUndoAvailable();
    return rich()->document()->isUndoAvailable();
  }
  QString Selected() const {
    if (line()) return line()->selectedText();
    if (plain()) return plain()->textCursor().selectedText().replace(QChar(0x2029), '\n');
    return rich()->textCursor().selectedText().replace(QChar(0x2029), '\n');
  }
  QString Text() const {
    if (line()) return line()->text();
    if (plain()) return plain()->toPlainText();
    return rich()->toPlainText();
  }
  void Undo() const { line() ? line()->undo() : plain() ? plain()->undo() : rich()->undo(); }
  void Cut() const { line() ? line()->cut() : plain() ? plain()->cut() : rich()->cut(); }
  void Copy() const { line() ? line()->copy() : plain() ? plain()->copy() : rich()->copy(); }
  void Paste() const { line() ? line()->paste() : plain() ? plain()->paste() : rich()->paste(); }
  void SelectAll() const {
    line() ? line()->selectAll() : plain() ? plain()->selectAll() : rich()->selectAll();
  }
  void SelectNone() const {
    if (line()) {
      line()->deselect();
    } else {
      QTextCursor c = plain() ? plain()->textCursor() : rich()->textCursor();
      c.clearSelection();
      plain() ? plain()->setTextCursor(c) : rich()->setTextCursor(c);
    }
  }
  // Replaces the selection at the caret as one undoable step of its own: the edits merge
  // text inserted next to earlier insertions into one step unless they are kept apart.
  void ReplaceSelection(const QString& text) const {
    if (QLineEdit* l = line()) {
      // A move of the caret closes the edit's current undo step.
      if (!l->hasSelectedText() && l->cursorPosition() > 0) {
        l->cursorBackward(false);
        l->cursorForward(false);
      } else if (!l->hasSelectedText() && !l->text().isEmpty()) {
        l->cursorForward(false);
        l->cursorBackward(false);
      }
      l->insert(text);
    } else {
      QTextCursor c = plain() ? plain()->textCursor() : rich()->textCursor();
      c.beginEditBlock();
      c.insertText(text);
      c.endEditBlock();
    }
  }
  void Delete() const { ReplaceSelection(QString()); }
};
