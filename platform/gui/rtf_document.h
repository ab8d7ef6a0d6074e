// Reading RTF documents (report templates, news) into a text document and writing the document
// back as RTF.
//
// The reader keeps what the editor can show and edit: text, the character formats (font,
// size, bold, italic, underline, strikeout, all capitals, text and background colours),
// paragraph alignment, indents, spacing, line spacing and background, tabs, line and page
// breaks, and hyperlinks. A typed backslash ("\\" or \'5c) stays a backslash of the text, so
// the template tags between backslashes come back as the author typed them. Tables are read
// row by row with each row's own cell edges: the table's columns lie between the edges of all
// its rows, a cell wider than one column spans them, and cells merged downwards (\clvmgf,
// \clvmrg) or across (\clmgf, \clmrg) span rows and columns. Parts of a template the editor
// cannot hold (pictures of other kinds, objects, headers and footers, lists' numbering, tables
// inside tables, rows of different widths, merges that make no rectangle) are named in the
// result, so the caller can keep the file from being overwritten with a copy that lacks them.
//
// The writer writes a complete document in Windows-1252 with \u escapes for other
// characters; every visible backslash, brace and tab is escaped, so the tags it writes are
// the ones the report engine reads. Tables are written as word processors write them: a cell
// merged across columns is one cell with its own right edge.
#pragma once

#include <string>
#include <vector>

#include <QList>
#include <QTextLength>

class QTextDocument;
class QTextTableFormat;

struct TRtfLoad {
  std::string Error;                // empty when the file was read; the reason otherwise
  std::vector<std::string> Dropped; // what the document could not keep ("pictures", ...)
};

// Replaces document's content with the RTF text rtf.
TRtfLoad ReadRtfDocument(const std::string& rtf, QTextDocument& document);

// The look of a template's tables: thin solid borders, collapsed, and the given column widths
// (the width a table gets when widths is empty).
QTextTableFormat TemplateTableFormat(const QList<QTextLength>& widths);

// The RTF text of document.
std::string WriteRtfDocument(const QTextDocument& document);
