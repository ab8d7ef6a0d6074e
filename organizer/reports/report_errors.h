// The exceptions of the report engine. Each carries only its message; the run that raised one
// frees its streams and temporary file and passes it on to its caller.
#pragma once

#include "platform/core/exception.h"

// Files and report variables: a template that cannot be read, a variable that does not exist.
class EIOError : public Exception {
 public:
  using Exception::Exception;
};

// The template is not readable RTF.
class EBadRtfFormat : public Exception {
 public:
  using Exception::Exception;
};

// Functions, format functions, user-defined functions, arguments and expressions.
class EIllegalFunctionUse : public Exception {
 public:
  using Exception::Exception;
};

// The scan commands of a template (SCAN, SCANENTRY, SCANFOOTER, ENDSCAN).
class EIllegalScanUse : public Exception {
 public:
  using Exception::Exception;
};

// The condition commands of a template (IF, ELSE, ENDIF).
class EIllegalIFUse : public Exception {
 public:
  using Exception::Exception;
};
