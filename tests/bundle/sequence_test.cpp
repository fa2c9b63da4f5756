// The Start, the Stop and the probe, whole, on an in-memory Windows: what ran, what was
// installed and left, what the log says at its end, and what of the user's was kept.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bundle_files.h"
#include "config_prints.h"
#include "fake_platform.h"
#include "kept_files.h"
#include "verbs.h"

using namespace bundlectl;
using namespace bundletest;

namespace {

std::string Narrow(const std::wstring &text) {
  std::string bytes;
  for (const wchar_t c : text) bytes += c < 0x80 ? static_cast<char>(c) : '?';
  return bytes;
}

testing::AssertionResult Holds(const std::string &text, const std::string &part) {
  if (text.find(part) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no \"" << part << "\" in:\n" << text;
}

testing::AssertionResult EndsWith(const std::string &text, const std::string &end) {
  if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "does not end in:\n" << end << "\nbut is:\n" << text;
}

std::size_t Count(const std::string &text, const std::string &part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string MysqlLine(const std::string &version) {
  return "mysqld  Ver " + version + " for Win64 on x86_64 (MySQL Community Server - GPL)";
}
const std::string kMariadbLine = "mysqld  Ver 10.11.6-MariaDB for Win64 on AMD64 (mariadb.org binary distribution)";

// What a data folder holds of the user's: everything but the record the bundle keeps in it.
std::map<std::wstring, std::string> UsersFiles(std::map<std::wstring, std::string> tree) {
  tree.erase(L"velmora-server.txt");
  return tree;
}

// The server a data folder's record names: its first line.
std::string FirstLine(const std::string &text) { return text.substr(0, text.find("\r\n")); }
// A record as a Start leaves it inside the data, at a time of the test's choosing.
std::string RecordOf(const std::string &versionLine, const char *when = "20260101-120000") {
  return versionLine + "\r\nrecorded " + when + "\r\n";
}

// B_Help.txt's lines for a step; the two "missing" steps share theirs, as the shipped file has them.
std::string HelpFor(const std::string &step) {
  if (step == "apache-missing" || step == "mysql-missing")
    return "[apache-missing][mysql-missing] Cause: httpd.exe or mysqld.exe (or mariadbd.exe) was not found.\r\n"
           "[apache-missing][mysql-missing] Fix: unpack the servers as the README.txt files say.\r\n";
  return "[" + step + "] Cause: what goes wrong at " + step + ".\r\n[" + step + "] Fix: what to do at " + step + ".\r\n";
}

std::string HelpFile() {
  std::string help = "Causes and fixes, by the step of the Start or Stop that failed.\r\n\r\n";
  for (const char *step : {"rights", "ports", "helper", "apache-missing", "php-module", "runtime", "config", "folders",
                           "init", "data", "data-busy", "data-copy", "data-version", "data-upgrade", "install-apache", "install-mysql",
                           "start-apache", "start-mysql", "stop", "kept", "busy"})
    help += HelpFor(step) + "\r\n";
  return help;
}

const std::string kHttpdConfText = "ServerRoot \"C:/web/apache\"\r\nListen 666\r\nLoadModule php_module \"C:/web/PHP/php8apache2_4.dll\"\r\n";
const std::string kMyIniText = "[client]\r\nport=667\r\n[mysqld]\r\nport=667\r\ndatadir=\"C:/web/data/mysql\"\r\n";
const std::string kPhpIniText = "[PHP]\r\nmemory_limit = 128M\r\n";

// A bundle at C:\web with good servers in it, on a machine that has nothing else of ours.
class Bundle {
 public:
  FakePlatform machine;
  const std::wstring web = L"C:\\web";
  ServiceNames names{L"J_Apache_4711", L"J_Mysql_4711"};
  std::string mysqldSays = MysqlLine("8.0.36");

  Bundle() {
    machine.AddFile(At(kHelp), HelpFile());
    machine.AddFile(At(kHttpd), "MZ");
    machine.AddFile(At(kHttpdConf), kHttpdConfText);
    machine.AddFile(At(kMysqld), "MZ");
    machine.AddFile(At(kMyIni), kMyIniText);
    machine.AddFile(At(kPhpExe), "MZ");
    machine.AddFile(At(L"PHP\\php8apache2_4.dll"), "MZ");
    machine.AddFile(At(kPhpIni), kPhpIniText);
    machine.AddFolder(At(L"conf"));
    machine.AddFolder(At(L"www"));

    machine.OnRun(At(kHttpd), [this](const std::wstring &args, FakePlatform &m) {
      if (args == L"-v") return Exited(0, "Server version: Apache/2.4.58 (Win64)\r\nServer built:   Oct 16 2023\r\n");
      if (args.rfind(L"-t ", 0) == 0) return Exited(0, "Syntax OK\r\n");
      if (args.rfind(L"-k install -n \"", 0) == 0) {
        const std::size_t open = args.find(L'"'), close = args.find(L'"', open + 1);
        const std::wstring name = args.substr(open + 1, close - open - 1);
        if (m.FindService(name)) return Exited(1, "(OS 1073)The specified service already exists.\r\n");
        // As the real httpd makes it: to start at boot.
        m.AddService(name, L"\"" + At(kHttpd) + L"\" -k runservice", kStopped, true);
        return Exited(0, "The '" + Narrow(name) + "' service is successfully installed.\r\n");
      }
      return Exited(1, "httpd.exe: unexpected arguments\r\n");
    });
    Mysqld(At(kMysqld));
    machine.OnRun(At(kPhpExe), [](const std::wstring &args, FakePlatform &) {
      if (args == L"-n -v") return Exited(0, "PHP 8.3.4 (cli) (built: Mar 12 2024) (ZTS Visual C++ 2019 x64)\r\n");
      return Exited(1, "php.exe: unexpected arguments\r\n");
    });
  }
  Bundle(const Bundle &) = delete;
  Bundle &operator=(const Bundle &) = delete;

  // mysqld.exe or mariadbd.exe as the zips bring it.
  void Mysqld(const std::wstring &program) {
    machine.OnRun(program, [this, program](const std::wstring &args, FakePlatform &m) {
      if (args == L"--no-defaults --version") return Exited(0, mysqldSays + "\r\n");
      if (args.find(L"--initialize-insecure") != std::wstring::npos) {
        Initialise(m);
        return Exited(0, "[System] [MY-013169] [Server] initializing of server in progress\r\n");
      }
      const std::wstring install = L"--install-manual ";
      if (args.rfind(install, 0) == 0) {
        const std::wstring name = args.substr(install.size(), args.find(L' ', install.size()) - install.size());
        m.AddService(name, L"\"" + program + L"\" --defaults-file=\"" + At(kMyIni) + L"\" " + name, kStopped, false);
        return Exited(0, "Service successfully installed.\r\n");
      }
      return Exited(1, "[ERROR] unknown option\r\n");
    });
  }
  void Initialise(FakePlatform &m) {
    m.AddFolder(At(kSystemSchema));
    m.AddFile(At(L"data\\mysql\\ibdata1"), "fresh");
  }

  std::wstring At(const std::wstring &relative) const { return web + L"\\" + relative; }
  std::string Read(const std::wstring &relative) const { return machine.Text(At(relative)); }
  std::string StartLog() const { return Read(L"Ext\\B_Start.log"); }
  std::string StopLog() const { return Read(L"Ext\\B_Stop.log"); }

  // What the panel does before a Start: the configs from their templates, and their record.
  void PanelWritesConfigs() {
    machine.AddFile(At(kPhpIni), kPhpIniText);
    machine.AddFile(At(kHttpdConf), kHttpdConfText);
    machine.AddFile(At(kMyIni), kMyIniText);
    machine.AddFile(At(kConfigPrints), FormatConfigPrints({{"PHP\\php.ini", Fingerprint(kPhpIniText)},
                                                          {"apache\\conf\\httpd.conf", Fingerprint(kHttpdConfText)},
                                                          {"MySQL\\my.ini", Fingerprint(kMyIniText)}}));
  }

  int Start() { return RunStart(machine, web, names); }
  int Stop() { return RunStop(machine, web, names); }
  int Probe() { return RunProbe(machine, web); }

  // Each tool run, as "apache\bin\httpd.exe -v".
  std::vector<std::wstring> Ran() const {
    std::vector<std::wstring> ran;
    for (const ToolCall &call : machine.runs)
      ran.push_back((StartsWithName(call.program, web + L"\\") ? call.program.substr(web.size() + 1) : call.program) +
                    L" " + call.arguments);
    return ran;
  }
  bool InstalledAny() const {
    for (const ToolCall &call : machine.runs)
      if (call.arguments.find(L"-k install") != std::wstring::npos ||
          call.arguments.find(L"--install-manual") != std::wstring::npos)
        return true;
    return false;
  }

  // A service of a bundle in `folder`, as a Start makes it.
  FakeService &ServiceOf(const std::wstring &folder, const std::wstring &name, std::uint32_t state, bool atBoot = false) {
    const bool apache = StartsWithName(name, L"J_Apache_");
    return machine.AddService(
        name,
        apache ? L"\"" + folder + L"\\apache\\bin\\httpd.exe\" -k runservice"
               : L"\"" + folder + L"\\MySQL\\bin\\mysqld.exe\" --defaults-file=\"" + folder + L"\\MySQL\\my.ini\" " + name,
        state, atBoot);
  }
  FakeService &Ours(const std::wstring &name, std::uint32_t state, bool atBoot = false) {
    return ServiceOf(web, name, state, atBoot);
  }
};

// A failed run's end: each step's FAILED line, the done line naming them, then each one's
// help after a blank line; the log shown once; exit code 1.
void ExpectFailure(const Bundle &b, const std::wstring &log, int code, const std::vector<std::string> &steps) {
  EXPECT_EQ(code, 1);
  const std::string text = b.machine.Text(b.At(log));
  std::string end = "done: FAILED";
  for (const std::string &step : steps) {
    EXPECT_TRUE(Holds(text, "FAILED " + step + ": "));
    end += " " + step;
  }
  end += "; causes and fixes follow, from Ext\\B_Help.txt\r\n";
  for (const std::string &step : steps) end += "\r\n" + HelpFor(step);
  EXPECT_TRUE(EndsWith(text, end));
  EXPECT_EQ(b.machine.shown, std::vector<std::wstring>{b.At(log)});
}

// ---- The Start

TEST(Start, AGoodBundleRunsBothServersOnDemandOnly) {
  Bundle b;
  EXPECT_EQ(b.Start(), 0);

  // Each program checked once before anything is installed; nothing else runs.
  EXPECT_EQ(b.Ran(), (std::vector<std::wstring>{
                         L"apache\\bin\\httpd.exe -v",
                         L"MySQL\\bin\\mysqld.exe --no-defaults --version",
                         L"PHP\\php.exe -n -v",
                         L"apache\\bin\\httpd.exe -t -f \"C:\\web\\apache\\conf\\httpd.conf\"",
                         L"MySQL\\bin\\mysqld.exe --defaults-file=\"C:\\web\\MySQL\\my.ini\" --initialize-insecure --console",
                         L"apache\\bin\\httpd.exe -k install -n \"J_Apache_4711\" -f \"C:\\web\\apache\\conf\\httpd.conf\"",
                         L"MySQL\\bin\\mysqld.exe --install-manual J_Mysql_4711 --defaults-file=\"C:\\web\\MySQL\\my.ini\"",
                     }));

  ASSERT_EQ(b.machine.services.size(), 2u);
  for (const std::wstring &name : {b.names.apache, b.names.mysql}) {
    const FakeService *service = b.machine.FindService(name);
    ASSERT_TRUE(service) << Narrow(name);
    EXPECT_EQ(service->info.state, kRunning) << Narrow(name);
    EXPECT_FALSE(service->info.startsAtBoot) << Narrow(name);  // httpd installs it at boot
  }
  EXPECT_EQ(b.machine.FindService(b.names.apache)->environment,
            (std::vector<std::wstring>{L"PATH=C:\\web\\PHP;C:\\Windows\\System32;C:\\Windows",
                                       L"PHP_INI_SCAN_DIR=C:\\web\\conf\\php"}));
  EXPECT_FALSE(b.machine.FindService(b.names.mysql)->environmentSet);

  for (const wchar_t *folder : kConfigFolders) EXPECT_EQ(b.machine.KindOf(b.At(folder)), PathKind::kFolder) << Narrow(folder);
  EXPECT_EQ(b.machine.KindOf(b.At(kSystemSchema)), PathKind::kFolder);
  EXPECT_EQ(FirstLine(b.Read(kDataRecord)), MysqlLine("8.0.36"));

  const std::string log = b.StartLog();
  EXPECT_TRUE(Holds(log, "start J_Apache_4711 J_Mysql_4711"));
  EXPECT_TRUE(Holds(log, "windows: 10.0.19045, 64-bit"));
  EXPECT_TRUE(Holds(log, "Syntax OK"));  // the tools' own output is in the log
  EXPECT_FALSE(Holds(log, "FAILED"));
  EXPECT_FALSE(Holds(log, "warning"));
  EXPECT_TRUE(EndsWith(log, "] done: both servers run\r\n"));
  EXPECT_TRUE(b.machine.shown.empty());
}

TEST(Start, MariadbdStandsInForAMissingMysqld) {
  Bundle b;
  b.machine.RemoveFile(b.At(kMysqld));
  b.machine.AddFile(b.At(kMariadbd), "MZ");
  b.machine.AddFile(b.At(kMariadbInstallDb), "MZ");
  b.mysqldSays = kMariadbLine;
  b.Mysqld(b.At(kMariadbd));
  b.machine.OnRun(b.At(kMariadbInstallDb), [&b](const std::wstring &, FakePlatform &m) {
    b.Initialise(m);
    return Exited(0, "Creation of the database was successful\r\n");
  });

  EXPECT_EQ(b.Start(), 0) << b.StartLog();
  const std::vector<std::wstring> ran = b.Ran();
  ASSERT_EQ(ran.size(), 7u);
  EXPECT_EQ(ran[1], L"MySQL\\bin\\mariadbd.exe --no-defaults --version");
  EXPECT_EQ(ran[4], L"MySQL\\bin\\mariadb-install-db.exe --datadir=\"C:\\web\\data\\mysql\"");
  EXPECT_EQ(ran[6], L"MySQL\\bin\\mariadbd.exe --install-manual J_Mysql_4711 --defaults-file=\"C:\\web\\MySQL\\my.ini\"");
  EXPECT_EQ(b.machine.FindService(b.names.mysql)->info.state, kRunning);
  EXPECT_EQ(FirstLine(b.Read(kDataRecord)), kMariadbLine);
}

TEST(Start, Php74ModuleIsAcceptedAndItsGdGetsTheNamePhpIniLoads) {
  Bundle b;
  b.machine.RemoveFile(b.At(L"PHP\\php8apache2_4.dll"));
  b.machine.AddFile(b.At(L"PHP\\php7apache2_4.dll"), "MZ");
  b.machine.AddFile(b.At(kPhp74Gd), "gd2");
  EXPECT_EQ(b.Start(), 0) << b.StartLog();
  EXPECT_EQ(b.Read(kPhpGd), "gd2");
  EXPECT_EQ(b.Read(kPhp74Gd), "gd2");
}

struct FailureCase {
  const char *what;
  const char *step;
  const char *says;  // in the log
  std::function<void(Bundle &)> stage;
  std::function<void(Bundle &)> after = nullptr;
};

TEST(Start, EachFailureBeforeInstallEndsInItsStepWithNothingInstalled) {
  const std::wstring httpd = L"C:\\web\\apache\\bin\\httpd.exe", mysqld = L"C:\\web\\MySQL\\bin\\mysqld.exe";
  const FailureCase cases[] = {
      {"a port held by another program", "ports", "(taken): PID 4242 nginx.exe",
       [](Bundle &b) { b.machine.ports[666] = {true, 4242, L"nginx.exe"}; }},
      {"a port held by a program that cannot be named", "ports", "(taken; owner not found)",
       [](Bundle &b) { b.machine.ports[667] = {true, 0, L""}; }},
      {"no httpd.exe", "apache-missing", "apache\\bin\\httpd.exe not found",
       [](Bundle &b) { b.machine.RemoveFile(b.At(kHttpd)); }},
      // Its help shares lines with apache-missing's: "[apache-missing][mysql-missing] ...".
      {"no mysqld.exe nor mariadbd.exe", "mysql-missing", "MySQL\\bin\\mysqld.exe not found",
       [](Bundle &b) { b.machine.RemoveFile(b.At(kMysqld)); }},
      {"a PHP without the Apache module (NTS)", "php-module", "PHP\\php8apache2_4.dll (PHP 8) or PHP\\php7apache2_4.dll",
       [](Bundle &b) { b.machine.RemoveFile(b.At(L"PHP\\php8apache2_4.dll")); }},
      {"httpd.exe without its runtime", "runtime", "httpd.exe -v exited 0xC0000135: a DLL it needs is missing",
       [&](Bundle &b) { b.machine.OnRun(httpd, L"-v", [](const std::wstring &, FakePlatform &) { return Exited(0xC0000135u); }); }},
      // A crash is a negative NTSTATUS: never read as "less than 1".
      {"mysqld.exe crashing", "runtime", "mysqld --version exited with code 0xC0000005",
       [&](Bundle &b) {
         b.machine.OnRun(mysqld, L"--no-defaults", [](const std::wstring &, FakePlatform &) { return Exited(0xC0000005u); });
       }},
      {"a php.exe the system will not start", "runtime",
       "php.exe -n -v could not be started: %1 is not a valid Win32 application.",
       [](Bundle &b) {
         b.machine.OnRun(b.At(kPhpExe), [](const std::wstring &, FakePlatform &) {
           return CannotStart("%1 is not a valid Win32 application.");
         });
       }},
      {"httpd.exe -t rejecting httpd.conf", "config", "exited with code 1",
       [&](Bundle &b) {
         b.machine.OnRun(httpd, L"-t", [](const std::wstring &, FakePlatform &) {
           return Exited(1, "AH00526: Syntax error on line 3 of C:/web/apache/conf/httpd.conf\r\n");
         });
       },
       [](Bundle &b) { EXPECT_TRUE(Holds(b.StartLog(), "AH00526: Syntax error on line 3")); }},
      {"a file where conf\\mysql belongs", "folders", "could not create conf\\mysql: a file of that name is in the way",
       [](Bundle &b) { b.machine.AddFile(b.At(L"conf\\mysql"), "my own settings"); },
       [](Bundle &b) { EXPECT_EQ(b.machine.Contents(b.At(L"conf\\mysql")), std::optional<std::string>("my own settings")); }},
      {"a file named data", "data", "data is a file, not a folder", [](Bundle &b) { b.machine.AddFile(b.At(L"data"), "x"); }},
      {"a file named data\\mysql", "data", "data\\mysql is a file, not a folder",
       [](Bundle &b) { b.machine.AddFile(b.At(kData), "a dump"); },
       [](Bundle &b) { EXPECT_EQ(b.machine.Contents(b.At(kData)), std::optional<std::string>("a dump")); }},
      {"MySQL\\data held open", "data", "could not move MySQL\\data to data\\mysql",
       [](Bundle &b) {
         b.machine.AddFile(b.At(L"MySQL\\data\\ibdata1"), "old data");
         b.machine.held.insert(b.At(L"MySQL\\data\\ibdata1"));
       },
       [](Bundle &b) {
         EXPECT_EQ(b.Read(L"MySQL\\data\\ibdata1"), "old data");
         EXPECT_EQ(b.machine.KindOf(b.At(kData)), PathKind::kNone);
       }},
      {"the initialisation tool failing", "init", "the initialisation tool exited with code 1",
       [&](Bundle &b) {
         b.machine.OnRun(mysqld, L"--defaults-file", [](const std::wstring &, FakePlatform &) {
           return Exited(1, "[ERROR] [MY-010457] --initialize specified but the data directory has files in it.\r\n");
         });
       }},
      {"the initialisation tool making no system schema", "init", "data\\mysql could not be initialised",
       [&](Bundle &b) { b.machine.OnRun(mysqld, L"--defaults-file", [](const std::wstring &, FakePlatform &) { return Exited(0); }); }},
      {"the Apache name held by another folder's service", "install-apache",
       "a service named J_Apache_4711 exists already and is not this Start's",
       [](Bundle &b) { b.ServiceOf(L"D:\\other", b.names.apache, kRunning, true); },
       [](Bundle &b) {
         const FakeService *other = b.machine.FindService(b.names.apache);
         ASSERT_TRUE(other);
         EXPECT_EQ(other->info.commandLine, L"\"D:\\other\\apache\\bin\\httpd.exe\" -k runservice");
         EXPECT_EQ(other->info.state, kRunning);
         EXPECT_TRUE(other->info.startsAtBoot);
         EXPECT_TRUE(b.machine.removedServices.empty());
       }},
      {"the MySQL name held by another folder's service", "install-mysql",
       "a service named J_Mysql_4711 exists already and is not this Start's",
       // on a port of its own, as another bundle's would be
       [](Bundle &b) { b.ServiceOf(L"C:\\web2", b.names.mysql, kRunning).listensOn = 677; },
       [](Bundle &b) {
         EXPECT_EQ(b.machine.FindService(b.names.mysql)->info.state, kRunning);
         EXPECT_TRUE(b.machine.removedServices.empty());
       }},
      {"a service manager that will not answer", "helper", "could not read the service manager: Access is denied.",
       [](Bundle &b) { b.machine.noServiceManager = true; }},
  };
  for (const FailureCase &c : cases) {
    SCOPED_TRACE(c.what);
    Bundle b;
    c.stage(b);
    const std::size_t servicesBefore = b.machine.services.size();
    ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {c.step});
    EXPECT_TRUE(Holds(b.StartLog(), c.says));
    EXPECT_FALSE(b.InstalledAny());
    EXPECT_EQ(b.machine.services.size(), servicesBefore);
    EXPECT_TRUE(b.machine.startRequests.empty());
    if (c.after) c.after(b);
  }
}

TEST(Start, AServiceThatCannotBeKeptOffBootIsRemovedAgain) {
  Bundle b;
  b.machine.Plan(b.names.apache).onDemandFails = true;
  ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"install-apache"});
  EXPECT_TRUE(Holds(b.StartLog(), "FAILED install-apache: J_Apache_4711 could not be set to start on demand only "
                                  "(Access is denied.), so it is removed again"));
  EXPECT_FALSE(b.machine.FindService(b.names.apache));
  EXPECT_EQ(b.machine.removedServices, std::vector<std::wstring>{b.names.apache});
  EXPECT_TRUE(b.machine.startRequests.empty());
}

