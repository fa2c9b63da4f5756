#include "service_state.h"

#include "bundle.h"
#include "bundle_folder.h"
#include "file_text.h"
#include "panel_error.h"
#include "probe_text.h"
#include "script_runner.h"

namespace svcpanel {
namespace {

// Why the probe left no answer: the bundle's program gone (an unzip that left it out, an
// antivirus's quarantine) or not allowed to run, else a disk that took no answer.
[[noreturn]] void ThrowNoAnswer(const BundleFolder &bundle) {
  const std::wstring program = bundle.ProgramDir + kBundleProgram;
  if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES)
    throw PanelError(kReadProbeAnswerOperation, program, kProgramMissingText);
  const HANDLE file = CreateFileW(program.c_str(), GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw PanelError(kReadProbeAnswerOperation, program, kProgramBlockedText + SystemErrorText(GetLastError()));
  CloseHandle(file);
  throw PanelError(kReadProbeAnswerOperation, bundle.ProgramDir + kProbeResult, kNoProbeAnswerText);
}

}  // namespace

bool RefreshServiceState(const BundleFolder &bundle) {
  RunAndWait(bundle.ProgramDir + kPortScript, bundle.ScriptWindowStyle);
  // The probe removes its answer when it cannot write one, so no old answer passes for it.
  const std::wstring answer = bundle.ProgramDir + kProbeResult;
  if (GetFileAttributesW(answer.c_str()) == INVALID_FILE_ATTRIBUTES) ThrowNoAnswer(bundle);
  const std::wstring probeText = DecodeAnsi(JoinProbeLines(ReadWholeFile(answer)));
  return IsRunningMarker(probeText);
}

}  // namespace svcpanel
