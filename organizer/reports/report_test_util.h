// Test support for the report engine: a report whose template comes from a text, and a small
// stand-in for the two passes that exercises the scanner, the record stream and the document
// tables together.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/storage/storage_test_util.h"
#include "organizer/reports/base_rtf_report.h"

// The message of the exception of type E that f raises, or "(nothing raised)".
template <typename E, typename F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// The lines of a string list.
inline std::vector<std::string> Lines(const TStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// An RTF report that loads its template from a text written into a temporary folder.
class TTestReport : public TVqBaseRTFReport {
 public:
  using TVqBaseRTFReport::SetExecuting;

  // Writes rtf to a file, makes it InFile and loads it; the scanner and tables start afresh.
  void LoadText(const std::string& rtf) {
    const std::string path = folder_.File("template.rtf");
    std::ofstream(path, std::ios::binary) << rtf;
    SetInFile(path);
    LoadTemplate();
    ResetScanner();
    ResetDocumentTables();
  }
  const TTempFolder& Folder() const { return folder_; }

 private:
  TTempFolder folder_;
};

// A stand-in for pass 2 into a new body stream: copies the template text, writes the markup
// records and hands every other record, its header read, to other, which must read or skip it.
// REQUIRES: the report has a target stream.
template <typename Other>
void ReplayBody(TVqBaseRTFReport& report, Other other) {
  report.CreateBodyStream();
  report.RewindRowStream();
  for (bool done = false; !done;) {
    report.ReadHeader();
    switch (report.LastKind()) {
      case rkText:
      case rkVerbatim:
        report.ReadText();
        report.CopyTemplateText();
        break;
      case rkMarkup: report.WriteOut(report.ReadMarkup()); break;
      case rkEndMarker:
        report.ReadStart();
        done = true;
        break;
      default: other(report.LastKind()); break;
    }
  }
}

// What the stand-in passes produced.
struct TPassResult {
  std::vector<int32_t> kinds;  // the record kinds of pass 1, start and end markers included
  std::string body;            // pass 2's body
  std::string document;        // the assembled document
};

// Pass 1 scans the whole template; each tag found becomes a markup record "<text>", or, with
// commands_take_lines, "<text|tail>" after CommandLineTail. Pass 2 copies the template text,
// writes the markup, marks table rows as "<row>" and "</row>" and records the table places;
// then the document is assembled into a memory stream.
inline TPassResult RunPasses(TTestReport& report, bool commands_take_lines = false) {
  TPassResult result;
  report.BeginRecordPass();
  report.WriteStartMarker();
  while (!report.TemplateExhausted()) {
    std::string raw;
    if (!report.ReadNextTag(raw)) continue;
    std::string text;
    std::string markup;
    report.SplitTag(raw, text, markup);
    if (commands_take_lines) {
      std::string tail;
      report.CommandLineTail(tail);
      text += "|" + tail;
    }
    report.WriteMarkup("<" + text + ">");
  }
  report.WriteEndMarker();

  report.RewindRowStream();
  for (int32_t kind = 0; kind != rkEndMarker;) {
    report.ReadHeader();
    kind = report.LastKind();
    result.kinds.push_back(kind);
    report.SkipRecord();
  }

  TMemoryStream document;
  report.SetTargetStream(&document);
  ReplayBody(report, [&](int32_t kind) {
    switch (kind) {
      case rkRowStart:
        report.ReadRowStart();
        report.WriteOut("<row>");
        break;
      case rkRowEnd:
        report.ReadRowEnd();
        report.WriteOut("</row>");
        break;
      case rkFontTable:
      case rkColorTable:
      case rkStyleSheet:
      case rkInfoGroup:
        report.ReadTablePosition();
        report.AddOutTab(kind);
        break;
      default: report.SkipRecord(); break;
    }
  });
  report.AddOutTab(0);
  const auto* body = static_cast<TMemoryStream*>(report.BodyStream());
  result.body.assign(body->Bytes().begin(), body->Bytes().end());
  report.OpenDocument();
  report.AssembleDocument();
  result.document.assign(document.Bytes().begin(), document.Bytes().end());
  report.ReleaseWorkStreams();
  report.SetTargetStream(nullptr);
  return result;
}