TEST(Start, ANameTakenDuringInstallByAnotherFolderIsLeftAlone) {
  Bundle b;
  b.machine.OnRun(b.At(kHttpd), L"-k install", [&b](const std::wstring &, FakePlatform &m) {
    m.AddService(b.names.apache, L"\"D:\\other\\apache\\bin\\httpd.exe\" -k runservice", kStopped, true);
    return Exited(0);
  });
  ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"install-apache"});
  EXPECT_TRUE(Holds(b.StartLog(), "J_Apache_4711 runs a program outside this bundle's folder"));
  const FakeService *other = b.machine.FindService(b.names.apache);
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->info.startsAtBoot);  // not ours to change
  EXPECT_TRUE(b.machine.removedServices.empty());
  EXPECT_TRUE(b.machine.startRequests.empty());
}

TEST(Start, MysqlStillStartingIsWaitedForUpToTwoMinutes) {
  {
    Bundle b;
    b.machine.Plan(b.names.mysql).startPendingPolls = 3;  // recovering after a power cut
    EXPECT_EQ(b.Start(), 0) << b.StartLog();
    EXPECT_TRUE(Holds(b.StartLog(), "wait start-mysql: J_Mysql_4711 is still starting; waiting up to 120 seconds"));
    EXPECT_TRUE(Holds(b.StartLog(), "ok start-mysql: J_Mysql_4711 is running"));
    EXPECT_EQ(FirstLine(b.Read(kDataRecord)), MysqlLine("8.0.36"));
  }
  {
    Bundle b;
    b.machine.Plan(b.names.mysql).startPendingPolls = 1000000;
    const std::uint64_t before = b.machine.clock;
    ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"start-mysql"});
    EXPECT_TRUE(Holds(b.StartLog(), "J_Mysql_4711 is still starting after 2 minutes; it is left to finish"));
    EXPECT_GE(b.machine.clock - before, 120000u);
    EXPECT_TRUE(b.machine.FindService(b.names.mysql));  // never interrupted
  }
}

