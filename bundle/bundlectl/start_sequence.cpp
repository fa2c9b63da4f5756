// The Start, top to bottom: a table of named steps (the name is the help key in
// Ext\B_Help.txt), each a check that says in the log what it found and what it left.
#include <optional>
#include <string>
#include <vector>

#include "bundle_files.h"
#include "bundle_services.h"
#include "config_keeper.h"
#include "data_folder.h"
#include "data_rules.h"
#include "run_log.h"
#include "server_version.h"
#include "service_paths.h"
#include "start_rules.h"
#include "verbs.h"

namespace bundlectl {
namespace {

class StartRun {
 public:
  StartRun(Platform &platform, const std::wstring &bundle, const ServiceNames &names)
      : platform_(platform),
        bundle_(bundle),
        names_(names),
        log_(platform, bundle, kStartLog, L"start " + names.apache + L" " + names.mysql) {}

  int Run();

 private:
  struct Step {
    const char *name;
    void (StartRun::*check)();
    bool endsTheStart;  // after it, any failure so far leaves the later steps undone
  };
  static const Step kSteps[];

  std::wstring Path(const wchar_t *relative) const { return Under(bundle_, relative); }
  bool Exists(const wchar_t *relative) const { return platform_.KindOf(Path(relative)) != PathKind::kNone; }
  void Fail(const std::wstring &why) { log_.Fail(step_, why); }
  void Ok(const std::wstring &what) { log_.Line(L"ok " + Widen(step_) + L": " + what); }

  // Runs a server's own tool, its output in the log; any exit code but 0 fails the step.
  ToolRun Tool(const std::wstring &program, const std::wstring &arguments, const std::wstring &label) {
    log_.Line(L"step " + Widen(step_) + L": " + label);
    ToolRun run = platform_.Run(program, arguments, log_.Path());
    if (!run.started)
      Fail(label + L" could not be started: " + Widen(run.output));
    else if (!run.finished)
      Fail(label + L" did not finish within ten minutes; it is left running");
    else if (run.exitCode != 0)
      Fail(label + L" " + Widen(ExitWords(run.exitCode)));
    else
      Ok(label);
    return run;
  }
  bool Succeeded(const ToolRun &run) const { return run.started && run.finished && run.exitCode == 0; }

  std::wstring Mysqld() const { return Exists(kMysqld) || !Exists(kMariadbd) ? Path(kMysqld) : Path(kMariadbd); }

  void Rights() {
    // Installing the services decides; a warning says why they may fail.
    if (platform_.IsAdministrator())
      Ok(L"running as administrator");
    else
      log_.Line(L"warning rights: not running as administrator, so the services cannot be installed; going on");
  }

  void Windows() { log_.Line(L"windows: " + platform_.WindowsDescription()); }

  void Configs() { ShowKeptConfigs(platform_, bundle_, log_); }

  // A port held by another program is the usual reason a server will not start.
  void Ports() {
    const ServerPorts ports = ports_ = ConfiguredPorts(platform_, bundle_);
    log_.Line(L"step ports: TCP " + std::to_wstring(ports.apache) + L" (Apache) and " + std::to_wstring(ports.mysql) +
              L" (MySQL)");
    bool taken = false;
    for (const std::uint16_t port : {ports.apache, ports.mysql}) {
      PortUse use = platform_.Port(port);
      // Right after the Stop a port may linger while its last connections close: no listener
      // holds it then, and it is free a moment later.
      for (int retry = 0; use.taken && use.pid == 0 && retry < 10; ++retry) {
        platform_.Sleep(500);
        use = platform_.Port(port);
      }
      const std::wstring head = L"TCP 端口 " + std::to_wstring(port);
      if (!use.taken) {
        log_.Line(head + L" 空闲 (free)");
        continue;
      }
      taken = true;
      log_.Line(use.pid == 0 ? head + L" 已被其他程序占用 (taken; owner not found)"
                             : head + L" 已被占用 (taken): PID " + std::to_wstring(use.pid) + L" " +
                                   (use.program.empty() ? L"?" : use.program));
    }
    if (taken) Fail(L"another program holds a port the servers need (named above)");
  }

