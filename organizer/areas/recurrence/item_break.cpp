// The dialogue and the transaction of breaking a repeating item.
#include "organizer/areas/recurrence/item_break.h"

#include <string>

#include "organizer/shell/core/data_module.h"
#include "platform/core/format.h"
#include "platform/gui/dialog_basics.h"

// Wraps the split of a repeating item, which the caller supplies as a callback, in a question, a
// transaction and messages. RunItemBreak asks first, and the callback's result then chooses
// between commit and rollback. The functions return the outcome they reported, so a caller can
// pass it straight on.
TItemBreakResult RefuseItemBreak(TItemBreakResult Why, const std::string& Noun) {
  // Any value but SingleOccurrence gets the first-instance wording.
  const std::string reason = Why == TItemBreakResult::SingleOccurrence
                                 ? "There is only one instance of this repeating " + Noun +
                                       ", two or more instances are required for a break"
                                 : "This is the first instance of the repeating " + Noun;
  MessageDlg("Cannot break this repeating " + Noun + "\n\n" + reason, TMsgDlgType::mtInformation,
             mbOK);
  return Why;
}

TItemBreakResult FailItemBreak(const std::string& Noun) {
  MessageDlg("An unexpected error has occurred, break of repeating " + Noun + " has failed",
             TMsgDlgType::mtError, mbOK);
  return TItemBreakResult::Failed;
}

TItemBreakResult RunItemBreak(TDateTime NewStart, const std::function<bool()>& Split,
                              const std::string& Noun) {
  const std::string question = "Break this repeating " + Noun + "?\n\nThe newly created repeating " +
                               Noun + " will begin on " +
                               FormatDateTime("ddddd", NewStart);
  // The question comes before the transaction, so a refusal has nothing to undo.
  if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbOK | mbCancel) != mrOk)
    return TItemBreakResult::Cancelled;
  TQvoDataBase& database = dbMod->dbMain;
  database.StartTransaction();
  bool split = false;
  try {
    split = Split();
  } catch (...) {
    // Without this the exception would leave the transaction open behind it.
    database.Rollback();
    throw;
  }
  if (!split) {
    FailItemBreak(Noun);
    database.Rollback();
    return TItemBreakResult::Failed;
  }
  // Success is announced only after the commit has returned, so the message can't precede a commit
  // that throws.
  database.Commit();
  MessageDlg("Repeating " + Noun + " has been broken successfully", TMsgDlgType::mtInformation, mbOK);
  return TItemBreakResult::Broken;
}