// A change the servers cannot make is refused before the new server touches the data.
TEST(Start, AChangeTheServersCannotMakeIsRefusedBeforeTheServerRuns) {
  Bundle b;
  b.machine.AddFile(b.At(L"data\\mysql\\mysql\\db.MAD"), "mariadb's");
  b.machine.AddFile(b.At(kDataRecord), RecordOf(kMariadbLine));
  const auto data = b.machine.Tree(b.At(kData));
  ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"data-version"});
  EXPECT_TRUE(Holds(b.StartLog(), "FAILED data-version: MySQL cannot read MariaDB's data. The way: put MariaDB 10.11.6 "
                                  "back in the MySQL folder"));
  EXPECT_EQ(b.machine.Tree(b.At(kData)), data);
  EXPECT_TRUE(b.machine.Matching(b.At(kDataCopies)).empty());
  EXPECT_FALSE(b.InstalledAny());
}

// A supported change the server then fails on: named, with the version that wrote the data
// and the copy kept before it, as the way back.
TEST(Start, MysqlRefusingAnUpgradeNamesTheWayBack) {
  Bundle b;
  b.machine.AddFile(b.At(L"data\\mysql\\mysql\\user.ibd"), "users");
  b.machine.AddFile(b.At(kDataRecord), RecordOf(MysqlLine("8.0.36")));
  b.mysqldSays = MysqlLine("8.4.0");
  b.machine.Plan(b.names.mysql).refusesToStart = true;
  ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"start-mysql", "data-version"});
  EXPECT_TRUE(Holds(b.StartLog(), "FAILED data-version: MySQL 8.4.0 did not start on data another server or version "
                                  "wrote. The way back: put MySQL 8.0.36 back in the MySQL folder, and "
                                  "data\\mysql-copy-MySQL-8.0.36-20260314-092653 in place of data\\mysql"));
  EXPECT_EQ(FirstLine(b.Read(kDataRecord)), MysqlLine("8.0.36"));  // still who wrote it
  EXPECT_EQ(b.machine.FindService(b.names.apache)->info.state, kRunning);

  // Refused on data the same server wrote: nothing to say of the data.
  Bundle same;
  same.machine.AddFolder(same.At(kSystemSchema));
  same.machine.AddFile(same.At(kDataRecord), RecordOf(MysqlLine("8.0.36")));
  same.machine.Plan(same.names.mysql).refusesToStart = true;
  ExpectFailure(same, L"Ext\\B_Start.log", same.Start(), {"start-mysql"});
}