  void ApacheThere() {
    if (!Exists(kHttpd)) Fail(L"apache\\bin\\httpd.exe not found: unpack Apache 2.4 into the apache folder");
  }
  void MysqlThere() {
    if (!Exists(kMysqld) && !Exists(kMariadbd))
      Fail(L"MySQL\\bin\\mysqld.exe not found: unpack MySQL or MariaDB into the MySQL folder");
  }
  void PhpModule() {
    if (!Exists(kPhpApacheModules[0]) && !Exists(kPhpApacheModules[1])) {
      Fail(L"PHP\\php8apache2_4.dll (PHP 8) or PHP\\php7apache2_4.dll (PHP 7) not found: unpack the Thread Safe "
           L"zip of PHP into the PHP folder");
      return;
    }
    if (!Exists(kPhp74Gd) || Exists(kPhpGd)) return;
    if (platform_.CopyNewFile(Path(kPhp74Gd), Path(kPhpGd)))
      log_.Line(L"ok php: PHP 7.4's ext\\php_gd2.dll copied as ext\\php_gd.dll, the name php.ini loads");
    else
      log_.Line(L"warning php: could not copy ext\\php_gd2.dll to ext\\php_gd.dll; PHP 7.4 runs without gd: " +
                platform_.ErrorText());
  }

  // Each program run once before anything is installed: a missing runtime, a program too
  // new for this Windows or a DLL of the other bitness shows here with its code.
  void Runtime() {
    Tool(Path(kHttpd), L"-v", L"httpd.exe -v");
    // No option file may break the check: a C:\my.ini another stack left, say.
    const ToolRun mysqld = Tool(Mysqld(), L"--no-defaults --version", L"mysqld --version");
    if (Succeeded(mysqld)) {
      mysqlVersion_ = ParseVersionOutput(mysqld.output);
      mysqlVersionLine_ = RecordableLine(mysqld.output);
    }
    if (Exists(kPhpExe))
      // -n: PHP's runtime alone; php.ini's own warnings go to PHP\logs\php_error.log.
      Tool(Path(kPhpExe), L"-n -v", L"php.exe -n -v");
    else
      log_.Line(L"warning runtime: PHP\\php.exe is missing, so PHP's runtime is not checked before Apache loads it");
  }

  // Apache writes config errors only to the event log when run as a service: read them here.
  void ApacheConfig() { Tool(Path(kHttpd), L"-t -f \"" + Path(kHttpdConf) + L"\"", L"httpd.exe -t"); }

  // MySQL refuses to start without its tmpdir or includedir; a file in the way stays as it is.
  void Folders() {
    for (const wchar_t *folder : kConfigFolders) {
      const PathKind kind = platform_.KindOf(Path(folder));
      if (kind == PathKind::kFolder) continue;
      if (kind == PathKind::kFile)
        Fail(L"could not create " + std::wstring(folder) + L": a file of that name is in the way, and is left as it is");
      else if (MakeFolders(folder))
        Ok(L"created " + std::wstring(folder));
      else
        Fail(L"could not create " + std::wstring(folder) + L": " + platform_.ErrorText());
    }
  }
  // The folder and any missing folder above it, as mkdir makes them.
  bool MakeFolders(const std::wstring &relative) {
    for (std::size_t end = relative.find(L'\\'); end != std::wstring::npos; end = relative.find(L'\\', end + 1)) {
      const std::wstring above = Path(relative.substr(0, end).c_str());
      if (platform_.KindOf(above) == PathKind::kNone && !platform_.MakeFolder(above)) return false;
    }
    return platform_.MakeFolder(Path(relative.c_str()));
  }

