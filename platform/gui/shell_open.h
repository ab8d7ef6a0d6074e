// Opening what a user named to be started (a Tools entry, an alarm's program): programs start
// as programs with an argument list, documents, folders and web or mail addresses go to the
// desktop, which opens them with the program the user chose for them. Nothing passes through
// a shell, so no text of the user's is ever taken for a command.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QUrl;

// Starts program with arguments in folder (the current one when empty); true when it started.
using TProgramStarter =
    std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)>;
// Hands a document, folder or address to the desktop; true when it was taken.
using TDocumentOpener = std::function<bool(const QUrl& url)>;

// parameters split as a command line is: blanks part the arguments, double quotes group them,
// nothing is expanded or run.
QStringList ProgramArguments(const std::string& parameters);

// Opens application (trimmed): a web or mail address (a scheme of two letters or more) and an
// existing file that is not a program, or a folder, go to open_document; anything else starts
// as a program with ProgramArguments(parameters) in working_folder through start_program
// (detached, by default). Nothing for an empty application or, for a document, an empty
// open_document. True when it started or was opened.
bool ShellOpen(const std::string& application, const std::string& parameters,
               const std::string& working_folder, const TDocumentOpener& open_document,
               const TProgramStarter& start_program = {});

// The desktop's opener (QDesktopServices).
TDocumentOpener DesktopOpener();