TEST(Start, ApacheRefusingDoesNotKeepMysqlFromStarting) {
  Bundle b;
  b.machine.Plan(b.names.apache).refusesToStart = true;
  ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"start-apache"});
  EXPECT_TRUE(Holds(b.StartLog(), "J_Apache_4711: STOPPED"));
  EXPECT_EQ(b.machine.FindService(b.names.mysql)->info.state, kRunning);
  EXPECT_EQ(FirstLine(b.Read(kDataRecord)), MysqlLine("8.0.36"));
}

// ---- MySQL's data

TEST(Data, AnOldBundlesMysqlDataIsMovedOutOnce) {
  Bundle b;
  b.machine.AddFile(b.At(L"MySQL\\data\\mysql\\user.ibd"), "users");
  b.machine.AddFile(b.At(L"MySQL\\data\\shop\\orders.ibd"), "orders");
  const auto before = b.machine.Tree(b.At(kOldData));
  EXPECT_EQ(b.Start(), 0) << b.StartLog();
  EXPECT_EQ(UsersFiles(b.machine.Tree(b.At(kData))), before);
  EXPECT_EQ(b.machine.KindOf(b.At(kOldData)), PathKind::kNone);
  EXPECT_TRUE(Holds(b.StartLog(), "ok data: MySQL\\data moved to data\\mysql"));
  for (const std::wstring &ran : b.Ran()) EXPECT_EQ(ran.find(L"--initialize"), std::wstring::npos);
}

