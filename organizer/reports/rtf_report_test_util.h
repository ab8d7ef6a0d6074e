// Test support for TVqRTF: a report whose template comes from a text, and readable forms of
// the records pass 1 writes.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "engine/storage/storage_test_util.h"
#include "organizer/reports/report_errors.h"
#include "organizer/reports/report_test_util.h"
#include "organizer/reports/rtf_report.h"

class TTestRTF : public TVqRTF {
 public:
  // The template becomes rtf, written to a temporary file.
  void SetTemplate(const std::string& rtf) {
    const std::string path = folder_.File("template.rtf");
    std::ofstream(path, std::ios::binary) << rtf;
    SetInFile(path);
  }
  // Compiles "{\rtf1 " + body + "}".
  void Compile(const std::string& body) {
    SetTemplate("{\\rtf1 " + body + "}");
    CompileTemplate();
  }
  const TTempFolder& Folder() const { return folder_; }

 private:
  TTempFolder folder_;
};

// The class and message of what f raises, as "Class: message"; "" when it raises nothing.
template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const EIllegalScanUse& e) {
    return "EIllegalScanUse: " + e.Message();
  } catch (const EIllegalIFUse& e) {
    return "EIllegalIFUse: " + e.Message();
  } catch (const EIllegalFunctionUse& e) {
    return "EIllegalFunctionUse: " + e.Message();
  } catch (const EBadRtfFormat& e) {
    return "EBadRtfFormat: " + e.Message();
  } catch (const EIOError& e) {
    return "EIOError: " + e.Message();
  } catch (const EConvertError& e) {
    return "EConvertError: " + e.Message();
  } catch (const Exception& e) {
    return "Exception: " + e.Message();
  }
  return "";
}

// Every record of the row stream, one text each:
//   start, end, text, verbatim, markup:<m>, rowstart, rowend,
//   value<kind>:<alias>|<value>, header:<call>:print|cond:#<block>, call(<id>,<n>), callend,
//   scan#<n>, scanwhile#<n>, entry#<n>, footer#<n>, endscan#<n>, next#<n>, if#<n>, else#<n>,
//   endbranch#<n>, table<kind>.
inline std::vector<std::string> Records(TVqRTF& report) {
  std::vector<std::string> records;
  report.RewindRowStream();
  for (bool done = false; !done;) {
    report.ReadHeader();
    const int32_t kind = report.LastKind();
    std::string text;
    TVqBlockRow block;
    const auto block_text = [&](const char* name) {
      return std::string(name) + "#" + std::to_string(block.Number);
    };
    switch (kind) {
      case rkStartMarker: text = "start"; report.ReadStart(); break;
      case rkEndMarker:
        text = "end";
        report.ReadStart();
        done = true;
        break;
      case rkText: text = "text"; report.ReadText(); break;
      case rkVerbatim: text = "verbatim"; report.ReadVerbatim(); break;
      case rkRowStart: text = "rowstart"; report.ReadRowStart(); break;
      case rkRowEnd: text = "rowend"; report.ReadRowEnd(); break;
      case rkMarkup: text = "markup:" + report.ReadMarkup(); break;
      case rkVariable:
      case rkNumber:
      case rkString:
      case rkBoolean:
      case rkDate:
      case rkField:
      case rkDotField: {
        TVqRowContent content;
        report.ReadRowContent(content);
        text = "value" + std::to_string(kind) + ":" + content.Alias + "|" + content.ValueText;
        break;
      }
      case rkCallHeader: {
        TVqRowContent content;
        bool print = false;
        bool condition = false;
        uint16_t number = 0;
        report.ReadCallHeader(content, print, condition, number);
        text = "header:" + content.ValueText + ":" + (print ? "print" : "") +
               (condition ? "cond" : "") + ":#" + std::to_string(number);
        break;
      }
      case rkCall: {
        int32_t id = 0;
        int32_t count = 0;
        report.ReadCall(id, count);
        text = "call(" + std::to_string(id) + "," + std::to_string(count) + ")";
        break;
      }
      case rkCallEnd: text = "callend"; report.ReadCallEnd(); break;
      case rkNextRecord: text = "next#" + std::to_string(report.ReadNextRecord()); break;
      case rkScan: report.ReadScan(block); text = block_text("scan"); break;
      case rkScanWhile: report.ReadScanWhile(block); text = block_text("scanwhile"); break;
      case rkScanEntry: report.ReadScanEntry(block); text = block_text("entry"); break;
      case rkScanFooter: report.ReadScanFooter(block); text = block_text("footer"); break;
      case rkEndScan: report.ReadEndScan(block); text = block_text("endscan"); break;
      case rkBranch:
        report.ReadBranch(block);
        text = block_text(block.Else ? "else" : "if");
        break;
      case rkBranchEnd: report.ReadBranchEnd(block); text = block_text("endbranch"); break;
      default:
        text = "table" + std::to_string(kind);
        report.SkipRecord();
        break;
    }
    records.push_back(text);
  }
  return records;
}

// A replay that copies the template text and the markup rows into a body and shows every
// value row as [value] and every call as [call]: where the compiled template leaves text. The
// record stream is freed afterwards.
inline std::string ReplayText(TTestRTF& report) {
  TMemoryStream target;
  report.SetTargetStream(&target);
  ReplayBody(report, [&](int32_t kind) {
    if (kind == rkCallHeader) report.WriteOut("[call]");
    if (kind >= rkField && kind <= rkDate) report.WriteOut("[value]");
    report.SkipRecord();
  });
  const auto* body = static_cast<TMemoryStream*>(report.BodyStream());
  std::string text(body->Bytes().begin(), body->Bytes().end());
  report.ReleaseWorkStreams();
  report.SetTargetStream(nullptr);
  return text;
}
