// bundlectl.exe: the bundle's Start, Stop and probe, one verb a script:
//   start APACHE_NAME MYSQL_NAME   B_Start.bat: check, install and start both servers
//   stop [APACHE_NAME MYSQL_NAME]  B_Stop.bat: stop and remove every service of the bundle (the
//                                  first one, shipped before any Start, names none)
//   probe                          B_Port.bat: write Ext\T_Port.txt
// The bundle is the folder above the Ext folder this program lies in, so no path passes
// through cmd, and a service name is data here, never a command.
#include <windows.h>
// The platform's methods keep their own names.
#undef ReplaceFile
#undef StartService

#include <memory>
#include <string>
#include <vector>

#include "bundle_files.h"
#include "helper_edge.h"
#include "run_log.h"
#include "service_paths.h"
#include "verbs.h"
#include "win32_platform.h"

namespace {

using namespace bundlectl;

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Lock = std::unique_ptr<void, HandleCloser>;

// Longer than any copy of the data and the wait for an upgrade after it.
constexpr DWORD kBusyWaitMilliseconds = 45 * 60 * 1000;

// One Start or Stop at a time for the bundle, whichever panel or script runs it: a Start
// whose panel (or cmd) was closed goes on to its end before the next one begins. False when
// another run still holds the bundle after the wait; where no lock can be made at all (a
// read-only folder), a run goes on without one.
bool WaitForTheBundle(const std::wstring &bundle, Lock &lock) {
  const std::wstring path = Under(bundle, kBusyLock);
  // A lock file a read-only copy of the bundle brought along would refuse every run.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  for (DWORD waited = 0;; waited += 250) {
    lock.reset(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (lock.get() != INVALID_HANDLE_VALUE) return true;
    lock.release();
    // Held by another run; or, for a moment, still being deleted as that run ends.
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || (error == ERROR_ACCESS_DENIED && waited < 2000);
    if (!held) return true;
    if (waited >= kBusyWaitMilliseconds) return false;
    Sleep(250);
  }
}

int Run(const std::vector<std::wstring> &args) {
  const std::wstring bundle = BundleOfHelper(OwnPath());
  Win32Platform platform;
  if (args.size() == 1 && args[0] == L"probe") return RunProbe(platform, bundle);
  const bool start = args.size() == 3 && args[0] == L"start";
  const bool stop = (args.size() == 1 || args.size() == 3) && args[0] == L"stop";
  if (start || stop) {
    Lock lock;
    if (!WaitForTheBundle(bundle, lock)) return ReportBusy(platform, bundle, start ? kStartLog : kStopLog);
    const ServiceNames names = args.size() == 3 ? ServiceNames{args[1], args[2]} : ServiceNames{};
    return start ? RunStart(platform, bundle, names) : RunStop(platform, bundle, names);
  }
  PrintLine(L"usage: bundlectl.exe start APACHE_NAME MYSQL_NAME | stop [APACHE_NAME MYSQL_NAME] | probe");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t **argv) { return Run(std::vector<std::wstring>(argv + 1, argv + argc)); }