  void Data() {
    log_.Line(L"step data: data\\mysql, MySQL's data folder");
    SettleDataFolder(platform_, bundle_, log_);
  }
  void DataBusy() { DataIsFree(platform_, bundle_, log_); }
  // Data about to be made needs no copy; data another server or version wrote gets one first.
  void DataCopy() {
    if (platform_.KindOf(Path(kSystemSchema)) != PathKind::kFolder) return;
    plan_ = PlanForData(platform_, bundle_, mysqlVersion_, mysqlVersionLine_, log_);
    KeepDataBeforeChange(platform_, bundle_, plan_, mysqlVersionLine_, log_);
  }

  // A fresh MySQL or MariaDB has no system schema yet: made once, with the server's own tool.
  void Init() {
    if (platform_.KindOf(Path(kSystemSchema)) == PathKind::kFolder) return;
    log_.Line(L"step init: data\\mysql holds no system schema; initialising it");
    const std::wstring dataDir = L"--datadir=\"" + Path(kData) + L"\"";
    ToolRun run;
    if (Exists(kMariadbInstallDb))
      run = Tool(Path(kMariadbInstallDb), dataDir, L"the initialisation tool");
    else if (Exists(kMysqlInstallDb))
      run = Tool(Path(kMysqlInstallDb), dataDir, L"the initialisation tool");
    else
      // Without --console mysqld writes why it failed only to its error log.
      run = Tool(Mysqld(), L"--defaults-file=\"" + Path(kMyIni) + L"\" --initialize-insecure --console",
                 L"the initialisation tool");
    if (!Succeeded(run)) return;
    if (platform_.KindOf(Path(kSystemSchema)) != PathKind::kFolder) {
      Fail(L"data\\mysql could not be initialised");
      return;
    }
    Ok(L"system schema created");
    RecordDataServer(platform_, bundle_, mysqlVersionLine_, log_);
  }

  // The Stop just before removed every service of this bundle: a service still holding a
  // drawn name is another folder's, and is never taken for ours.
  void NameFree(const std::wstring &name) {
    const ServiceLookup found = platform_.Service(name);
    if (found.outcome == Lookup::kMissing) return;
    if (found.outcome == Lookup::kUnreadable) {
      Fail(name + L" could not be checked: " + platform_.ErrorText());
      return;
    }
    log_.Line(name + L" runs: " + found.service.commandLine);
    Fail(L"a service named " + name + L" exists already and is not this Start's; it is left alone");
  }
  void ApacheNameFree() {
    KeepOffBoot(platform_, BundleServices(platform_, bundle_), &log_);
    NameFree(names_.apache);
  }
  void MysqlNameFree() { NameFree(names_.mysql); }

  // After the server's own installer: the service must run this bundle's program, and it
  // starts on demand only. One that cannot be kept off boot is removed again: this Start
  // made it. One that runs another folder's program took the name meanwhile: left alone.
  void Installed(const std::wstring &name, const ToolRun &install) {
    const ServiceLookup found = platform_.Service(name);
    if (found.outcome != Lookup::kFound) {
      if (Succeeded(install)) Fail(name + L" is not installed");
      return;
    }
    log_.Line(name + L" runs: " + found.service.commandLine);
    if (!IsBundleService(name, found.service.commandLine, bundle_)) {
      Fail(name + L" runs a program outside this bundle's folder: another program took the name; it is left alone");
      return;
    }
    if (!platform_.SetStartOnDemand(name)) {
      const std::wstring why = platform_.ErrorText();
      platform_.RemoveService(name);
      Fail(name + L" could not be set to start on demand only (" + why + L"), so it is removed again");
      return;
    }
    if (Succeeded(install)) Ok(name + L" installed, started on demand only");
  }
  void InstallApache() {
    log_.Line(L"step install: " + names_.apache + L" and " + names_.mysql);
    Installed(names_.apache, Tool(Path(kHttpd), L"-k install -n \"" + names_.apache + L"\" -f \"" + Path(kHttpdConf) + L"\"",
                                  L"httpd.exe -k install"));
  }
  void InstallMysql() {
    Installed(names_.mysql, Tool(Mysqld(), L"--install-manual " + names_.mysql + L" --defaults-file=\"" + Path(kMyIni) + L"\"",
                                 L"mysqld --install-manual"));
  }

