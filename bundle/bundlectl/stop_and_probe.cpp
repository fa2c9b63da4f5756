// The Stop and the probe: both find the bundle's services by the folder of the program
// each runs, whatever number a Start drew, so a bundle unzipped again over running
// servers still sees and stops them, and a copy of the bundle never touches the original's.
#include <optional>

#include "bundle_files.h"
#include "bundle_services.h"
#include "config_keeper.h"
#include "data_folder.h"
#include "run_log.h"
#include "service_paths.h"
#include "start_rules.h"
#include "verbs.h"

namespace bundlectl {

int RunStop(Platform &platform, const std::wstring &bundle, const ServiceNames &names) {
  RunLog log(platform, bundle, kStopLog,
             L"stop this bundle's services; the latest Start's: " +
                 (names.apache.empty() ? L"none, before the first Start" : names.apache + L" " + names.mysql));
  if (!platform.IsAdministrator())
    log.Line(L"warning rights: not running as administrator, so the services may not stop");
  try {
    const ServerPorts ports = ConfiguredPorts(platform, bundle, DataServer(platform, bundle));
    for (const ServiceInfo &service : BundleServices(platform, bundle))
      StopAndRemove(platform, log, service.name,
                    KindOfService(service.name) == ServerKind::kMysql ? std::optional<std::uint16_t>(ports.mysql)
                                                                     : std::nullopt);
  } catch (const NoServiceManager &failure) {
    log.Fail("helper", L"could not read " + failure.what + L": " + failure.why);
  }
  // A config someone changed since the panel wrote it is kept before the next Start writes it again.
  KeepEditedConfigs(platform, bundle, log);
  return log.Finish(L"done");
}

int RunProbe(Platform &platform, const std::wstring &bundle) {
  const std::wstring answer = Under(bundle, kProbeAnswer), aside = Under(bundle, kProbeAnswerAside);
  try {
    const std::vector<ServiceInfo> services = BundleServices(platform, bundle);
    KeepOffBoot(platform, services, nullptr);
    bool apache = false, mysql = false;
    for (const ServiceInfo &service : services)
      if (service.state == kRunning) (KindOfService(service.name) == ServerKind::kApache ? apache : mysql) = true;
    const std::string text = std::string("a") + (apache ? "1" : "0") + "m" + (mysql ? "1" : "0") + "\r\n";
    // Written aside and read back, then moved over the answer, so it is never read half
    // written; a read-only answer (a bundle copied from a CD) is replaced all the same.
    if (platform.WriteFile(aside, text) && platform.ReadFile(aside, kRecordLimit) == std::optional<std::string>(text) &&
        platform.ReplaceFile(aside, answer))
      return 0;
  } catch (const NoServiceManager &) {
    // The service manager would not answer: there is no answer to give.
  }
  // No answer: no old one may stand in for it, so the panel says the answer is missing.
  platform.RemoveFile(answer);
  return 1;
}

int ReportBusy(Platform &platform, const std::wstring &bundle, const std::wstring &logName) {
  RunLog log(platform, bundle, logName, L"wait for another Start or Stop of this bundle");
  log.Fail("busy", L"another Start or Stop of this bundle still runs after 45 minutes (a large copy of the data, or "
                   L"an upgrade?); nothing was done, so that no two runs work on the servers or the data at once");
  return log.Finish(L"done");
}

}  // namespace bundlectl
