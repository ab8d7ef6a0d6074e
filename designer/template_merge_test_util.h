// The report component run over a template the designer saved, for the designer's tests. Include
// it before Qt's headers: the test reader names a lambda "emit", which Qt's headers make a macro.
#pragma once

#include "organizer/reports/merge_test_util.h"
#include "organizer/reports/rtf_reader_test_util.h"

#include <QString>
#include <gtest/gtest.h>

// The visible text of the document the report component makes of template over dataset.
inline std::string Merge(const QString& path, TDataSet& dataset) {
  TTestRTF report;
  report.SetInFile(path.toStdString());
  TMemoryStream out;
  report.ExecuteToStream({&dataset}, out);
  const TRtfReading read = ReadRtf(std::string(out.Bytes().begin(), out.Bytes().end()));
  EXPECT_EQ(read.Error, "");
  return read.Text;
}
