// Test-only stand-in for the bundle's server binaries, copied into place as
// apache\bin\httpd.exe, MySQL\bin\mysqld.exe and PHP\php.exe; it acts as the one it is
// named. It knows only what the bundle's scripts use, and behaves like the real one where
// the scripts depend on it: "httpd -v", "mysqld --version", "php -v"; "httpd -t", which
// refuses a directive httpd.conf has no business with in Apache's words; registering and
// removing itself as a Windows service, logging as it begins and the start type it made
// (httpd -k install and mysqld --install: at boot; mysqld --install-manual: on demand);
// mysqld's one-time --initialize-insecure, which opens its error log first, refuses a data
// folder that holds anything and says so only in that log unless given --console; and,
// started by the service manager, refusing (as mysqld) an uninitialised data folder or a
// missing tmpdir, else listening on the port its config names until the service is
// stopped. As a service it logs its start type and PATH. Named mysql_upgrade.exe or
// mariadb-upgrade.exe it is the upgrade tool: it logs that it ran. A file "standin.switches" beside
// it changes it, a line each: "slow-install SECONDS" and "slow-stop SECONDS" take that long
// to register the service and to stop it; "slow-start SECONDS" keeps the service
// START_PENDING that long, as a MySQL recovering after a power cut does; "never-stop 1"
// leaves a stop request STOP_PENDING for as long as the line stands, as a hung server does;
// "remove-on-stop 1" deletes its own service as it stops, so the service is gone when the
// stop returns; "version-exit CODE" makes -v/--version end with that code, as a program
// Windows cannot load does (0xC0000135 and friends); "version-warning 1" prints a warning
// line before the version, as a deprecated program name or an option out of range makes
// it; "refuse-run 1" makes mysqld end at once as a service; "slow-upgrade SECONDS" keeps
// its port closed that long, running, when it upgrades data an earlier version marked.
// A file "standin.version" beside it
// holds the line --version prints (else MySQL 8.0.36's); mysqld marks a data folder it
// initialises or runs on with that line, and refuses one another server marked (MySQL
// MariaDB's, MariaDB MySQL 8's, an earlier version a later one's), as the real ones do. Never shipped.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Invocation {
  enum class Action { kInstall, kRemove, kRun, kVersion, kCheckConfig, kInitialize, kUnknown } action = Action::kUnknown;
  DWORD startType = SERVICE_AUTO_START;
  std::wstring serviceName;
  std::wstring configPath;
  bool console = false;
};

std::wstring OwnPath() {
  wchar_t path[MAX_PATH];
  return std::wstring(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
}

bool IsApache() { return OwnPath().find(L"httpd.exe") != std::wstring::npos; }
bool IsUpgradeTool() { return OwnPath().find(L"upgrade.exe") != std::wstring::npos; }
bool IsPhp() { return OwnPath().find(L"php.exe") != std::wstring::npos; }

// httpd.exe -v | -t -f CONF | -k install|uninstall|runservice -n NAME [-f CONF]
Invocation ParseApache(const std::vector<std::wstring> &args) {
  Invocation call;
  if (args.size() == 1 && args[0] == L"-v") call.action = Invocation::Action::kVersion;
  if (!args.empty() && args[0] == L"-t") call.action = Invocation::Action::kCheckConfig;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == L"-k") {
      const std::wstring &verb = args[i + 1];
      call.action = verb == L"install"      ? Invocation::Action::kInstall
                    : verb == L"uninstall"  ? Invocation::Action::kRemove
                    : verb == L"runservice" ? Invocation::Action::kRun
                                            : Invocation::Action::kUnknown;
    }
    if (args[i] == L"-n") call.serviceName = args[i + 1];
    if (args[i] == L"-f") call.configPath = args[i + 1];
  }
  return call;
}