TEST(Data, DataInUseIsNeverOverwrittenByAZipsDataFolder) {
  Bundle b;
  b.machine.AddFile(b.At(L"data\\mysql\\mysql\\user.ibd"), "users in use");
  b.machine.AddFile(b.At(L"data\\mysql\\shop\\orders.ibd"), "orders in use");
  b.machine.AddFile(b.At(L"MySQL\\data\\mysql\\user.ibd"), "the zip's users");
  b.machine.AddFile(b.At(L"MySQL\\data\\shop\\orders.ibd"), "the zip's orders");
  const auto data = b.machine.Tree(b.At(kData)), zips = b.machine.Tree(b.At(kOldData));
  EXPECT_EQ(b.Start(), 0) << b.StartLog();
  EXPECT_EQ(UsersFiles(b.machine.Tree(b.At(kData))), data);
  EXPECT_EQ(b.machine.Tree(b.At(kOldData)), zips);
  EXPECT_TRUE(Holds(b.StartLog(), "MySQL\\data is left as it is"));
}

// Data with the record of another version: one whole copy first, carrying its own record.
class DataChange : public testing::Test {
 protected:
  void SetUp() override {
    b.machine.AddFile(b.At(L"data\\mysql\\mysql\\user.ibd"), "users");
    b.machine.AddFile(b.At(L"data\\mysql\\shop\\orders.ibd"), "orders");
    b.machine.AddFile(b.At(kDataRecord), RecordOf(MysqlLine("8.0.36")));
    b.mysqldSays = MysqlLine("8.4.0");
    data = b.machine.Tree(b.At(kData));
  }
  std::vector<std::wstring> Copies() { return b.machine.Matching(b.At(kDataCopies)); }
  const std::wstring copy = L"data\\mysql-copy-MySQL-8.0.36-20260314-092653";
  Bundle b;
  std::map<std::wstring, std::string> data;
};

TEST_F(DataChange, AnotherVersionGetsACopyOfTheDataFirst) {
  EXPECT_EQ(b.Start(), 0) << b.StartLog();
  EXPECT_EQ(b.machine.Tree(b.At(copy)), data);
  EXPECT_TRUE(Holds(b.StartLog(), "ok copy: data\\mysql-copy-MySQL-8.0.36-20260314-092653 holds the data as MySQL "
                                  "8.0.36 left it"));
  EXPECT_EQ(FirstLine(b.Read(kDataRecord)), MysqlLine("8.4.0"));
  EXPECT_EQ(FirstLine(b.Read(copy + L"\\velmora-server.txt")), MysqlLine("8.0.36"));  // the copy's own
}

TEST_F(DataChange, RepeatedStartsOfAFailingChangeLeaveOneCopy) {
  b.machine.Plan(b.names.mysql).refusesToStart = true;
  for (int minute = 30; minute < 33; ++minute) {
    b.machine.now.minute = minute;
    ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"start-mysql", "data-version"});
    b.machine.services.clear();
    b.machine.shown.clear();
  }
  ASSERT_EQ(Copies().size(), 1u);
  EXPECT_TRUE(Holds(b.StartLog(), "kept by an earlier Start of this change; no second copy is made"));
  EXPECT_TRUE(Holds(b.StartLog(), "and data\\" + Narrow(Copies()[0]) + " in place of data\\mysql"));
}

// The way back taken (the old server back, the copy in place of the data): it starts as the
// server that wrote it, with no new copy.
TEST_F(DataChange, TheWayBackTakenStartsTheOldServerWithNoNewCopy) {
  ASSERT_EQ(b.Start(), 0) << b.StartLog();
  b.machine.services.clear();
  b.machine.RemoveFolder(b.At(kData));
  ASSERT_TRUE(b.machine.Rename(b.At(copy), b.At(kData)));
  b.mysqldSays = MysqlLine("8.0.36");
  b.machine.now.minute = 50;
  EXPECT_EQ(b.Start(), 0) << b.StartLog();
  EXPECT_FALSE(Holds(b.StartLog(), "copy"));
  EXPECT_TRUE(Copies().empty());
  EXPECT_EQ(FirstLine(b.Read(kDataRecord)), MysqlLine("8.0.36"));
}

// An upgrade slower than the wait: never interrupted, nothing recorded, and a Start while it
// still runs refuses; the one after it finds the copy already kept.
TEST_F(DataChange, AServerStillUpgradingIsNeverInterrupted) {
  b.machine.Plan(b.names.mysql).closedPortPolls = 1000000;
  const std::uint64_t before = b.machine.clock;
  ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"start-mysql"});
  EXPECT_GE(b.machine.clock - before, 30u * 60 * 1000);
  EXPECT_TRUE(Holds(b.StartLog(), "is still starting after 30 minutes, upgrading the data; it is left to finish"));
  EXPECT_EQ(FirstLine(b.Read(kDataRecord)), MysqlLine("8.0.36"));

  b.machine.shown.clear();
  EXPECT_EQ(b.Stop(), 1);
  EXPECT_TRUE(Holds(b.StopLog(), "FAILED stop: J_Mysql_4711 is still starting after two minutes"));
  EXPECT_EQ(b.machine.FindService(b.names.mysql)->info.state, kRunning);

  b.machine.shown.clear();
  b.names = {L"J_Apache_5", L"J_Mysql_5"};
  ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"data-busy"});
  EXPECT_TRUE(Holds(b.StartLog(), "FAILED data-busy: J_Mysql_4711 (RUNNING), a MySQL of this bundle"));
  EXPECT_FALSE(b.machine.FindService(L"J_Mysql_5"));

  // Done at last: stopped, and the next Start records it, with no second copy.
  b.machine.FindService(b.names.mysql = L"J_Mysql_4711")->closedPortPolls = 0;
  b.machine.shown.clear();
  EXPECT_EQ(b.Stop(), 0) << b.StopLog();
  b.names = {L"J_Apache_6", L"J_Mysql_6"};
  EXPECT_EQ(b.Start(), 0) << b.StartLog();
  EXPECT_EQ(Copies().size(), 1u);
  EXPECT_EQ(FirstLine(b.Read(kDataRecord)), MysqlLine("8.4.0"));
}

// A change that began and never finished (the wait ran out, or the Start was ended): the data
// may be the new server's already, so the old one put back without the copy is refused; the
// new one again finds its copy and finishes.
TEST_F(DataChange, AChangeNeverRecordedAsDoneKeepsTheOldServerOff) {
  b.machine.Plan(b.names.mysql).closedPortPolls = 1000000;
  ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"start-mysql"});
  EXPECT_TRUE(Holds(b.Read(kDataRecord), "changing to " + MysqlLine("8.4.0")));
  b.machine.services.clear();
  b.machine.shown.clear();
  b.machine.runs.clear();
  b.machine.Plan(b.names.mysql).closedPortPolls = 0;  // done at last, and stopped

  b.mysqldSays = MysqlLine("8.0.36");
  ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"data-version"});
  EXPECT_TRUE(Holds(b.StartLog(), "a change to MySQL 8.4.0 began and was never recorded as done"));
  EXPECT_FALSE(b.InstalledAny());
  b.machine.shown.clear();

  b.mysqldSays = MysqlLine("8.4.0");
  EXPECT_EQ(b.Start(), 0) << b.StartLog();
  EXPECT_TRUE(Holds(b.StartLog(), "no second copy is made"));
  EXPECT_EQ(Copies().size(), 1u);
  EXPECT_FALSE(Holds(b.Read(kDataRecord), "changing to"));
  EXPECT_EQ(FirstLine(b.Read(kDataRecord)), MysqlLine("8.4.0"));
}