  // The Apache service's environment: PHP's folder first on its PATH, for the DLLs httpd.conf
  // does not load itself (ICU's, say), and the user's own PHP settings, read after php.ini.
  void Environment() {
    const std::wstring windows = platform_.WindowsFolder();
    if (platform_.SetEnvironment(names_.apache, {L"PATH=" + Path(kPhpFolder) + L";" + windows + L"\\System32;" + windows,
                                                 L"PHP_INI_SCAN_DIR=" + Path(kOwnPhpSettings)}))
      Ok(L"the Apache service's PATH starts with the PHP folder, and PHP reads conf\\php after php.ini");
    else
      log_.Line(L"warning path: could not set the Apache service's PATH and PHP_INI_SCAN_DIR: " + platform_.ErrorText());
  }

  enum class Outcome { kRunning, kStillStarting, kStopped };
  // Started, then waited for while it is still starting (MySQL recovering after a power
  // cut, or upgrading its data: it serves once its port is open).
  Outcome Started(const std::wstring &name, std::optional<std::uint16_t> port, std::uint32_t wait) {
    log_.Line(L"step start: " + name);
    if (!platform_.StartService(name)) log_.Line(name + L" did not take the start: " + platform_.ErrorText());
    ServiceLookup found = platform_.Service(name);
    const auto starting = [&] {
      return found.outcome == Lookup::kFound &&
             (found.service.state == kStartPending ||
              (found.service.state == kRunning && port && !platform_.Port(*port).taken));
    };
    for (std::uint32_t waited = 0; starting() && waited < wait; waited += kPollMilliseconds) {
      if (waited == 0)
        log_.Line(L"wait " + Widen(step_) + L": " + name + L" is still starting; waiting up to " +
                  std::to_wstring(wait / 1000) + L" seconds");
      platform_.Sleep(kPollMilliseconds);
      found = platform_.Service(name);
    }
    if (starting()) return Outcome::kStillStarting;
    if (found.outcome == Lookup::kFound && found.service.state == kRunning) {
      Ok(name + L" is running");
      return Outcome::kRunning;
    }
    log_.Line(name + L": " + (found.outcome == Lookup::kFound ? StateName(found.service.state) : L"not installed"));
    return Outcome::kStopped;
  }
  void StartApache() {
    if (Started(names_.apache, std::nullopt, kStartWaitMilliseconds) != Outcome::kRunning)
      Fail(L"Apache did not start: see apache\\logs\\error.log and the Windows event log");
  }
  // An upgrade of a large database takes many minutes; a plain start, recovery included, two.
  void StartMysql() {
    const bool upgrade = plan_.change;
    const std::uint32_t wait = upgrade ? kUpgradeWaitMilliseconds : kStartWaitMilliseconds;
    // Now that the release is known, a group of its own series counts too.
    ports_ = ConfiguredPorts(platform_, bundle_, mysqlVersion_);
    switch (Started(names_.mysql, ports_.mysql, wait)) {
      case Outcome::kRunning:
        if (!plan_.upgradeTool || UpgradedTables()) RecordDataServer(platform_, bundle_, mysqlVersionLine_, log_);
        return;
      case Outcome::kStillStarting:
        // Never interrupted: the data is recorded by the first Start that finds it done.
        Fail(names_.mysql + L" is still starting after " + std::to_wstring(wait / 60000) + L" minutes" +
             (upgrade ? L", upgrading the data" : L"") + L"; it is left to finish. Click Start again once it has");
        return;
      case Outcome::kStopped:
        Fail(L"MySQL did not start: see MySQL\\logs\\mysql_error.log");
        // One that would not may have met data another server wrote: the way back is said.
        if (plan_.change)
          log_.Fail("data-version", Widen(DescribeOrUnknown(mysqlVersion_)) +
                                        L" did not start on data another server or version wrote. The way back: " +
                                        WayBack(platform_, bundle_));
        return;
    }
  }

