// The editor's document: which file the text belongs to and how it is opened, saved and
// given up. It drives the editor control through TTextBuffer and asks the user through the
// message boxes and the file dialog, which tests answer; it holds no window of its own.
//
// States: new (no DocumentFile, not modified), named, modified. New, Open and Reopen go
// through CloseDocument, which may cancel them.
#pragma once

#include <string>

#include "platform/gui/file_dialogs.h"
#include "plugins/notewick/text_file.h"

class QWidget;
class TRecentFiles;

// What the document needs of the editor control.
class TTextBuffer {
 public:
  virtual ~TTextBuffer() = default;
  virtual std::string Text() const = 0;  // UTF-8
  // Replaces the whole text; new lines typed later end with line_break.
  virtual void SetText(const std::string& text, TLineBreak line_break) = 0;
  virtual bool Modified() const = 0;
  virtual void ClearModified() = 0;
};

class TEditorDocument {
 public:
  // REQUIRES: buffer and recent outlive the document. dialog_owner (may be null) is the
  // window the message boxes and dialogs open over.
  TEditorDocument(TTextBuffer& buffer, TRecentFiles& recent, QWidget* dialog_owner = nullptr);

  // The current file's full path; empty for a new document. A document saved under a name
  // chosen in the save dialog keeps that name.
  const std::string& DocumentFile() const { return document_file_; }
  // The encoding the document is written in: the file's own, UTF-8 for a new document.
  TTextEncoding Encoding() const { return encoding_; }

  // The dialog that asks for a name: "Save Document As", default extension "txt".
  TFileDialogOptions SaveDialog1;

  // Whether the current text may be given up. A modified text is offered for saving
  // ("Document has been modified, save changes?"): Yes saves it (asking for a name when it
  // has none) and gives true once it is saved; No gives true; Cancel, a cancelled name or a
  // failed save give false and keep the text.
  bool CloseDocument();
  // An empty new document (call after CloseDocument).
  void New();
  // Reads the file into the editor, clears the modified mark, adds the name to the recent
  // files and makes it the DocumentFile. A file that cannot be read is said in an error
  // message and changes nothing; then false.
  bool LoadFile(const std::string& file_name);
  // Creates (or overwrites) the file with the editor's text. Throws EStreamError.
  void SaveDocument(const std::string& file_name);
  // Saves to the DocumentFile, or to a name asked for (which joins the recent files); then
  // the text counts as unmodified. False when no name was given or the save failed (said in
  // an error message); the text then stays modified.
  bool Save();

 private:
  // Asks for a name and saves there. False when cancelled or failed.
  bool SaveAs();
  // Saves to file_name and clears the modified mark; says a failure. False on failure.
  bool SaveTo(const std::string& file_name);

  TTextBuffer& buffer_;
  TRecentFiles& recent_;
  QWidget* dialog_owner_;
  std::string document_file_;
  TTextEncoding encoding_ = TTextEncoding::teUtf8;
};