// A server whose --version line names no version: one copy for the change to it, then it is
// known again by its line, and no copy follows.
TEST_F(DataChange, AServerThatSaysNoVersionIsCopiedForOnce) {
  b.mysqldSays = "mysqld-Ver 8.0.36 (custom build)";
  for (int start = 0; start < 3; ++start) {
    b.machine.now.second = start;
    EXPECT_EQ(b.Start(), 0) << b.StartLog();
    b.machine.services.clear();
  }
  EXPECT_EQ(Copies().size(), 1u);
  EXPECT_EQ(FirstLine(b.Read(kDataRecord)), "mysqld-Ver 8.0.36 (custom build)");
  EXPECT_FALSE(Holds(b.StartLog(), "copy"));
}

TEST_F(DataChange, AFileAnotherProgramHoldsKeepsTheServerOff) {
  b.machine.AddFile(b.At(L"data\\mysql\\ibdata1"), "in use");
  b.machine.held.insert(b.At(L"data\\mysql\\ibdata1"));
  ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"data-busy"});
  EXPECT_TRUE(Holds(b.StartLog(), "data\\mysql\\ibdata1 is held open by another program"));
  EXPECT_TRUE(Copies().empty());
  EXPECT_FALSE(b.InstalledAny());
}

// A copy cut short says so in its name: removed at the next Start, never offered as a way back.
TEST_F(DataChange, AnUnfinishedCopyIsRemovedAndNeverOffered) {
  const std::wstring cut = b.At(L"data\\mysql-copy-MySQL-8.0.36-20260301-080000.unfinished");
  b.machine.AddFile(cut + L"\\mysql\\user.ibd", "half");
  b.machine.Plan(b.names.mysql).refusesToStart = true;
  ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"start-mysql", "data-version"});
  EXPECT_EQ(b.machine.KindOf(cut), PathKind::kNone);
  EXPECT_TRUE(Holds(b.StartLog(), "removed data\\mysql-copy-MySQL-8.0.36-20260301-080000.unfinished"));
  EXPECT_FALSE(Holds(b.StartLog(), "20260301-080000.unfinished in place"));
  EXPECT_EQ(Copies(), std::vector<std::wstring>{L"mysql-copy-MySQL-8.0.36-20260314-092653"});
}

// The clock set back: this run's copy name is an earlier run's, which is never written into.
TEST_F(DataChange, ACopyNameThatExistsAlreadyIsNeverWrittenIntoNorRemoved) {
  const std::wstring earlier = b.At(copy);
  b.machine.AddFile(earlier + L"\\mysql\\user.ibd", "users as they were then");
  const auto kept = b.machine.Tree(earlier);
  EXPECT_EQ(b.Start(), 0) << b.StartLog();
  EXPECT_EQ(b.machine.Tree(earlier), kept);
  EXPECT_EQ(b.machine.Tree(b.At(copy + L"-2")), data);
  EXPECT_TRUE(b.machine.removedFolders.empty());
}

// The servers' own rules, before anything runs: 5.7 data cannot go to 8.4 directly.
TEST_F(DataChange, ASkippedSeriesIsRefusedNamingTheWay) {
  b.machine.AddFile(b.At(kDataRecord), RecordOf(MysqlLine("5.7.44")));
  ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"data-version"});
  EXPECT_TRUE(Holds(b.StartLog(), "go through MySQL 8.0: run it on the data once, then MySQL 8.4.0"));
  EXPECT_EQ(b.machine.Tree(b.At(kData)), b.machine.Tree(b.At(kData)));
  EXPECT_TRUE(Copies().empty());
  EXPECT_FALSE(b.InstalledAny());
}

// MariaDB after a major upgrade, and after MySQL 5.x: its own tool, before the record names it.
TEST_F(DataChange, TheUpgradeToolRunsBeforeTheRecordNamesTheNewServer) {
  b.machine.AddFile(b.At(kDataRecord), RecordOf(MysqlLine("5.7.44")));
  b.mysqldSays = kMariadbLine;
  b.machine.AddFile(b.At(kMariadbUpgrade), "MZ");
  int upgrades = 0;
  b.machine.OnRun(b.At(kMariadbUpgrade), [&](const std::wstring &args, FakePlatform &) {
    EXPECT_EQ(args, L"--defaults-file=\"C:\\web\\MySQL\\my.ini\" --user=root --host=127.0.0.1 --port=667");
    return Exited(++upgrades == 1 ? 1 : 0, "Phase 1/8: Checking and upgrading mysql database\r\n");
  });
  ExpectFailure(b, L"Ext\\B_Start.log", b.Start(), {"data-upgrade"});
  EXPECT_EQ(FirstLine(b.Read(kDataRecord)), MysqlLine("5.7.44"));
  b.machine.services.clear();
  b.machine.shown.clear();
  EXPECT_EQ(b.Start(), 0) << b.StartLog();
  EXPECT_TRUE(Holds(b.StartLog(), "ok data-upgrade: the upgrade tool"));
  EXPECT_EQ(FirstLine(b.Read(kDataRecord)), kMariadbLine);
  EXPECT_EQ(Copies().size(), 1u);
}

// Data no record speaks for (an older bundle's, moved in on this very Start): copied first.
TEST(Data, DataWithNoRecordIsCopiedBeforeItsFirstRun) {
  Bundle b;
  b.machine.AddFile(b.At(L"MySQL\\data\\mysql\\user.ibd"), "users");
  b.machine.AddFile(b.At(L"MySQL\\data\\shop\\orders.ibd"), "orders");
  b.mysqldSays = MysqlLine("8.4.0");
  EXPECT_EQ(b.Start(), 0) << b.StartLog();
  const std::wstring copy = L"data\\mysql-copy-unknown-20260314-092653";
  EXPECT_EQ(b.Read(copy + L"\\shop\\orders.ibd"), "orders");
  EXPECT_TRUE(Holds(b.StartLog(), "data: last run by an unknown server (no record in the data), now MySQL 8.4.0"));
  EXPECT_EQ(FirstLine(b.Read(kDataRecord)), MysqlLine("8.4.0"));

  // A record too large to be one is named, and counts as none.
  Bundle large;
  large.machine.AddFolder(large.At(kSystemSchema));
  large.machine.AddFile(large.At(kDataRecord), std::string(100000, 'x'));
  EXPECT_EQ(large.Start(), 0) << large.StartLog();
  EXPECT_TRUE(Holds(large.StartLog(), "data\\mysql\\velmora-server.txt holds 100000 bytes, more than any record"));
  EXPECT_EQ(large.machine.Matching(large.At(kDataCopies)).size(), 1u);
}

