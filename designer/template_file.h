// The template being edited: its file name, whether it has a file of its own yet, and what its
// file holds that the editor could not keep. Opening reads the whole file before the editor's
// document is touched; saving writes a new file beside the old one and puts it in place only
// when it is complete.
#pragma once

#include <string>
#include <vector>

class QTextDocument;

class TTemplateFile {
 public:
  // A new document named "Untitled.rtf" that has no file yet; document is emptied.
  void New(QTextDocument& document);
  // Reads path into document. On failure returns the message to show and leaves document and
  // this object as they were.
  std::string Open(const std::string& path, QTextDocument& document);
  // Writes document as RTF to path, which becomes the file name. Returns "" or the message
  // to show; on failure the file at path is left as it was.
  std::string Save(const std::string& path, const QTextDocument& document);

  const std::string& FileName() const { return file_name_; }
  bool IsNew() const { return is_new_; }
  // What the opened file holds that a save would lose ("pictures", "table rows of different
  // widths"); empty for a new document or one saved by the designer.
  const std::vector<std::string>& Dropped() const { return dropped_; }
  // The message that asks for a new name instead of overwriting a file with parts the editor
  // does not keep.
  std::string DroppedMessage() const;

 private:
  std::string file_name_ = "Untitled.rtf";  // with its folder once the document has a file
  bool is_new_ = true;
  std::vector<std::string> dropped_;
};

// The window caption for a document: the file name without its folder, " (*)" while the
// document is new, then " - Kestrum Report Designer".
std::string DesignerTitle(const std::string& file_name, bool is_new);
