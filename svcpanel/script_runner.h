// Running the bundle's batch scripts while the window stays live.
#pragma once

#include <string>

namespace svcpanel {

// Runs the script under the system's cmd.exe, shown as windowStyle asks, and returns
// once its process has ended. A script of this bundle still running from before (a
// panel closed during a Start leaves one) is waited for first. Window events are
// handled all the while, so the window stays live; its buttons are disabled by then.
void RunAndWait(const std::wstring &scriptPath, short windowStyle);

}  // namespace svcpanel