// mysqld.exe --install[-manual] NAME --defaults-file=CONF | --remove NAME | --defaults-file=CONF NAME
//            | --defaults-file=CONF --initialize-insecure [--console] | --version
Invocation ParseMysql(const std::vector<std::wstring> &args) {
  Invocation call;
  call.action = Invocation::Action::kRun;
  const std::wstring defaults = L"--defaults-file=";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == L"--version") {
      call.action = Invocation::Action::kVersion;
    } else if (args[i] == L"--console") {
      call.console = true;
    } else if (args[i] == L"--initialize-insecure") {
      call.action = Invocation::Action::kInitialize;
    } else if (args[i] == L"--install" || args[i] == L"--install-manual" || args[i] == L"--remove") {
      call.action = args[i] == L"--remove" ? Invocation::Action::kRemove : Invocation::Action::kInstall;
      if (args[i] == L"--install-manual") call.startType = SERVICE_DEMAND_START;
      if (i + 1 < args.size()) call.serviceName = args[++i];
    } else if (args[i].rfind(defaults, 0) == 0) {
      call.configPath = args[i].substr(defaults.size());
    } else if (args[i][0] != L'-') {
      call.serviceName = args[i];
    }
  }
  return call;
}

Invocation g_call;

std::wstring ServiceCommandLine(const Invocation &call) {
  const std::wstring self = L"\"" + OwnPath() + L"\"";
  if (IsApache()) return self + L" -k runservice -n \"" + call.serviceName + L"\" -f \"" + call.configPath + L"\"";
  return self + L" --defaults-file=\"" + call.configPath + L"\" " + call.serviceName;
}

std::wstring Beside(const wchar_t *name) {
  const std::wstring self = OwnPath();
  return self.substr(0, self.find_last_of(L'\\') + 1) + name;
}

void Log(const std::wstring &line) {
  if (FILE *file = _wfopen(Beside(L"standin.log").c_str(), L"a")) {
    std::fwprintf(file, L"%ls\n", line.c_str());
    std::fclose(file);
  }
}

// The value a "NAME VALUE" line of standin.switches gives, or 0.
DWORD Switch(const std::string &name) {
  std::ifstream file(Beside(L"standin.switches").c_str());
  std::string key;
  unsigned long value = 0;
  while (file >> key >> value)
    if (key == name) return value;
  return 0;
}

std::string VersionLine() {
  std::ifstream file(Beside(L"standin.version").c_str());
  std::string line;
  if (std::getline(file, line) && !line.empty()) return line;
  return "mysqld  Ver 8.0.36 for Win64 on x86_64 (MySQL Community Server - GPL)";
}

// The server a version line names and its major line, as the real servers judge data:
// {MariaDB?, major, minor}.
std::tuple<bool, int, int> ServerOf(const std::string &line) {
  std::smatch match;
  if (!std::regex_search(line, match, std::regex(R"(Ver (\d+)\.(\d+)\.\d+(-MariaDB)?)"))) return {false, 0, 0};
  return {match[3].matched, std::stoi(match[1]), std::stoi(match[2])};
}

std::wstring DataMark(const std::wstring &dataDir) { return dataDir + L"\\standin-server.txt"; }
void MarkData(const std::wstring &dataDir) { std::ofstream(DataMark(dataDir).c_str()) << VersionLine() << "\n"; }

int Install(const Invocation &call) {
  Log(call.serviceName + L" installing");
  Sleep(Switch("slow-install") * 1000);
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return 1;
  const std::wstring commandLine = ServiceCommandLine(call);
  const SC_HANDLE service =
      CreateServiceW(manager, call.serviceName.c_str(), call.serviceName.c_str(), SERVICE_ALL_ACCESS,
                     SERVICE_WIN32_OWN_PROCESS, call.startType, SERVICE_ERROR_NORMAL, commandLine.c_str(),
                     nullptr, nullptr, nullptr, nullptr, nullptr);
  const DWORD error = service ? 0 : GetLastError();
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  std::wprintf(L"%ls: service %ls %ls\n", IsApache() ? L"httpd" : L"mysqld", call.serviceName.c_str(),
               error ? L"could not be installed" : L"installed");
  Log(call.serviceName + (error ? std::wstring(L" could not be installed")
                                 : L" installed, start type " + std::wstring(call.startType == SERVICE_AUTO_START ? L"auto" : L"demand")));
  return error ? 1 : 0;
}