TEST(Data, WithoutACopyOnlyTheSameMajorLineGoesOn) {
  struct Case {
    const char *what;
    std::string now;
    std::function<void(Bundle &)> stage;
    bool goesOn;
  };
  const auto noRoom = [](Bundle &b) { b.machine.freeSpace = 1 << 20; };
  const Case cases[] = {
      {"no room, 8.0 to 8.4", MysqlLine("8.4.0"), noRoom, false},
      {"no room, MySQL 5.7 to MariaDB", kMariadbLine, noRoom, false},
      // Room for the data but not for what Windows needs beside it: no room.
      {"a disk a copy would fill, 8.0 to 8.4", MysqlLine("8.4.0"), [](Bundle &b) { b.machine.freeSpace = 900ull << 20; }, false},
      // A copy cut short is no copy: it goes, and the data stays as it was.
      {"a file that cannot be read, 8.0 to 8.4", MysqlLine("8.4.0"),
       [](Bundle &b) { b.machine.unreadable.insert(b.At(L"data\\mysql\\shop\\orders.ibd")); }, false},
      {"no room, 8.0.36 to 8.0.40", MysqlLine("8.0.40"), noRoom, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bundle b;
    b.machine.AddFile(b.At(L"data\\mysql\\mysql\\user.ibd"), "users");
    b.machine.AddFile(b.At(L"data\\mysql\\shop\\orders.ibd"), "orders");
    const std::string wrote = c.now == kMariadbLine ? MysqlLine("5.7.44") : MysqlLine("8.0.36");
    b.machine.AddFile(b.At(kDataRecord), RecordOf(wrote));
    b.mysqldSays = c.now;
    c.stage(b);
    const auto data = b.machine.Tree(b.At(kData));
    const int code = b.Start();
    EXPECT_TRUE(b.machine.Matching(b.At(kDataCopies)).empty());
    if (c.goesOn) {
      EXPECT_EQ(code, 0) << b.StartLog();
      EXPECT_TRUE(Holds(b.StartLog(), "warning copy: going on without a copy, as MySQL 8.0.36 still reads the data"));
      continue;
    }
    ExpectFailure(b, L"Ext\\B_Start.log", code, {"data-copy"});
    EXPECT_TRUE(Holds(b.StartLog(), "no copy of it could be kept before another server or version runs on it; "
                                    "data\\mysql is untouched"));
    EXPECT_EQ(b.machine.Tree(b.At(kData)), data);
    EXPECT_FALSE(b.InstalledAny());
  }
}

// ---- Configs someone edited

TEST(Configs, AnEditedConfigIsKeptOnceAndTheNextStartSaysSo) {
  Bundle b;
  b.PanelWritesConfigs();
  ASSERT_EQ(b.Start(), 0) << b.StartLog();

  const std::string edited = "[PHP]\r\nmemory_limit = 1G\r\n";
  b.machine.AddFile(b.At(kPhpIni), edited);
  b.machine.now.minute = 40;
  EXPECT_EQ(b.Stop(), 0) << b.StopLog();
  const std::string keptLine = "kept PHP\\php.ini, changed since the panel wrote it, as PHP\\php.ini.edited-20260314-094053";
  EXPECT_TRUE(Holds(b.StopLog(), keptLine));
  EXPECT_EQ(Count(b.StopLog(), "kept "), 1u);
  EXPECT_EQ(b.Read(L"PHP\\php.ini.edited-20260314-094053"), edited);

  b.machine.now.minute = 41;
  EXPECT_EQ(b.Stop(), 0);
  EXPECT_EQ(Count(b.StopLog(), "kept "), 0u);
  EXPECT_EQ(b.machine.Matching(b.At(L"PHP\\php.ini.edited-*")).size(), 1u);

  // The panel writes php.ini again, then starts.
  b.PanelWritesConfigs();
  EXPECT_EQ(b.Start(), 0) << b.StartLog();
  EXPECT_EQ(Count(b.StartLog(), keptLine), 1u);
  EXPECT_EQ(b.machine.KindOf(b.At(kKeptConfigs)), PathKind::kNone);
}

// An edit that cannot be kept (a full disk, say) is not recorded as the panel's own: the panel
// then refuses to write over it, and the Stop says so.
TEST(Configs, AnEditThatCannotBeKeptStaysUnrecorded) {
  Bundle b;
  b.PanelWritesConfigs();
  ASSERT_EQ(b.Start(), 0) << b.StartLog();
  const std::string edited = "[PHP]\r\nmemory_limit = 1G\r\n";
  b.machine.AddFile(b.At(kPhpIni), edited);
  // The copy's own file cannot be written (the log still can, in this fake).
  b.machine.held.insert(b.At(L"PHP\\php.ini.edited-20260314-092653"));
  EXPECT_EQ(b.Stop(), 1);
  b.machine.held.clear();
  EXPECT_TRUE(Holds(b.StopLog(), "FAILED kept: could not keep PHP\\php.ini as PHP\\php.ini.edited-20260314-092653"));
  const std::vector<ConfigPrint> record = ParseConfigPrints(b.Read(kConfigPrints));
  EXPECT_FALSE(IsRecorded(record, "PHP\\php.ini", edited));
  EXPECT_TRUE(IsRecorded(record, "PHP\\php.ini", kPhpIniText));
  EXPECT_TRUE(IsRecorded(record, "apache\\conf\\httpd.conf", kHttpdConfText));
  EXPECT_EQ(b.Read(kPhpIni), edited);

  // Once there is room, the next Stop keeps it, and records it.
  b.machine.shown.clear();
  EXPECT_EQ(b.Stop(), 0) << b.StopLog();
  EXPECT_TRUE(IsRecorded(ParseConfigPrints(b.Read(kConfigPrints)), "PHP\\php.ini", edited));
  EXPECT_EQ(b.machine.Matching(b.At(L"PHP\\php.ini.edited-*")).size(), 1u);
}

// Another run still holds the bundle after the long wait: nothing is done, and the log says so.
TEST(Start, ABundleStillBusyIsSaidAndNothingRuns) {
  Bundle b;
  ExpectFailure(b, L"Ext\\B_Start.log", ReportBusy(b.machine, b.web, L"B_Start"), {"busy"});
  EXPECT_TRUE(b.machine.runs.empty());
  EXPECT_TRUE(b.machine.services.empty());
}

// ---- The Stop

TEST(Stop, StopsAndRemovesOnlyThisBundlesServices) {
  Bundle b;
  b.Ours(b.names.apache, kRunning);
  b.Ours(b.names.mysql, kRunning);
  b.Ours(L"J_Mysql_12", kStopped);  // an earlier Start's
  b.machine.AddService(L"j_apache_13", L"\"c:\\WEB\\Apache\\BIN\\HTTPD.EXE\" -k runservice", kRunning, false);
  b.ServiceOf(L"D:\\other", L"J_Apache_8", kRunning);
  b.ServiceOf(L"C:\\web2", L"J_Mysql_8", kRunning);
  b.machine.AddService(L"Apache2.4", L"\"C:\\web\\apache\\bin\\httpd.exe\" -k runservice", kRunning, true);

  EXPECT_EQ(b.Stop(), 0) << b.StopLog();
  std::vector<std::wstring> left;
  for (const auto &[name, service] : b.machine.services) {
    left.push_back(name);
    EXPECT_EQ(service.info.state, kRunning) << Narrow(name);
  }
  EXPECT_EQ(left, (std::vector<std::wstring>{L"Apache2.4", L"J_Apache_8", L"J_Mysql_8"}));
  EXPECT_TRUE(Holds(b.StopLog(), "ok J_Apache_4711: stopped and removed"));
  EXPECT_TRUE(EndsWith(b.StopLog(), "] done\r\n"));
  EXPECT_TRUE(b.machine.shown.empty());
}

TEST(Stop, AServiceStillStartingIsWaitedForThenStopped) {
  Bundle b;
  b.Ours(b.names.mysql, kStartPending).startPendingPolls = 3;
  EXPECT_EQ(b.Stop(), 0) << b.StopLog();
  EXPECT_TRUE(Holds(b.StopLog(), "wait J_Mysql_4711: still starting"));
  EXPECT_FALSE(b.machine.FindService(b.names.mysql));
}

TEST(Stop, AServiceThatWillNotStopIsLeftInstalledAndSaidSo) {
  Bundle b;
  b.Ours(b.names.apache, kRunning);
  b.Ours(b.names.mysql, kRunning).hangsOnStop = true;
  const std::uint64_t before = b.machine.clock;
  ExpectFailure(b, L"Ext\\B_Stop.log", b.Stop(), {"stop"});
  EXPECT_TRUE(Holds(b.StopLog(), "FAILED stop: J_Mysql_4711 did not stop within a minute (STOP_PENDING); it is left installed"));
  ASSERT_TRUE(b.machine.FindService(b.names.mysql));
  EXPECT_EQ(b.machine.removedServices, std::vector<std::wstring>{b.names.apache});
  EXPECT_GE(b.machine.clock - before, 60000u);
}

TEST(Stop, AServiceGoneWhileStoppingCountsAsStopped) {
  Bundle b;
  b.Ours(b.names.mysql, kRunning).goneOnStop = true;
  EXPECT_EQ(b.Stop(), 0) << b.StopLog();
  EXPECT_TRUE(Holds(b.StopLog(), "ok J_Mysql_4711: stopped; it no longer exists"));
  EXPECT_TRUE(b.machine.shown.empty());
}

// ---- The probe

TEST(Probe, AnswersForThisBundlesServicesOnly) {
  struct Case {
    const char *what;
    std::function<void(Bundle &)> stage;
    const char *answer;
  };
  const Case cases[] = {
      {"both run",
       [](Bundle &b) {
         b.Ours(b.names.apache, kRunning);
         b.Ours(b.names.mysql, kRunning);
       },
       "a1m1\r\n"},
      {"MySQL stopped",
       [](Bundle &b) {
         b.Ours(b.names.apache, kRunning);
         b.Ours(b.names.mysql, kStopped);
       },
       "a1m0\r\n"},
      {"Apache still starting",
       [](Bundle &b) {
         b.Ours(b.names.apache, kStartPending);
         b.Ours(b.names.mysql, kRunning);
       },
       "a0m1\r\n"},
      {"none", [](Bundle &) {}, "a0m0\r\n"},
      {"another folder's run",
       [](Bundle &b) {
         b.ServiceOf(L"C:\\web2", L"J_Apache_8", kRunning);
         b.ServiceOf(L"D:\\other", L"J_Mysql_8", kRunning);
         b.Ours(b.names.mysql, kStopped);
       },
       "a0m0\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bundle b;
    b.machine.AddFile(b.At(kProbeAnswer), "a1m1\r\n");  // the last answer
    c.stage(b);
    EXPECT_EQ(b.Probe(), 0);
    EXPECT_EQ(b.Read(kProbeAnswer), c.answer);
    EXPECT_EQ(b.machine.KindOf(b.At(kProbeAnswerAside)), PathKind::kNone);
  }
}

TEST(Probe, WithoutAnAnswerTheOldOneIsRemoved) {
  const std::function<void(Bundle &)> stages[] = {
      [](Bundle &b) { b.machine.AddFolder(b.At(kProbeAnswerAside)); },
      [](Bundle &b) { b.machine.noServiceManager = true; },
      [](Bundle &b) { b.machine.diskFull = true; },
  };
  for (const auto &stage : stages) {
    Bundle b;
    b.Ours(b.names.apache, kRunning);
    b.machine.AddFile(b.At(kProbeAnswer), "a1m1\r\n");
    stage(b);
    EXPECT_EQ(b.Probe(), 1);
    EXPECT_EQ(b.machine.KindOf(b.At(kProbeAnswer)), PathKind::kNone);
  }
}

TEST(Probe, KeepsThisBundlesServicesOffBoot) {
  Bundle b;
  b.Ours(b.names.apache, kRunning, true);
  b.ServiceOf(L"D:\\other", L"J_Mysql_8", kRunning, true);
  EXPECT_EQ(b.Probe(), 0);
  EXPECT_FALSE(b.machine.FindService(b.names.apache)->info.startsAtBoot);
  EXPECT_TRUE(b.machine.FindService(L"J_Mysql_8")->info.startsAtBoot);
}

// ---- The log

TEST(Log, AHeldLogGivesWayToOneBesideIt) {
  Bundle b;
  b.machine.AddFile(b.At(L"Ext\\B_Start.log"), "an earlier run, open in another program\r\n");
  b.machine.held.insert(b.At(L"Ext\\B_Start.log"));
  b.machine.OnRun(b.At(kHttpd), L"-v", [](const std::wstring &, FakePlatform &) {
    return Exited(0xC0000135u, "httpd.exe: VCRUNTIME140.dll was not found\r\n");
  });
  const int code = b.Start();
  EXPECT_EQ(b.StartLog(), "an earlier run, open in another program\r\n");

  std::vector<std::wstring> beside;
  for (const std::wstring &name : b.machine.Matching(b.At(L"Ext\\B_Start.*")))
    if (!SameName(name, L"B_Start.log")) beside.push_back(name);
  ASSERT_EQ(beside.size(), 1u);
  const std::wstring &name = beside[0];
  EXPECT_EQ(name.find_first_not_of(L"0123456789", 8), name.size() - 4) << Narrow(name);  // B_Start.NNNN.log
  const std::wstring log = L"Ext\\" + name;
  ExpectFailure(b, log, code, {"runtime"});
  EXPECT_TRUE(Holds(b.Read(log), "warning log: Ext\\B_Start.log is held open by another program; this run logs here instead"));
  EXPECT_TRUE(Holds(b.Read(log), "VCRUNTIME140.dll was not found"));  // the tool's output followed
}

TEST(Log, ThePreviousLogIsKept) {
  Bundle b;
  b.machine.AddFile(b.At(L"Ext\\B_Start.log"), "the previous run\r\n");
  b.machine.AddFile(b.At(L"Ext\\B_Start.prev.log"), "the one before\r\n");
  EXPECT_EQ(b.Start(), 0);
  EXPECT_EQ(b.Read(L"Ext\\B_Start.prev.log"), "the previous run\r\n");
  EXPECT_FALSE(Holds(b.StartLog(), "the previous run"));
}

TEST(Log, AMissingHelpFileIsSaid) {
  Bundle b;
  b.machine.RemoveFile(b.At(kHelp));
  b.machine.ports[666] = {true, 4242, L"nginx.exe"};
  EXPECT_EQ(b.Start(), 1);
  EXPECT_TRUE(EndsWith(b.StartLog(), "] warning help: Ext\\B_Help.txt is missing, so the causes and fixes cannot be added here\r\n"));
  EXPECT_EQ(b.machine.shown, std::vector<std::wstring>{b.At(L"Ext\\B_Start.log")});
}

}  // namespace
