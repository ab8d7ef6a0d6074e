// File open and save dialogs described the way the organizer's dialogs describe them: a title,
// a filter of "Description|*.ext|..." pairs, a default extension, a starting folder and the
// checks the dialog makes. Tests answer them in place of a user.
#pragma once

#include <functional>
#include <string>

class QWidget;

struct TFileDialogOptions {
  bool Save = false;             // a save dialog; an open dialog otherwise
  std::string Title;             // "Load Contact Image"
  std::string Filter;            // "Bitmaps (*.bmp)|*.bmp|All Files (*.*)|*.*"
  std::string DefaultExt;        // without the dot: "bmp"
  std::string InitialDir;        // the folder the dialog starts in
  std::string FileName;          // the name it proposes
  bool FileMustExist = false;    // open: only existing files
  bool PathMustExist = false;    // save: the folder must exist
  bool OverwritePrompt = false;  // save: ask before replacing a file
};

// Runs the dialog modally over parent. True with the chosen file's full path in file_name
// when the user chose one; a typed name without extension gets DefaultExt.
bool RunFileDialog(const TFileDialogOptions& options, std::string& file_name,
                   QWidget* parent = nullptr);

// Stands in for the dialog: receives the options and gives the answer.
using TFileDialogHandler =
    std::function<bool(const TFileDialogOptions& options, std::string& file_name)>;
// Installs handler in place of the real dialog (an empty one restores it); returns the one it
// replaces.
TFileDialogHandler SetFileDialogHandler(TFileDialogHandler handler);

// The Qt form of a "Description|pattern|..." filter: "Description (pattern);;...".
std::string QtFileFilter(const std::string& filter);
// The file name's extension equals ext (without the dot), letter case ignored.
bool HasFileExtension(const std::string& file_name, const std::string& ext);