int Remove(const Invocation &call) {
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return 1;
  const SC_HANDLE service = OpenServiceW(manager, call.serviceName.c_str(), DELETE);
  const bool removed = service && DeleteService(service);
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return removed ? 0 : 1;
}

// The first match of the pattern's group in the config: all of httpd.conf, or my.ini's [mysqld].
std::string ConfigValue(const std::wstring &configPath, const std::regex &pattern) {
  std::ifstream file(configPath.c_str());
  bool inServerSection = IsApache();
  std::string line;
  std::smatch match;
  while (std::getline(file, line)) {
    if (!IsApache() && line.rfind('[', 0) == 0) inServerSection = line.rfind("[mysqld]", 0) == 0;
    if (inServerSection && std::regex_search(line, match, pattern)) return match[1];
  }
  return {};
}

// A my.ini setting such as datadir="D:/Web/MySQL/data", as a Windows path.
std::wstring MysqlPath(const std::wstring &configPath, const char *key) {
  const std::string value = ConfigValue(configPath, std::regex(std::string(R"(^\s*)") + key + R"(\s*=\s*"?([^"\r]*))"));
  std::wstring path(value.begin(), value.end());
  for (auto &c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// The port the config asks for: Apache's "Listen N" (or "Listen ${NAME}" and NAME's first
// "Define NAME N"), MySQL's "port=N" in [mysqld].
unsigned short ConfiguredPort(const std::wstring &configPath) {
  std::string port = ConfigValue(configPath, IsApache() ? std::regex(R"(^\s*Listen\s+(?:[\d.]+:)?(\d+|\$\{\w+\}))")
                                                        : std::regex(R"(^\s*port\s*=\s*(\d+))"));
  if (port.rfind("${", 0) == 0)
    port = ConfigValue(configPath, std::regex("^\\s*Define\\s+" + port.substr(2, port.size() - 3) + "\\s+(\\d+)"));
  return port.empty() ? 0 : static_cast<unsigned short>(std::stoi(port));
}

bool Exists(const std::wstring &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool FolderHoldsAnything(const std::wstring &folder) {
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    const std::wstring name = entry.cFileName;
    any = any || (name != L"." && name != L"..");
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return any;
}

// Like httpd -t: a directive outside those httpd.conf uses is refused in Apache's words.
int CheckConfig(const Invocation &call) {
  static const std::set<std::string> known = {
      "ServerRoot", "Listen", "ServerName", "ServerAdmin", "LoadModule", "LoadFile", "PHPIniDir",
      "SetHandler", "ThreadsPerChild", "MaxConnectionsPerChild", "AllowOverride", "Require", "DocumentRoot",
      "Options", "DirectoryIndex", "ErrorLog", "LogLevel", "LogFormat", "CustomLog", "TypesConfig",
      "AddType", "ScriptAlias", "AddDefaultCharset", "ServerTokens", "ServerSignature", "IncludeOptional", "Define"};
  std::ifstream file(call.configPath.c_str());
  if (!file) {
    std::fwprintf(stderr, L"httpd.exe: Could not open configuration file %ls: No such file or directory\n",
                  call.configPath.c_str());
    return 1;
  }
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    std::smatch word;
    if (!std::regex_search(line, word, std::regex(R"(^\s*([^\s#<][^\s]*))")) || known.count(word[1])) continue;
    std::fwprintf(stderr,
                  L"AH00526: Syntax error on line %d of %ls:\nInvalid command '%hs', perhaps misspelled or defined "
                  L"by a module not included in the server configuration\n",
                  number, call.configPath.c_str(), word[1].str().c_str());
    return 1;
  }
  std::fwprintf(stderr, L"Syntax OK\n");
  return 0;
}

// Like mysqld --initialize-insecure: the error log is opened first, then a data folder
// that holds anything is refused; else the system schema is made. Its words go to the
// error log, or to the console with --console.
int Initialize(const Invocation &call) {
  const std::wstring errorLog = MysqlPath(call.configPath, "log-error");
  const std::wstring dataDir = MysqlPath(call.configPath, "datadir");
  FILE *log = errorLog.empty() ? nullptr : _wfopen(errorLog.c_str(), L"a");
  if (FolderHoldsAnything(dataDir)) {
    std::fwprintf(call.console || !log ? stdout : log,
                  L"mysqld: [ERROR] --initialize specified but the data directory has files in it. Aborting.\n");
    if (log) std::fclose(log);
    return 1;
  }
  if (log) std::fclose(log);
  CreateDirectoryW(dataDir.c_str(), nullptr);
  const bool made = CreateDirectoryW((dataDir + L"\\mysql").c_str(), nullptr) != FALSE;
  if (made) MarkData(dataDir);
  std::wprintf(L"mysqld: %ls\n", made ? L"data folder initialised, root@localhost with no password" : L"could not initialise");
  Log(L"initialised " + dataDir);
  return made ? 0 : 1;
}

// The start type the service manager reads at boot: the service key's Start value.
std::wstring StartType(const std::wstring &serviceName) {
  DWORD start = 0, size = sizeof start;
  const std::wstring key = L"SYSTEM\\CurrentControlSet\\Services\\" + serviceName;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"Start", RRF_RT_REG_DWORD, nullptr, &start, &size) != ERROR_SUCCESS)
    return L"unknown";
  return start == SERVICE_DEMAND_START ? L"demand" : start == SERVICE_AUTO_START ? L"auto" : L"other";
}

// Why the server would not start, like the real one, or empty; `upgrades` says whether it
// upgrades data an earlier version marked.
std::wstring RefusalToRun(bool &upgrades) {
  upgrades = false;
  if (IsApache()) return {};
  if (Switch("refuse-run")) return L"refuses to run (refuse-run)";
  const std::wstring dataDir = MysqlPath(g_call.configPath, "datadir");
  if (!Exists(dataDir + L"\\mysql")) return L"data folder not initialised: " + dataDir;
  const std::wstring tmpDir = MysqlPath(g_call.configPath, "tmpdir");
  if (!tmpDir.empty() && !Exists(tmpDir)) return L"tmpdir does not exist: " + tmpDir;
  std::ifstream mark(DataMark(dataDir).c_str());
  std::string wrote;
  std::getline(mark, wrote);
  mark.close();
  const auto [wroteMariadb, wroteMajor, wroteMinor] = ServerOf(wrote);
  const auto [mariadb, major, minor] = ServerOf(VersionLine());
  // MariaDB takes MySQL 5.x data; nothing else crosses between them, and no server goes back.
  const bool otherServer = wroteMariadb != mariadb && !(mariadb && wroteMajor <= 5);
  if (!wrote.empty() && (otherServer || (wroteMariadb == mariadb && std::tie(wroteMajor, wroteMinor) > std::tie(major, minor))))
    return L"data folder written by another server: " + std::wstring(wrote.begin(), wrote.end());
  upgrades = !wrote.empty() && wrote != VersionLine();
  return {};
}

SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
HANDLE g_stopEvent = nullptr;

void Report(DWORD state, DWORD exitCode = NO_ERROR) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  status.dwWin32ExitCode = exitCode;
  status.dwWaitHint = 3000;
  SetServiceStatus(g_statusHandle, &status);
}

DWORD WINAPI Control(DWORD control, DWORD, void *, void *) {
  if (control == SERVICE_CONTROL_STOP) {
    Report(SERVICE_STOP_PENDING);
    SetEvent(g_stopEvent);
  }
  return NO_ERROR;
}

SOCKET Listen(unsigned short port) {
  const SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  BOOL exclusive = TRUE;
  setsockopt(server, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&exclusive), sizeof exclusive);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address) == SOCKET_ERROR ||
      listen(server, SOMAXCONN) == SOCKET_ERROR) {
    closesocket(server);
    return INVALID_SOCKET;
  }
  return server;
}

