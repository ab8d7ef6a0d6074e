// Opening, saving and giving up the editor's document.
#include "plugins/notewick/editor_document.h"

#include "platform/gui/dialog_basics.h"
#include "plugins/notewick/recent_files.h"

// Keeps the editor's buffer, its file name, its encoding and its modified flag in step. New and
// LoadFile replace the text without asking, so callers need a true result from CloseDocument
// first. Save and SaveAs both write through SaveTo, which turns an exception into a message and a
// false result.
TEditorDocument::TEditorDocument(TTextBuffer& buffer, TRecentFiles& recent, QWidget* dialog_owner)
    : buffer_(buffer), recent_(recent), dialog_owner_(dialog_owner) {
  SaveDialog1.Save = true;
  SaveDialog1.Title = "Save Document As";
  SaveDialog1.DefaultExt = "txt";
  SaveDialog1.Filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
  SaveDialog1.OverwritePrompt = true;
}

// True means the text may be given up. After Yes the answer is Save's, so a cancelled dialog or
// failed write keeps the document open.
bool TEditorDocument::CloseDocument() {
  if (!buffer_.Modified()) return true;
  switch (MessageDlg("Document has been modified, save changes?", TMsgDlgType::mtConfirmation,
                     mbYes | mbNo | mbCancel, dialog_owner_)) {
    case mrYes:
      return Save();
    case mrNo:
      return true;
    default:
      return false;
  }
}

void TEditorDocument::New() {
  buffer_.SetText("", TLineBreak::lbLF);
  buffer_.ClearModified();
  document_file_.clear();
  encoding_ = TTextEncoding::teUtf8;
}

bool TEditorDocument::LoadFile(const std::string& file_name) {
  TTextFile file;
  try {
    // Read into a local first, so a failure leaves the current document as it was.
    file = ReadTextFile(file_name);
  } catch (const Exception& e) {
    MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK, dialog_owner_);
    return false;
  }
  buffer_.SetText(file.Text, file.LineBreak);
  buffer_.ClearModified();
  encoding_ = file.Encoding;
  recent_.Add(file_name);
  document_file_ = file_name;
  return true;
}

void TEditorDocument::SaveDocument(const std::string& file_name) {
  WriteTextFile(file_name, buffer_.Text(), encoding_);
}

bool TEditorDocument::Save() {
  return document_file_.empty() ? SaveAs() : SaveTo(document_file_);
}

bool TEditorDocument::SaveAs() {
  TFileDialogOptions dialog = SaveDialog1;
  dialog.FileName.clear();
  std::string file_name;
  if (!RunFileDialog(dialog, file_name, dialog_owner_)) return false;
  if (!SaveTo(file_name)) return false;
  recent_.Add(file_name);
  // The new name is adopted only after the write succeeded.
  document_file_ = file_name;
  return true;
}

bool TEditorDocument::SaveTo(const std::string& file_name) {
  try {
    SaveDocument(file_name);
  } catch (const Exception& e) {
    MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK, dialog_owner_);
    return false;
  }
  // Cleared only after a successful write; otherwise CloseDocument would drop unsaved text without
  // asking.
  buffer_.ClearModified();
  return true;
}
