#include "bundle_services.h"

#include <algorithm>

#include "bundle_files.h"
#include "service_paths.h"

namespace bundlectl {

std::vector<ServiceInfo> BundleServices(Platform &platform, const std::wstring &bundle) {
  std::vector<ServiceInfo> ours;
  for (ServiceInfo &service : platform.Services())
    if (IsBundleService(service.name, service.commandLine, bundle)) ours.push_back(std::move(service));
  return ours;
}

void KeepOffBoot(Platform &platform, const std::vector<ServiceInfo> &services, RunLog *log) {
  for (const ServiceInfo &service : services) {
    if (!service.startsAtBoot) continue;
    const bool switched = platform.SetStartOnDemand(service.name);
    if (!log) continue;
    log->Line(switched ? L"ok " + service.name + L": was set to start at boot; now starts on demand only"
                       : L"warning " + service.name + L": is set to start at boot, and could not be switched: " +
                             platform.ErrorText());
  }
}

std::wstring StateName(std::uint32_t state) {
  switch (state) {
    case kStopped: return L"STOPPED";
    case kStartPending: return L"START_PENDING";
    case kStopPending: return L"STOP_PENDING";
    case kRunning: return L"RUNNING";
    default: return L"state " + std::to_wstring(state);
  }
}

namespace {

// What a folder of the user's settings holds in files of these kinds, in the order the
// servers read them: by name.
std::vector<std::string> SettingsIn(Platform &platform, const std::wstring &folder,
                                    std::initializer_list<const wchar_t *> patterns) {
  std::vector<std::wstring> names;
  for (const wchar_t *pattern : patterns) {
    const std::vector<std::wstring> found = platform.Matching(folder + L"\\" + pattern);
    names.insert(names.end(), found.begin(), found.end());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> files;
  for (const std::wstring &name : names) files.push_back(platform.ReadFile(folder + L"\\" + name, kConfigLimit).value_or(""));
  return files;
}

}  // namespace

ServerPorts ConfiguredPorts(Platform &platform, const std::wstring &bundle, const std::optional<ServerVersion> &mysql) {
  // A Define of the user's is read before Listen; !includedir reads *.cnf, and on Windows *.ini too.
  std::vector<std::string> apacheFiles = SettingsIn(platform, Under(bundle, kOwnApacheSettings), {L"*.define"});
  apacheFiles.push_back(platform.ReadFile(Under(bundle, kHttpdConf), kConfigLimit).value_or(""));
  std::vector<std::string> mysqlOptions{platform.ReadFile(Under(bundle, kMyIni), kConfigLimit).value_or("")};
  for (std::string &options : SettingsIn(platform, Under(bundle, kOwnMysqlSettings), {L"*.cnf", L"*.ini"}))
    mysqlOptions.push_back(std::move(options));
  return PortsOf(apacheFiles, mysqlOptions,
                 mysql ? std::to_string(mysql->major) + "." + std::to_string(mysql->minor) : std::string());
}

namespace {

void Remove(Platform &platform, RunLog &log, const std::wstring &name) {
  if (platform.RemoveService(name))
    log.Line(L"ok " + name + L": stopped and removed");
  else
    log.Line(L"warning " + name + L": stopped, but could not be removed: " + platform.ErrorText());
}

}  // namespace

bool StopAndRemove(Platform &platform, RunLog &log, const std::wstring &name, std::optional<std::uint16_t> readyPort) {
  std::uint32_t startWaited = 0, stopWaited = 0;
  for (;;) {
    const ServiceLookup found = platform.Service(name);
    if (found.outcome == Lookup::kMissing) {
      log.Line(L"ok " + name + L": stopped; it no longer exists");
      return true;
    }
    if (found.outcome == Lookup::kUnreadable) {
      log.Fail("stop", name + L" could not be opened: " + platform.ErrorText());
      return false;
    }
    const bool unready = found.service.state == kRunning && readyPort && !platform.Port(*readyPort).taken;
    const std::uint32_t state = unready ? kStartPending : found.service.state;
    if (state == kStopped) {
      Remove(platform, log, name);
      return true;
    }
    // A service still starting takes no stop request: it is stopped once it has started.
    if (state == kStartPending) {
      if (startWaited == 0) log.Line(L"wait " + name + L": still starting; it is stopped once it has started");
      if (startWaited >= kStartWaitMilliseconds) {
        log.Fail("stop", name + L" is still starting after two minutes (a MySQL upgrading its data takes longer); "
                             L"it is not interrupted, and the next Stop stops it once it has started");
        return false;
      }
      startWaited += kPollMilliseconds;
    } else {
      if (stopWaited >= kStopWaitMilliseconds) break;
      if (state != kStopPending) platform.RequestStop(name);
      stopWaited += kPollMilliseconds;
    }
    platform.Sleep(kPollMilliseconds);
  }
  log.Fail("stop", name + L" did not stop within a minute (" + StateName(platform.Service(name).service.state) +
                       L"); it is left installed, and the next Stop tries it again");
  return false;
}

}  // namespace bundlectl