void WINAPI ServiceMain(DWORD, wchar_t **) {
  g_statusHandle = RegisterServiceCtrlHandlerExW(g_call.serviceName.c_str(), Control, nullptr);
  g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Report(SERVICE_START_PENDING);
  // No checkpoint moves: net start gives up waiting, as it does on a slow recovery.
  Sleep(Switch("slow-start") * 1000);
  wchar_t path[32767] = {};
  GetEnvironmentVariableW(L"PATH", path, 32767);
  Log(g_call.serviceName + L" start type " + StartType(g_call.serviceName) + L", PATH=" + path);
  bool upgrades = false;
  const std::wstring refusal = RefusalToRun(upgrades);
  if (!refusal.empty()) {
    Log(g_call.serviceName + L" refused to run: " + refusal);
    Report(SERVICE_STOPPED, ERROR_SERVICE_SPECIFIC_ERROR);
    return;
  }
  if (upgrades) {
    // Running, its port still closed, as a server upgrading a large database is.
    Report(SERVICE_RUNNING);
    Log(g_call.serviceName + L" upgrading the data");
    Sleep(Switch("slow-upgrade") * 1000);
  }
  if (!IsApache()) MarkData(MysqlPath(g_call.configPath, "datadir"));  // upgraded in place, as the real server does
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  const unsigned short port = ConfiguredPort(g_call.configPath);
  const SOCKET server = port ? Listen(port) : INVALID_SOCKET;
  if (server == INVALID_SOCKET) {
    // Like the real servers: no port, no service.
    Log(g_call.serviceName + L" could not listen on port " + std::to_wstring(port));
    Report(SERVICE_STOPPED, ERROR_SERVICE_SPECIFIC_ERROR);
    return;
  }
  Log(g_call.serviceName + L" listening on port " + std::to_wstring(port));
  Report(SERVICE_RUNNING);
  WaitForSingleObject(g_stopEvent, INFINITE);
  Sleep(Switch("slow-stop") * 1000);
  while (Switch("never-stop")) Sleep(500);
  if (Switch("remove-on-stop")) Remove(g_call);
  closesocket(server);
  Log(g_call.serviceName + L" stopped");
  Report(SERVICE_STOPPED);
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  if (IsUpgradeTool()) {  // mysql_upgrade / mariadb-upgrade --defaults-file=... --user=root
    std::wstring line = L"upgrade tool ran:";
    for (const std::wstring &arg : args) line += L" " + arg;
    Log(line);
    std::wprintf(L"Phase 1/8: Checking and upgrading mysql database\n");
    return static_cast<int>(Switch("upgrade-exit"));
  }
  if (IsPhp()) {  // php.exe -n -v
    if (const DWORD code = Switch("version-exit")) ExitProcess(code);
    std::wprintf(L"PHP 8.2.0 (cli) (stand-in)\n");
    return 0;
  }
  g_call = IsApache() ? ParseApache(args) : ParseMysql(args);
  switch (g_call.action) {
    case Invocation::Action::kInstall:
      return Install(g_call);
    case Invocation::Action::kRemove:
      return Remove(g_call);
    case Invocation::Action::kVersion:
      if (const DWORD code = Switch("version-exit")) ExitProcess(code);
      if (IsApache()) {
        std::wprintf(L"Server version: Apache/2.4 (stand-in)\n");
      } else {
        if (Switch("version-warning"))
          std::printf("mysqld: Deprecated program name. It will be removed in a future release, use 'mariadbd' instead\n");
        std::printf("%s\n", VersionLine().c_str());
      }
      return 0;
    case Invocation::Action::kCheckConfig:
      return CheckConfig(g_call);
    case Invocation::Action::kInitialize:
      return Initialize(g_call);
    case Invocation::Action::kRun: {
      SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t *>(L""), ServiceMain}, {nullptr, nullptr}};
      return StartServiceCtrlDispatcherW(table) ? 0 : 1;
    }
    default:
      std::fwprintf(stderr, L"unsupported command line\n");
      return 2;
  }
}
