// The bundle's three scripts, each one call: the Start, the Stop and the probe. Each
// takes the bundle's folder (the one above Ext, no final separator) and gives the
// script's exit code.
#pragma once

#include <string>

#include "platform.h"

namespace bundlectl {

// The names the latest Start drew, for the services it makes and for the logs.
struct ServiceNames {
  std::wstring apache, mysql;
};

// Checks, installs and starts both servers as the two services named; Ext\B_Start.log.
int RunStart(Platform &platform, const std::wstring &bundle, const ServiceNames &names);
// Stops and removes every service of the bundle, and keeps configs edited since the
// panel wrote them; Ext\B_Stop.log.
int RunStop(Platform &platform, const std::wstring &bundle, const ServiceNames &names);
// Writes Ext\T_Port.txt: "a1m1" when the bundle's Apache and MySQL both run, else a0m1 and
// so on; with no answer, no file at all, and exit code 1.
int RunProbe(Platform &platform, const std::wstring &bundle);
// Another Start or Stop of the bundle still runs after a long wait: nothing is done, and the
// log (Ext\<logName>.log) says so.
int ReportBusy(Platform &platform, const std::wstring &bundle, const std::wstring &logName);

}  // namespace bundlectl
