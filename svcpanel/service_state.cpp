#include "service_state.h"

#include "bundle.h"
#include "bundle_folder.h"
#include "file_text.h"
#include "probe_text.h"
#include "script_runner.h"

namespace svcpanel {

bool RefreshServiceState(const BundleFolder &bundle) {
  RunAndWait(bundle.ProgramDir + kPortScript, bundle.ScriptWindowStyle);
  const std::wstring probeText = DecodeAnsi(JoinProbeLines(ReadWholeFile(bundle.ProgramDir + kProbeResult)));
  return IsRunningMarker(probeText);
}

}  // namespace svcpanel
