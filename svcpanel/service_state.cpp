#include "service_state.h"

#include "bundle.h"
#include "bundle_folder.h"
#include "file_text.h"
#include "panel_error.h"
#include "probe_text.h"
#include "script_runner.h"

namespace svcpanel {

bool RefreshServiceState(const BundleFolder &bundle) {
  RunAndWait(bundle.ProgramDir + kPortScript, bundle.ScriptWindowStyle);
  // The probe removes its answer when it cannot write one, so no old answer passes for it.
  const std::wstring answer = bundle.ProgramDir + kProbeResult;
  if (GetFileAttributesW(answer.c_str()) == INVALID_FILE_ATTRIBUTES)
    throw PanelError(kReadProbeAnswerOperation, answer, kNoProbeAnswerText);
  const std::wstring probeText = DecodeAnsi(JoinProbeLines(ReadWholeFile(answer)));
  return IsRunningMarker(probeText);
}

}  // namespace svcpanel
