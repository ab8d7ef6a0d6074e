// Test support for report runs: small templates written with "#" for the tag delimiter (the
// typed backslash "\\" of the RTF) and merged over small in-memory datasets.
#pragma once

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "organizer/reports/rtf_report_test_util.h"
#include "organizer/reports/rtf_syntax.h"
#include "platform/db/test_dataset.h"

// The bytes of a file.
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// body with every "#" turned into the RTF text of a typed backslash.
inline std::string Tags(const std::string& body) {
  std::string rtf;
  for (const char c : body) rtf += c == '#' ? std::string("\\\\") : std::string(1, c);
  return rtf;
}

// Appends one record: (field name, text) pairs, set through the fields' AsString.
inline void AddRow(TDataSet& dataset,
                   std::initializer_list<std::pair<const char*, std::string>> values) {
  dataset.Append();
  for (const auto& [name, text] : values) dataset.FieldByName(name).SetAsString(text);
  dataset.Post();
}

// A report whose document goes into a memory stream.
class TMergeReport : public TTestRTF {
 public:
  using TVqRTF::MergeRecords;

  // Runs "{\rtf1 " + Tags(body) + "}" over datasets and returns the document.
  std::string Document(const std::string& body, const std::vector<TDataSet*>& datasets) {
    SetTemplate("{\\rtf1 " + Tags(body) + "}");
    TMemoryStream out;
    ExecuteToStream(datasets, out);
    return std::string(out.Bytes().begin(), out.Bytes().end());
  }
  // The same, without the "{\rtf1 " before and the "}" after the body.
  std::string Body(const std::string& body, const std::vector<TDataSet*>& datasets) {
    const std::string document = Document(body, datasets);
    const std::string head = "{\\rtf1 ";
    if (document.compare(0, head.size(), head) != 0 || document.back() != '}') return document;
    return document.substr(head.size(), document.size() - head.size() - 1);
  }
};

// The group braces of an RTF text close every group they open, and no more.
inline bool BracesBalance(const std::string& rtf) {
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      i = RtfSkipBackslash(rtf, i) - 1;
      continue;
    }
    if (rtf[i] == '{') ++depth;
    if (rtf[i] == '}' && --depth < 0) return false;
  }
  return depth == 0;
}
