// A report run: the datasets' controls are disabled around it, the template is compiled (pass
// 1) and merged over the datasets (pass 2) into a body, and the document is assembled from the
// body and the merged tables into OutFile or the caller's stream, then opened on request.
// Whatever happens, the run releases its streams, temporary file, blocks and tables, gives the
// datasets back their state and records its outcome in Successful and ErrorMessage; a failed
// run leaves no document and passes its exception on.
#include <unistd.h>

#include "organizer/reports/report_errors.h"
#include "organizer/reports/rtf_report.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset.h"

namespace {

// Whether a dataset's controls were disabled before the run.
struct TVqControlStatus {
  TDataSet* DataSet;
  bool WasDisabled;
};

}  // namespace

void TVqRTF::Execute(const std::vector<TDataSet*>& DataSets) { Run(DataSets, nullptr, false, 0); }

void TVqRTF::ExecuteOpen(const std::vector<TDataSet*>& DataSets, int ShowCmd) {
  Run(DataSets, nullptr, true, ShowCmd);
}

void TVqRTF::ExecuteToStream(const std::vector<TDataSet*>& DataSets, TStream& Stream) {
  Run(DataSets, &Stream, false, 0);
}

void TVqRTF::Run(const std::vector<TDataSet*>& DataSets, TStream* stream, bool open,
                 int ShowCmd) {
  Assert(!Executing(), "A report cannot run while it is running", "report_run");
  successful_ = true;
  error_message_ = "No errors.";
  SetTargetStream(stream);
  std::vector<TVqControlStatus> controls;
  if (disable_controls_) {
    for (TDataSet* dataset : DataSets) {
      // A master whose controls are disabled stops its details following it, so a dataset
      // that another dataset of the run follows keeps its controls.
      bool master = false;
      for (TDataSet* other : DataSets) {
        TDataSource* source = other->GetDataSource();
        master = master || (source != nullptr && source->DataSet() == dataset);
      }
      if (master) continue;
      controls.push_back({dataset, dataset->ControlsDisabled()});
      if (!controls.back().WasDisabled) dataset->DisableControls();
    }
  }
  const auto restore = [&] {
    for (const TVqControlStatus& status : controls)
      if (!status.WasDisabled) status.DataSet->EnableControls();
    SetTargetStream(nullptr);
  };
  try {
    ProcessTemplate(DataSets);
    if (open) {
      const int result = ShellOpen(OutFile(), ShowCmd);
      if (result <= 32)
        throw EIOError("Failed to open report results. Error message: " + ShellErrorText(result));
    }
    if (OnFinished) OnFinished(this);
  } catch (...) {
    restore();
    successful_ = false;
    try {
      throw;
    } catch (const std::exception& error) {
      error_message_ = error.what();
    } catch (...) {
      error_message_ = "Unknown error";
    }
    throw;
  }
  restore();
}

void TVqRTF::ProcessTemplate(const std::vector<TDataSet*>& DataSets) {
  // Releases what the run made, in every case.
  struct TRunEnd {
    TVqRTF& report;
    ~TRunEnd() {
      report.ReleaseWorkStreams();
      report.FreeTemplate();
      report.ResetDocumentTables();
      report.scans_ = std::make_unique<TVqScans>(&report);
      report.SetExecuting(false);
    }
  };
  Assert(!Executing(), "A report cannot run while it is running", "report_run");
  TRunEnd run_end{*this};
  SetExecuting(true);
  SetDataSets(DataSets);
  LoadRtfTemplate();
  // An old document that cannot go makes the creation of the new one fail below.
  if (!OutFile().empty()) unlink(OutFile().c_str());
  CompileRecords();
  MergeRecords();
  bool created = false;
  try {
    OpenDocument();
    created = !ToStream();
    AssembleDocument();
    if (ToStream() && TargetStream()->Size() > TargetStream()->Position())
      TargetStream()->SetSize(TargetStream()->Position());
  } catch (...) {
    if (created) {
      // A document that could not be written whole is not left behind.
      ReleaseWorkStreams();
      unlink(OutFile().c_str());
    }
    throw;
  }
}

std::string TVqRTF::ShellErrorText(int Code) {
  switch (Code) {
    case 0: return "The operating system is out of memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied access to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 11: return "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
    case 26: return "A sharing violation occurred.";
    case 27: return "The filename association is incomplete or invalid.";
    case 28: return "The DDE transaction could not be completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30:
      return "The DDE transaction could not be completed because other DDE transactions were "
             "being processed.";
    case 31: return "There is no application associated with the given filename extension.";
    case 32: return "The specified dynamic-link library was not found.";
    default: return "Reason unknown.";
  }
}