  // The server's own tool upgrades its tables, where that server needs it.
  bool UpgradedTables() {
    step_ = "data-upgrade";
    const std::wstring tool = Exists(kMariadbUpgrade) ? Path(kMariadbUpgrade) : Path(kMysqlUpgrade);
    if (platform_.KindOf(tool) == PathKind::kNone) {
      Fail(L"MySQL\\bin\\mysql_upgrade.exe (or mariadb-upgrade.exe) is missing, and " +
           Widen(DescribeOrUnknown(mysqlVersion_)) + L" needs it after this change");
      return false;
    }
    // On the port the server really serves, which conf\mysql may have moved from my.ini's.
    return Succeeded(Tool(tool,
                          L"--defaults-file=\"" + Path(kMyIni) + L"\" --user=root --host=127.0.0.1 --port=" +
                              std::to_wstring(ports_.mysql),
                          L"the upgrade tool"));
  }

  // The line that names the server: its version line, or else its first line, so that even a
  // server that says no version is known again next time.
  static std::string RecordableLine(std::string_view output) {
    const std::string_view line = VersionLineIn(output);
    if (!line.empty()) return std::string(line);
    while (!output.empty() && (output.front() == '\r' || output.front() == '\n')) output.remove_prefix(1);
    const std::string first(output.substr(0, output.find_first_of("\r\n")));
    return first.empty() ? "unknown" : first;
  }

  Platform &platform_;
  const std::wstring bundle_;
  const ServiceNames names_;
  RunLog log_;
  const char *step_ = "";
  std::optional<ServerVersion> mysqlVersion_;
  std::string mysqlVersionLine_;
  ServerPorts ports_;
  DataPlan plan_;
};

const StartRun::Step StartRun::kSteps[] = {
    {"windows", &StartRun::Windows, false},
    {"rights", &StartRun::Rights, false},
    {"configs", &StartRun::Configs, false},
    {"ports", &StartRun::Ports, true},
    {"apache-missing", &StartRun::ApacheThere, true},
    {"mysql-missing", &StartRun::MysqlThere, true},
    {"php-module", &StartRun::PhpModule, true},
    {"runtime", &StartRun::Runtime, true},
    {"config", &StartRun::ApacheConfig, true},
    {"folders", &StartRun::Folders, true},
    {"data", &StartRun::Data, true},
    {"data-busy", &StartRun::DataBusy, true},
    {"data-copy", &StartRun::DataCopy, true},
    {"init", &StartRun::Init, true},
    {"install-apache", &StartRun::ApacheNameFree, false},
    {"install-mysql", &StartRun::MysqlNameFree, true},
    {"install-apache", &StartRun::InstallApache, false},
    {"install-mysql", &StartRun::InstallMysql, true},
    {"path", &StartRun::Environment, false},
    {"start-apache", &StartRun::StartApache, false},
    {"start-mysql", &StartRun::StartMysql, false},
};

int StartRun::Run() {
  try {
    for (const Step &step : kSteps) {
      step_ = step.name;
      (this->*step.check)();
      if (step.endsTheStart && log_.Failed()) break;
    }
    // An installer a killed Start left running may have made its service since.
    KeepOffBoot(platform_, BundleServices(platform_, bundle_), &log_);
  } catch (const NoServiceManager &failure) {
    log_.Fail("helper", L"could not read " + failure.what + L": " + failure.why);
  }
  return log_.Finish(L"done: both servers run");
}

}  // namespace

int RunStart(Platform &platform, const std::wstring &bundle, const ServiceNames &names) {
  return StartRun(platform, bundle, names).Run();
}

}  // namespace bundlectl
