// The one log writer of the Start, the Stop and their failures: Ext\<name>.log in the
// system's code page, every step and its outcome with the tools' own output, and at the
// end the help of each failed step, opened in Notepad for the person.
#pragma once

#include <string>
#include <vector>

#include "platform.h"

namespace bundlectl {

class RunLog {
 public:
  // Opens Ext\<name>.log, the previous one kept as <name>.prev.log; when another program
  // holds it open, a log beside it takes its place and says so. The first lines say what
  // runs and for which bundle.
  RunLog(Platform &platform, const std::wstring &bundle, const std::wstring &name, const std::wstring &what);

  // One timestamped line.
  void Line(const std::wstring &message);
  // "FAILED step: why", the step kept for the end.
  void Fail(const std::string &step, const std::wstring &why);
  bool Failed() const { return !failed_.empty(); }
  // Where a tool's output goes.
  const std::wstring &Path() const { return path_; }

  // The last line, "done" or "done: FAILED ...", then each failed step's help, and Notepad
  // when anything failed. The exit code for the script: 0 or 1.
  int Finish(const std::wstring &done);

 private:
  Platform &platform_;
  std::wstring bundle_, path_;
  std::vector<std::string> failed_;
};

// "E:\web\Ext\B_Start.log": a path under the bundle's folder, which has no final separator.
inline std::wstring Under(const std::wstring &bundle, const std::wstring &relative) { return bundle + L"\\" + relative; }

std::wstring Widen(const std::string &ascii);

}  // namespace bundlectl
