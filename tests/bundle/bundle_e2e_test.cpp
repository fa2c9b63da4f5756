// The real bundle scripts and templates, driven through the real panel, with
// stand-in server binaries that register and run as Windows services.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "panel_driver.h"

using namespace panel_driver;

namespace {

constexpr int kServiceSeconds = 120;

// The lines mysqld --version prints, as standin.version gives them.
constexpr char kMysql57[] = "mysqld  Ver 5.7.44 for Win64 on x86_64 (MySQL Community Server (GPL))";
constexpr char kMysql80[] = "mysqld  Ver 8.0.36 for Win64 on x86_64 (MySQL Community Server - GPL)";
constexpr char kMysql84[] = "mysqld  Ver 8.4.0 for Win64 on x86_64 (MySQL Community Server - GPL)";
constexpr char kMariadb[] = "mysqld  Ver 10.11.6-MariaDB for Win64 on AMD64 (mariadb.org binary distribution)";

std::wstring EnvironmentPath(const wchar_t *name) {
  wchar_t value[MAX_PATH] = {};
  GetEnvironmentVariableW(name, value, MAX_PATH);
  return value;
}

// Services of any Start of any bundle: J_Apache_N and J_Mysql_N.
std::vector<std::wstring> BundleServices() {
  std::vector<std::wstring> names;
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
  if (!manager) return names;
  DWORD needed = 0, count = 0, resume = 0;
  EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, nullptr, 0, &needed,
                        &count, &resume, nullptr);
  std::vector<BYTE> buffer(needed + 4096);
  resume = 0;
  if (EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, buffer.data(),
                            static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr)) {
    const auto *services = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW *>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      const std::wstring name = services[i].lpServiceName;
      if (name.rfind(L"J_Apache_", 0) == 0 || name.rfind(L"J_Mysql_", 0) == 0) names.push_back(name);
    }
  }
  CloseServiceHandle(manager);
  return names;
}

// SERVICE_RUNNING and friends, or 0 when there is no such service.
DWORD ServiceState(const std::wstring &name) {
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  const SC_HANDLE service = manager ? OpenServiceW(manager, name.c_str(), SERVICE_QUERY_STATUS) : nullptr;
  SERVICE_STATUS status{};
  const DWORD state = service && QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return state;
}

// The service key's Environment value (REG_MULTI_SZ), its strings joined by newlines.
std::wstring ServiceEnvironment(const std::wstring &name) {
  wchar_t value[4096] = {};
  DWORD size = sizeof value - sizeof(wchar_t);
  const std::wstring key = L"SYSTEM\\CurrentControlSet\\Services\\" + name;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"Environment", RRF_RT_REG_MULTI_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return {};
  std::wstring joined(value, size / sizeof(wchar_t));
  while (!joined.empty() && joined.back() == L'\0') joined.pop_back();
  for (auto &c : joined)
    if (c == L'\0') c = L'\n';
  return joined;
}

bool IsNotepad(HWND hwnd) {
  wchar_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  return std::wstring(name) == L"Notepad";
}

BOOL CALLBACK CollectNotepadTitle(HWND hwnd, LPARAM titles) {
  if (IsNotepad(hwnd) && IsWindowVisible(hwnd))
    reinterpret_cast<std::vector<std::wstring> *>(titles)->push_back(WindowText(hwnd));
  return TRUE;
}

BOOL CALLBACK CloseNotepad(HWND hwnd, LPARAM) {
  if (IsNotepad(hwnd)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  return TRUE;
}

// The titles of the Notepad windows open now.
std::vector<std::wstring> NotepadTitles() {
  std::vector<std::wstring> titles;
  EnumWindows(CollectNotepadTitle, reinterpret_cast<LPARAM>(&titles));
  return titles;
}

void CloseNotepads() { EnumWindows(CloseNotepad, 0); }

bool Shows(const std::vector<std::wstring> &titles, const wchar_t *file) {
  return std::any_of(titles.begin(), titles.end(),
                     [&](const std::wstring &title) { return title.find(file) != std::wstring::npos; });
}

// The process a service runs in, or 0.
DWORD ServiceProcess(const std::wstring &name) {
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  const SC_HANDLE service = manager ? OpenServiceW(manager, name.c_str(), SERVICE_QUERY_STATUS) : nullptr;
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  const bool known = service && QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&status),
                                                     sizeof status, &needed);
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return known ? status.dwProcessId : 0;
}

// What a restart does to a service that hangs: its process is gone.
void KillServiceProcess(const std::wstring &name) {
  const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ServiceProcess(name));
  if (!process) return;
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 10000);
  CloseHandle(process);
}

// Whatever a failed test left behind must not hold the ports for the next one.
void RemoveBundleServices() {
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  for (const auto &name : BundleServices()) {
    const SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_STOP | DELETE | SERVICE_QUERY_STATUS);
    if (!service) continue;
    SERVICE_STATUS status;
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    if (!WaitUntil([&] { return QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOPPED; }, 5))
      KillServiceProcess(name);
    DeleteService(service);
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
}

// A service the test makes itself, under any name, starting the command line given.
void CreateServiceStarting(const std::wstring &name, const std::wstring &commandLine) {
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  const SC_HANDLE service = CreateServiceW(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                           SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                           commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(service, nullptr) << GetLastError();
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

// A service of another folder under a bundle's name, which no bundle may take for its own.
void CreateForeignService(const std::wstring &name) {
  CreateServiceStarting(name, L"\"C:\\Other Web\\apache\\bin\\httpd.exe\" -k runservice");
}

// Sends the service a stop, or a start, as the Services console does; true when it took it.
bool ControlServiceNamed(const std::wstring &name, bool start) {
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  const SC_HANDLE service = manager ? OpenServiceW(manager, name.c_str(), SERVICE_START | SERVICE_STOP) : nullptr;
  SERVICE_STATUS status;
  const bool taken = service && (start ? StartServiceW(service, 0, nullptr) : ControlService(service, SERVICE_CONTROL_STOP, &status));
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return taken;
}

// No service of the bundle ever starts at boot: MySQL's is made to start on demand, and
// each ran as one. Apache's is made automatic by httpd itself, and switched at once.
void ExpectNoServiceStartsAtBoot(const std::string &apacheLog, const std::string &mysqlLog) {
  EXPECT_EQ(mysqlLog.find("start type auto"), std::string::npos) << mysqlLog;
  EXPECT_FALSE(std::regex_search(apacheLog, std::regex("J_\\S+ start type auto"))) << apacheLog;
}

std::wstring Upper(std::wstring text) {
  for (auto &c : text) c = static_cast<wchar_t>(towupper(c));
  return text;
}

class InstalledBundle {
 public:
  // "\\0web": reg add's default separator must not split the folder in the service's PATH.
  // A drive's root is "V:", as the scripts spell it.
  explicit InstalledBundle(std::wstring dir = MakeFreshDirectory(L"0web bundle ")) : dir_(std::move(dir)) {
    // As a fresh unzip leaves it: no data, tmp or log folders, which the start script makes.
    for (const wchar_t *sub : {L"\\Ext", L"\\apache", L"\\apache\\bin", L"\\apache\\conf", L"\\MySQL",
                               L"\\MySQL\\bin", L"\\PHP", L"\\www"})
      CreateDirectoryW((dir_ + sub).c_str(), nullptr);
    CopyFolder(EnvironmentPath(L"BUNDLE_EXT"), dir_ + L"\\Ext");
    const std::wstring bin = OwnDirectory();
    CopyFileW((bin + L"\\svcpanel.exe").c_str(), (dir_ + L"\\svcpanel.exe").c_str(), FALSE);
    for (const wchar_t *server : {L"\\apache\\bin\\httpd.exe", L"\\MySQL\\bin\\mysqld.exe", L"\\PHP\\php.exe"})
      CopyFileW((bin + L"\\standin_server.exe").c_str(), (dir_ + server).c_str(), FALSE);
    // Only there to be found: the stand-in httpd checks its config without loading modules.
    WriteFileBytes(dir_ + L"\\PHP\\php8apache2_4.dll", "");
  }
  ~InstalledBundle() { RemoveTree(dir_); }
  InstalledBundle(const InstalledBundle &) = delete;
  InstalledBundle &operator=(const InstalledBundle &) = delete;

  std::wstring Path(const wchar_t *relative) const { return dir_ + relative; }
  const std::wstring &Dir() const { return dir_; }
  std::string Read(const wchar_t *relative) const { return ReadFileBytes(Path(relative)); }
  void Write(const wchar_t *relative, const std::string &bytes) const { ASSERT_TRUE(WriteFileBytes(Path(relative), bytes)); }

  // The number the latest Start drew, from the start script it generated.
  std::wstring ServiceNumber() const {
    std::smatch match;
    const std::string script = Read(L"\\Ext\\B_Start.bat");
    if (!std::regex_search(script, match, std::regex("start J_Apache_(\\d+)"))) return {};
    return std::wstring(match[1].first, match[1].second);
  }

 private:
  static void CopyFolder(const std::wstring &from, const std::wstring &to) {
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        CopyFileW((from + L"\\" + entry.cFileName).c_str(), (to + L"\\" + entry.cFileName).c_str(), FALSE);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }

  std::wstring dir_;
};

class BundleTest : public testing::Test {
 protected:
  void SetUp() override { RemoveBundleServices(); }
  // A bundle's own panel, started in its folder.
  static PanelProcess Open(const InstalledBundle &bundle) {
    return PanelProcess(bundle.Path(L"\\svcpanel.exe"), bundle.Dir());
  }
  void TearDown() override {
    RemoveBundleServices();
    CloseNotepads();
    EXPECT_TRUE(WaitUntil([] { return NotepadTitles().empty(); }, 10));
  }

  // Starts the panel and waits for its first probe: the answer file replaced and no script left running.
  void Launch(PanelProcess &panel) {
    ASSERT_NE(panel.WaitForForm(), nullptr);
    // Stop is disabled while the start-up probe runs, and enabled once its answer shows.
    ASSERT_TRUE(WaitUntil([&] { return panel.State(kCommand2Id) == kStopIdle; }));
  }
  // Clicks and waits for the command's script to finish and the probe after it to
  // answer; the end state may equal the one before, so the files tell when it is over.
  void ClickAndWaitFor(PanelProcess &panel, int button, const ButtonState &start) {
    ClickAndWaitFor(panel, button, start, bundle_);
  }
  void ClickAndWaitFor(PanelProcess &panel, int button, const ButtonState &start, const InstalledBundle &bundle) {
    ClickAndWaitForTheProbe(panel, button, bundle);
    ASSERT_TRUE(WaitUntil([&] { return panel.Shows(start, kStopIdle); }, 5))
        << testing::PrintToString(panel.State(kCommand1Id)) << "\n" << ReadFileBytes(LogOf(button, bundle));
  }
  static std::wstring LogOf(int button, const InstalledBundle &bundle) {
    return bundle.Path(button == kCommand1Id ? L"\\Ext\\B_Start.log" : L"\\Ext\\B_Stop.log");
  }
  // Clicks and waits until the command's script has finished and the probe after it answered.
  void ClickAndWaitForTheProbe(PanelProcess &panel, int button, const InstalledBundle &bundle) {
    const std::wstring log = LogOf(button, bundle);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG clicked = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    panel.Click(button);
    // The log is this run's (the script keeps the last one aside) once written after the click.
    ASSERT_TRUE(WaitUntil(
        [&] {
          return LastWrite(log) >= clicked && ReadFileBytes(log).find("] done") != std::string::npos &&
                 LastWrite(bundle.Path(L"\\Ext\\T_Port.txt")) > LastWrite(log);
        },
        kServiceSeconds));
  }

  static ULONGLONG LastWrite(const std::wstring &path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  }

  InstalledBundle bundle_;
};

TEST_F(BundleTest, StartRunsBothServicesUnderNewNamesAndStopRemovesThem) {
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  EXPECT_EQ(bundle_.Read(L"\\Ext\\T_Port.txt"), "a0m0\r\n");

  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  const std::wstring first = bundle_.ServiceNumber();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(ServiceState(L"J_Apache_" + first), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(ServiceState(L"J_Mysql_" + first), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(bundle_.Read(L"\\Ext\\T_Port.txt"), "a1m1\r\n");
  // Each server read its port from the config the panel generated.
  const std::string number(first.begin(), first.end());
  // The data folder was initialised on the way; both services start on demand only, and
  // Apache's has PHP's folder first on its PATH.
  EXPECT_TRUE(Exists(bundle_.Path(L"\\data\\mysql\\mysql")));
  EXPECT_NE(bundle_.Read(L"\\apache\\bin\\standin.log").find("J_Apache_" + number + " start type demand"),
            std::string::npos);
  // Windows' service manager gives a service the variables of its Environment value; Wine's
  // does not, so the stand-in's own PATH cannot show it here: the value is checked instead.
  EXPECT_EQ(ServiceEnvironment(L"J_Apache_" + first).rfind(L"PATH=" + bundle_.Dir() + L"\\PHP;", 0), 0u)
      << testing::PrintToString(ServiceEnvironment(L"J_Apache_" + first).size());
  EXPECT_NE(bundle_.Read(L"\\MySQL\\bin\\standin.log").find("J_Mysql_" + number + " start type demand"), std::string::npos);
  EXPECT_NE(bundle_.Read(L"\\apache\\bin\\standin.log").find("J_Apache_" + number + " listening on port 666"),
            std::string::npos);
  EXPECT_NE(bundle_.Read(L"\\MySQL\\bin\\standin.log").find("J_Mysql_" + number + " listening on port 667"),
            std::string::npos);

  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  EXPECT_TRUE(BundleServices().empty());
  EXPECT_EQ(bundle_.Read(L"\\Ext\\T_Port.txt"), "a0m0\r\n");
  EXPECT_NE(bundle_.Read(L"\\MySQL\\bin\\standin.log").find("J_Mysql_" + number + " stopped"), std::string::npos);

  // A second Start uses its own names; nothing of the first is left.
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  const std::wstring second = bundle_.ServiceNumber();
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(BundleServices(), (std::vector<std::wstring>{L"J_Apache_" + second, L"J_Mysql_" + second}));
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  EXPECT_TRUE(BundleServices().empty());
}

TEST_F(BundleTest, ClosingThePanelLeavesTheServersRunning) {
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  const std::wstring number = bundle_.ServiceNumber();
  PostMessageW(panel.Form(), WM_CLOSE, 0, 0);
  DWORD code = 1234;
  ASSERT_TRUE(panel.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(ServiceState(L"J_Apache_" + number), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(ServiceState(L"J_Mysql_" + number), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST_F(BundleTest, PortTakenBeforeStartIsNamedInTheLog) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  const SOCKET holder = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(666);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(listen(holder, 1), 0);

  PanelProcess panel = Open(bundle_);
  Launch(panel);
  // A server cannot start on a taken port: the Start fails before it installs anything.
  ClickAndWaitFor(panel, kCommand1Id, kIdleStart);
  const std::string log = bundle_.Read(L"\\Ext\\B_Start.log");
  EXPECT_TRUE(std::regex_search(log, std::regex("TCP \\S+ 666 .*taken"))) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("TCP \\S+ 667 .*free"))) << log;
  EXPECT_EQ(bundle_.Read(L"\\Ext\\T_Port.txt"), "a0m0\r\n");
  EXPECT_EQ(log.find("step install"), std::string::npos) << log;
  EXPECT_TRUE(BundleServices().empty());
  // The failed step is named, and one window puts the log in front of the person, ending
  // with that step's cause and fix from the help.
  EXPECT_NE(log.find("FAILED ports: another program holds a port"), std::string::npos) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("done: FAILED ports;.*\r\n\r\n(\\[ports\\] [^\r]*\r\n)+$"))) << log;
  EXPECT_TRUE(WaitUntil([] { return Shows(NotepadTitles(), L"B_Start.log"); }, 20));
  EXPECT_EQ(NotepadTitles().size(), 1u);
  CloseNotepads();
  closesocket(holder);
  WSACleanup();
}

// Each stops the Start before anything is installed, with the tool's own words in the log.
struct FailedStep {
  const char *name;
  std::function<void(const InstalledBundle &)> arrange;
  std::vector<const char *> logSays;
  const wchar_t *usersFile = nullptr;  // written "mine" by arrange, and so it stays
};

class FailedStepTest : public BundleTest, public testing::WithParamInterface<FailedStep> {};

TEST_P(FailedStepTest, IsNamedWithTheToolsWordsAndInstallsNothing) {
  GetParam().arrange(bundle_);
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kIdleStart);
  const std::string log = bundle_.Read(L"\\Ext\\B_Start.log");
  for (const char *words : GetParam().logSays) EXPECT_NE(log.find(words), std::string::npos) << words << "\n" << log;
  EXPECT_EQ(log.find("step install"), std::string::npos) << log;
  EXPECT_TRUE(BundleServices().empty());
  if (GetParam().usersFile) {
    EXPECT_EQ(bundle_.Read(GetParam().usersFile), "mine");
  }
  // One window, the log: never a second one, nor Notepad's offer to create a missing file.
  EXPECT_TRUE(WaitUntil([] { return Shows(NotepadTitles(), L"B_Start.log"); }, 20));
  EXPECT_EQ(NotepadTitles().size(), 1u);
  CloseNotepads();
}

INSTANTIATE_TEST_SUITE_P(
    Start, FailedStepTest,
    testing::Values(
        // MySQL initialises only an empty data folder; with --console it says why in the log.
        FailedStep{"DataFolderNotEmpty",
                   [](const InstalledBundle &bundle) {
                     CreateDirectoryW(bundle.Path(L"\\MySQL\\data").c_str(), nullptr);
                     bundle.Write(L"\\MySQL\\data\\stray.txt", "left behind");
                   },
                   {"the data directory has files in it", "FAILED init: the initialisation tool exited with code 1",
                    "[init] Fix:"}},
        // Apache run as a service would say this only in the Windows event log.
        FailedStep{"ConfigApacheRejects",
                   [](const InstalledBundle &bundle) {
                     bundle.Write(L"\\Ext\\I_apache.ini", "ServerRoot \"Apache_Path/apache\"\r\nListen 666\r\nBogus on\r\n");
                   },
                   {"Invalid command 'Bogus'", "FAILED config: httpd.exe -t exited with code 1"}},
        // Codes below zero to cmd, which "if errorlevel 1" misses: a missing runtime, an old one.
        FailedStep{"ApacheWithoutItsRuntime",
                   [](const InstalledBundle &bundle) {
                     bundle.Write(L"\\apache\\bin\\standin.switches", "version-exit 3221225781\n");
                   },
                   {"httpd.exe -v exited 0xC0000135: a DLL it needs is missing", "FAILED runtime"}},
        FailedStep{"MysqlWithAnOldRuntime",
                   [](const InstalledBundle &bundle) {
                     bundle.Write(L"\\MySQL\\bin\\standin.switches", "version-exit 3221225785\n");
                   },
                   {"mysqld --version exited 0xC0000139: an entry point is missing", "FAILED runtime"}},
        // The non-thread-safe PHP zip has no Apache module.
        FailedStep{"NoPhpApacheModule",
                   [](const InstalledBundle &bundle) { DeleteFileW(bundle.Path(L"\\PHP\\php8apache2_4.dll").c_str()); },
                   {"PHP\\php8apache2_4.dll (PHP 8) or PHP\\php7apache2_4.dll (PHP 7) not found",
                    "FAILED php-module", "[php-module] Fix:"}},
        // A file where the data folder or a settings folder belongs: named, and left as it is.
        FailedStep{"DataFolderIsAFile",
                   [](const InstalledBundle &bundle) {
                     CreateDirectoryW(bundle.Path(L"\\data").c_str(), nullptr);
                     bundle.Write(L"\\data\\mysql", "mine");
                   },
                   {"data\\mysql is a file, not a folder", "FAILED data:", "[data] Fix:"},
                   L"\\data\\mysql"},
        FailedStep{"SettingsFolderIsAFile",
                   [](const InstalledBundle &bundle) {
                     CreateDirectoryW(bundle.Path(L"\\conf").c_str(), nullptr);
                     bundle.Write(L"\\conf\\mysql", "mine");
                   },
                   {"FAILED folders: could not create conf\\mysql", "[folders] Fix:"},
                   L"\\conf\\mysql"},
        // Without the help, the log says so; no prompt.
        FailedStep{"NoHelp",
                   [](const InstalledBundle &bundle) {
                     for (const wchar_t *file : {L"\\Ext\\B_Help.txt", L"\\PHP\\php8apache2_4.dll"})
                       DeleteFileW(bundle.Path(file).c_str());
                   },
                   {"FAILED php-module", "warning help: Ext\\B_Help.txt is missing"}}),
    [](const testing::TestParamInfo<FailedStep> &info) { return info.param.name; });

TEST_F(BundleTest, MysqlStillStartingIsWaitedFor) {
  bundle_.Write(L"\\MySQL\\bin\\standin.switches", "slow-start 8\n");
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  const std::string log = bundle_.Read(L"\\Ext\\B_Start.log");
  EXPECT_TRUE(std::regex_search(log, std::regex("wait start-mysql: J_Mysql_\\d+ is still starting"))) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("ok start-mysql: J_Mysql_\\d+ is running"))) << log;
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  EXPECT_TRUE(BundleServices().empty());
}

// Every J_Apache_N taken by another folder: Start fails naming the name and takes none of
// them for its own; neither the probe nor Stop touches them.
TEST_F(BundleTest, ServicesOfAnotherFolderUnderEveryNameAreNeverAdopted) {
  for (int number = 1; number <= 100; ++number) CreateForeignService(L"J_Apache_" + std::to_wstring(number));
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kIdleStart);
  const std::string log = bundle_.Read(L"\\Ext\\B_Start.log");
  EXPECT_TRUE(std::regex_search(log, std::regex("FAILED install-apache: a service named J_Apache_\\d+ exists already"))) << log;
  EXPECT_NE(log.find("C:\\Other Web\\apache\\bin\\httpd.exe"), std::string::npos) << log;
  EXPECT_EQ(log.find("step install"), std::string::npos) << log;
  EXPECT_TRUE(WaitUntil([] { return Shows(NotepadTitles(), L"B_Start.log"); }, 20));
  CloseNotepads();
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  EXPECT_EQ(BundleServices().size(), 100u);
  EXPECT_EQ(ServiceState(L"J_Apache_7"), static_cast<DWORD>(SERVICE_STOPPED));
}

// A second bundle on ports of its own beside a running one, holding the first one's
// scripts as a copy would: it neither shows nor stops the first one's servers.
TEST_F(BundleTest, ACopiedBundleNeitherShowsNorStopsTheOriginalsServers) {
  std::wstring first;
  {
    PanelProcess panel = Open(bundle_);
    Launch(panel);
    ClickAndWaitFor(panel, kCommand1Id, kStarted);
    first = bundle_.ServiceNumber();
    PostMessageW(panel.Form(), WM_CLOSE, 0, 0);
    DWORD code = 0;
    ASSERT_TRUE(panel.WaitForExit(&code));
  }
  InstalledBundle copy;
  for (const wchar_t *script : {L"\\Ext\\B_Start.bat", L"\\Ext\\B_Stop.bat", L"\\Ext\\B_Port.bat"})
    copy.Write(script, bundle_.Read(script));
  // As B_Help advises for a second bundle: other ports, in every place.
  for (const wchar_t *config : {L"\\Ext\\I_apache.ini", L"\\Ext\\I_mysql.ini", L"\\Ext\\I_php.ini"})
    copy.Write(config, std::regex_replace(std::regex_replace(copy.Read(config), std::regex("666"), "676"),
                                          std::regex("667"), "677"));
  PanelProcess panel = Open(copy);
  ASSERT_NE(panel.WaitForForm(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kIdleStart, kStopIdle); }));
  EXPECT_EQ(copy.Read(L"\\Ext\\T_Port.txt"), "a0m0\r\n");
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart, copy);
  for (const wchar_t *prefix : {L"J_Apache_", L"J_Mysql_"})
    EXPECT_EQ(ServiceState(prefix + first), static_cast<DWORD>(SERVICE_RUNNING));
  // One draw in a hundred gives the copy the original's number: its Start is refused then.
  ClickAndWaitForTheProbe(panel, kCommand1Id, copy);
  const std::wstring second = copy.ServiceNumber();
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(second == first ? kIdleStart : kStarted, kStopIdle); }, 5))
      << copy.Read(L"\\Ext\\B_Start.log");
  if (second == first) {
    EXPECT_NE(copy.Read(L"\\Ext\\B_Start.log").find("exists already"), std::string::npos);
  } else {
    EXPECT_NE(copy.Read(L"\\apache\\bin\\standin.log").find("listening on port 676"), std::string::npos);
  }
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart, copy);
  EXPECT_EQ(BundleServices(), (std::vector<std::wstring>{L"J_Apache_" + first, L"J_Mysql_" + first}));
  for (const wchar_t *prefix : {L"J_Apache_", L"J_Mysql_"})
    EXPECT_EQ(ServiceState(prefix + first), static_cast<DWORD>(SERVICE_RUNNING));
  CloseNotepads();
}

// A panel closed while its Start installs (slowly) leaves that Start to finish; the next
// panel runs nothing over it, then shows what it started, and its Stop (slow too) removes it.
TEST_F(BundleTest, APanelOpenedWhileAClosedOnesStartRunsWaitsForIt) {
  for (const wchar_t *bin : {L"\\apache\\bin", L"\\MySQL\\bin"})
    bundle_.Write((std::wstring(bin) + L"\\standin.switches").c_str(), "slow-install 4\nslow-stop 3\n");
  {
    PanelProcess panel = Open(bundle_);
    Launch(panel);
    panel.Click(kCommand1Id);
    ASSERT_TRUE(WaitUntil([&] { return bundle_.Read(L"\\Ext\\B_Start.log").find("step install") != std::string::npos; }));
    PostMessageW(panel.Form(), WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(panel.WaitForExit(&code));
  }
  const std::string script = bundle_.Read(L"\\Ext\\B_Start.bat");
  PanelProcess panel = Open(bundle_);
  ASSERT_NE(panel.WaitForForm(), nullptr);
  EXPECT_EQ(panel.State(kCommand2Id), kStopBusy);
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kStarted, kStopIdle); }, kServiceSeconds));
  const std::string log = bundle_.Read(L"\\Ext\\B_Start.log");
  EXPECT_NE(log.find("done: both servers run"), std::string::npos) << log;
  EXPECT_EQ(bundle_.Read(L"\\Ext\\B_Start.bat"), script);
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  EXPECT_TRUE(BundleServices().empty()) << bundle_.Read(L"\\Ext\\B_Stop.log");
}

// A server that hangs on stop: Stop gives up on it after a minute and says so; once it
// has stopped (as B_Help advises: in the Services console, or by a restart), the next
// Stop removes it, whatever Start drew it.
TEST_F(BundleTest, AServiceThatWouldNotStopIsRemovedByALaterStop) {
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  const std::wstring apache = L"J_Apache_" + bundle_.ServiceNumber();
  bundle_.Write(L"\\apache\\bin\\standin.switches", "never-stop 1\n");
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  const std::string log = bundle_.Read(L"\\Ext\\B_Stop.log");
  EXPECT_TRUE(std::regex_search(log, std::regex("FAILED stop: J_Apache_\\d+ did not stop within a minute"))) << log;
  EXPECT_NE(log.find("[stop] Fix:"), std::string::npos) << log;
  EXPECT_TRUE(WaitUntil([] { return Shows(NotepadTitles(), L"B_Stop.log"); }, 20));
  EXPECT_EQ(BundleServices(), std::vector<std::wstring>{apache});

  DeleteFileW(bundle_.Path(L"\\apache\\bin\\standin.switches").c_str());
  ASSERT_TRUE(WaitUntil([&] { return ServiceState(apache) == SERVICE_STOPPED; }));
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  EXPECT_TRUE(BundleServices().empty()) << bundle_.Read(L"\\Ext\\B_Stop.log");
  // The earlier log is kept aside.
  EXPECT_NE(bundle_.Read(L"\\Ext\\B_Stop.prev.log").find("FAILED stop"), std::string::npos);
}

// A service gone by the time Stop looks at it (here it removes itself as it stops) has
// stopped: no minute of waiting, no failure.
TEST_F(BundleTest, AServiceRemovedWhileStoppingCountsAsStopped) {
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  const std::wstring number = bundle_.ServiceNumber();
  const std::string apache = "J_Apache_" + std::string(number.begin(), number.end());
  bundle_.Write(L"\\apache\\bin\\standin.switches", "remove-on-stop 1\n");
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  const std::string log = bundle_.Read(L"\\Ext\\B_Stop.log");
  EXPECT_NE(log.find("ok " + apache + ": stopped; it no longer exists"), std::string::npos) << log;
  EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
  EXPECT_TRUE(BundleServices().empty());
}

// Another program holds the log open without sharing it: the run logs beside it and
// says so, and the Start is not taken for a failure.
TEST_F(BundleTest, ALogHeldOpenElsewhereIsReplacedNotMisreadAsAFailure) {
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  bundle_.Write(L"\\Ext\\B_Start.log", "held\r\n");
  const HANDLE held = CreateFileW(bundle_.Path(L"\\Ext\\B_Start.log").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  panel.Click(kCommand1Id);
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kStarted, kStopIdle); }, kServiceSeconds));
  CloseHandle(held);
  EXPECT_EQ(bundle_.Read(L"\\Ext\\B_Start.log"), "held\r\n");
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW(bundle_.Path(L"\\Ext\\B_Start.*.log").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  const std::string log = bundle_.Read((L"\\Ext\\" + std::wstring(found.cFileName)).c_str());
  EXPECT_NE(log.find("warning log: Ext\\B_Start.log is held open by another program"), std::string::npos) << log;
  EXPECT_NE(log.find("done: both servers run"), std::string::npos) << log;
  EXPECT_TRUE(NotepadTitles().empty());
}

// Where a user may put the bundle: a drive's root (a USB stick), a folder with every
// character the panel takes. Start and Stop work, the configs hold clean paths, and no
// service ever starts at boot.
struct Folder {
  const char *name;
  std::function<std::wstring()> make;
};

class BundleFolderTest : public BundleTest, public testing::WithParamInterface<Folder> {};

TEST_P(BundleFolderTest, StartsAndStopsWithCleanPaths) {
  InstalledBundle bundle(GetParam().make());
  PanelProcess panel = Open(bundle);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kStarted, bundle);
  std::string slashed(bundle.Dir().begin(), bundle.Dir().end());
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::string httpdConf = bundle.Read(L"\\apache\\conf\\httpd.conf");
  const std::string myIni = bundle.Read(L"\\MySQL\\my.ini");
  EXPECT_NE(httpdConf.find("ServerRoot \"" + slashed + "/apache\""), std::string::npos) << httpdConf;
  EXPECT_NE(myIni.find("datadir=\"" + slashed + "/data/mysql\""), std::string::npos) << myIni;
  for (const std::string &config : {httpdConf, myIni, bundle.Read(L"\\PHP\\php.ini")})
    EXPECT_EQ(config.find("//"), std::string::npos);
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart, bundle);
  EXPECT_TRUE(BundleServices().empty()) << bundle.Read(L"\\Ext\\B_Stop.log");
  ExpectNoServiceStartsAtBoot(bundle.Read(L"\\apache\\bin\\standin.log"), bundle.Read(L"\\MySQL\\bin\\standin.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Start, BundleFolderTest,
    testing::Values(Folder{"DriveRoot", [] { return EnvironmentPath(L"LOCAL_DRIVE"); }},
                    Folder{"EveryCharacterThePanelTakes", [] { return MakeFreshDirectory(L"0web & !x! ^(1) ',=+~#@[] "); }}),
    [](const testing::TestParamInfo<Folder> &info) { return info.param.name; });

// Started from C:\web and opened later as C:\WEB (a shortcut, the Run box): the same
// servers, shown as running, and stopped by its Stop.
TEST_F(BundleTest, AnotherSpellingOfTheFolderShowsAndStopsTheSameServers) {
  {
    PanelProcess panel = Open(bundle_);
    Launch(panel);
    ClickAndWaitFor(panel, kCommand1Id, kStarted);
    PostMessageW(panel.Form(), WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(panel.WaitForExit(&code));
  }
  PanelProcess panel(Upper(bundle_.Path(L"\\svcpanel.exe")), Upper(bundle_.Dir()));
  ASSERT_NE(panel.WaitForForm(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kStarted, kStopIdle); }));
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  EXPECT_TRUE(BundleServices().empty()) << bundle_.Read(L"\\Ext\\B_Stop.log");
  // The scripts did see the other spelling.
  EXPECT_NE(bundle_.Read(L"\\Ext\\B_Stop.log").find("\\0WEB BUNDLE "), std::string::npos) << bundle_.Read(L"\\Ext\\B_Stop.log");
}

// Stop takes the bundle's services by the folder of the program each runs, whatever
// their names hold (a name is data, never a command), and nobody else's, whatever
// their command lines say of this folder.
TEST_F(BundleTest, StopRemovesTheBundlesServicesWhateverTheirNamesAndNoOneElses) {
  const std::wstring httpd = L"\"" + bundle_.Path(L"\\apache\\bin\\httpd.exe") + L"\" -k runservice";
  const std::wstring mysqld = L"\"" + bundle_.Path(L"\\MySQL\\bin\\mysqld.exe") + L"\"";
  CreateServiceStarting(L"J_Apache_7 & mkdir pwned", httpd);
  CreateServiceStarting(L"J_Mysql_%OS%|x", mysqld);
  CreateServiceStarting(L"J_Apache_8", L"\"C:\\Other Web\\apache\\bin\\httpd.exe\" -f \"" + bundle_.Path(L"\\apache\\bin\\x.conf") + L"\"");
  CreateServiceStarting(L"J_Mysql_9", L"\"" + bundle_.Path(L"\\MySQL\\bin\\..\\..\\..\\Other\\MySQL\\bin\\mysqld.exe") + L"\"");
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  const std::string log = bundle_.Read(L"\\Ext\\B_Stop.log");
  EXPECT_NE(log.find("ok J_Apache_7 & mkdir pwned: stopped and removed"), std::string::npos) << log;
  EXPECT_NE(log.find("ok J_Mysql_%OS%|x: stopped and removed"), std::string::npos) << log;
  std::vector<std::wstring> left = BundleServices();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::wstring>{L"J_Apache_8", L"J_Mysql_9"}));
  EXPECT_FALSE(Exists(bundle_.Path(L"\\Ext\\pwned")));
}

// MySQL still recovering (START_PENDING) takes no stop request: Stop waits until it has
// started, then stops it, and reports no failure.
TEST_F(BundleTest, StopDuringASlowStartStopsTheServerOnceItHasStarted) {
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  const std::wstring mysql = L"J_Mysql_" + bundle_.ServiceNumber();
  ASSERT_TRUE(ControlServiceNamed(mysql, false));
  ASSERT_TRUE(WaitUntil([&] { return ServiceState(mysql) == SERVICE_STOPPED; }));
  bundle_.Write(L"\\MySQL\\bin\\standin.switches", "slow-start 8\n");
  ASSERT_TRUE(ControlServiceNamed(mysql, true));
  ASSERT_EQ(ServiceState(mysql), static_cast<DWORD>(SERVICE_START_PENDING));
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  const std::string log = bundle_.Read(L"\\Ext\\B_Stop.log");
  const std::string name(mysql.begin(), mysql.end());
  EXPECT_NE(log.find("wait " + name + ": still starting"), std::string::npos) << log;
  EXPECT_NE(log.find("ok " + name + ": stopped and removed"), std::string::npos) << log;
  EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
  EXPECT_TRUE(BundleServices().empty());
}

// The start script's cmd ends while mysqld --install-manual still runs: that install
// finishes later, beside whatever the next Start makes; the service it leaves starts on
// demand only, and the next Stop removes it with the rest.
TEST_F(BundleTest, AKilledStartLeavesNoServiceAfterTheNextStop) {
  bundle_.Write(L"\\MySQL\\bin\\standin.switches", "slow-install 5\n");
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  panel.Click(kCommand1Id);
  ASSERT_TRUE(WaitUntil([&] { return bundle_.Read(L"\\Ext\\B_Start.log").find("step install") != std::string::npos; }));
  const std::wstring number = bundle_.ServiceNumber();
  const std::string killed(number.begin(), number.end());
  ASSERT_TRUE(WaitUntil([&] { return bundle_.Read(L"\\MySQL\\bin\\standin.log").find("J_Mysql_" + killed + " installing") != std::string::npos; }));
  const std::string record = bundle_.Read(L"\\Ext\\T_Run.txt");
  const HANDLE script = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, std::stoul(record));
  ASSERT_NE(script, nullptr) << record;
  TerminateProcess(script, 1);
  WaitForSingleObject(script, 10000);
  CloseHandle(script);
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kIdleStart, kStopIdle); }, kServiceSeconds));

  // The next Start may or may not draw the killed one's number, or meet its service. The
  // Stop after it comes once every install has ended, the killed Start's too.
  ClickAndWaitForTheProbe(panel, kCommand1Id, bundle_);
  ASSERT_TRUE(WaitUntil([&] {
    const std::string log = bundle_.Read(L"\\MySQL\\bin\\standin.log");
    const auto count = [&](const char *words) {
      std::size_t n = 0;
      for (std::size_t at = log.find(words); at != std::string::npos; at = log.find(words, at + 1)) ++n;
      return n;
    };
    return count(" installing") == count(" installed,") + count(" could not be installed");
  }));
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  EXPECT_TRUE(BundleServices().empty()) << bundle_.Read(L"\\Ext\\B_Stop.log");
  ExpectNoServiceStartsAtBoot(bundle_.Read(L"\\apache\\bin\\standin.log"), bundle_.Read(L"\\MySQL\\bin\\standin.log"));
}

// The probe cannot write its answer (a full disk; here its file is a folder): the panel
// says so, naming the answer's file, instead of showing an old or empty answer.
TEST_F(BundleTest, AProbeThatCannotWriteItsAnswerIsAFailureTheUserSees) {
  ASSERT_TRUE(CreateDirectoryW(bundle_.Path(L"\\Ext\\T_Port.tmp").c_str(), nullptr));
  PanelProcess panel = Open(bundle_);
  ASSERT_NE(panel.WaitForForm(), nullptr);
  const HWND box = panel.WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  const std::wstring text = MessageBoxText(box);
  EXPECT_NE(text.find(L"T_Port.txt"), std::wstring::npos);
  EXPECT_NE(text.find(L"没有写出结果"), std::wstring::npos);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  DWORD code = 0;
  ASSERT_TRUE(panel.WaitForExit(&code));
  EXPECT_NE(code, 0u);
}

// The bundle's program missing (an unzip that left it out, an antivirus's quarantine): the
// panel names it and the likely cause, not a full disk.
TEST_F(BundleTest, AMissingProgramIsNamedByThePanel) {
  ASSERT_TRUE(DeleteFileW(bundle_.Path(L"\\Ext\\bundlectl.exe").c_str()));
  PanelProcess panel = Open(bundle_);
  const HWND box = panel.WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  const std::wstring text = MessageBoxText(box);
  EXPECT_NE(text.find(L"Ext\\bundlectl.exe 不见了"), std::wstring::npos);
  EXPECT_NE(text.find(L"杀毒软件"), std::wstring::npos);
  EXPECT_EQ(text.find(L"磁盘"), std::wstring::npos);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  DWORD code = 0;
  ASSERT_TRUE(panel.WaitForExit(&code));
  EXPECT_NE(code, 0u);
}

// Services run as the system, which sees no drive a user mapped: the panel runs no script
// there, and says why.
TEST_F(BundleTest, APanelOnANetworkDriveRunsNoScript) {
  InstalledBundle bundle(EnvironmentPath(L"NETWORK_DRIVE"));
  const ULONGLONG answered = LastWrite(bundle.Path(L"\\Ext\\T_Port.txt"));
  PanelProcess panel = Open(bundle);
  const HWND box = panel.WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_NE(MessageBoxText(box).find(L"网络"), std::wstring::npos);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  DWORD code = 0;
  ASSERT_TRUE(panel.WaitForExit(&code));
  EXPECT_NE(code, 0u);
  EXPECT_EQ(LastWrite(bundle.Path(L"\\Ext\\T_Port.txt")), answered);
  EXPECT_FALSE(Exists(bundle.Path(L"\\Ext\\T_Run.txt")));
}

// What a user made survives the bundle's life: an old bundle's data moves out of the
// server's folder, and replacing that folder with a newer zip, which brings a data folder
// of its own, neither deletes nor overwrites a database file.
TEST_F(BundleTest, DatabasesSurviveTheServerFoldersReplacement) {
  for (const wchar_t *folder : {L"\\MySQL\\data", L"\\MySQL\\data\\mysql", L"\\MySQL\\data\\shop"})
    CreateDirectoryW(bundle_.Path(folder).c_str(), nullptr);
  bundle_.Write(L"\\MySQL\\data\\shop\\orders.ibd", "the user's orders");
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  EXPECT_NE(bundle_.Read(L"\\Ext\\B_Start.log").find("ok data: MySQL\\data moved to data\\mysql"), std::string::npos);
  EXPECT_FALSE(Exists(bundle_.Path(L"\\MySQL\\data")));
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);

  // A newer zip, unpacked after the old folder was deleted; it brings system tables of its own.
  RemoveTree(bundle_.Path(L"\\MySQL"));
  for (const wchar_t *folder : {L"\\MySQL", L"\\MySQL\\bin", L"\\MySQL\\data", L"\\MySQL\\data\\mysql"})
    CreateDirectoryW(bundle_.Path(folder).c_str(), nullptr);
  CopyFileW((OwnDirectory() + L"\\standin_server.exe").c_str(), bundle_.Path(L"\\MySQL\\bin\\mysqld.exe").c_str(), FALSE);
  bundle_.Write(L"\\MySQL\\data\\ibdata1", "the zip's");
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  const std::string log = bundle_.Read(L"\\Ext\\B_Start.log");
  EXPECT_NE(log.find("MySQL\\data is left as it is"), std::string::npos) << log;
  EXPECT_EQ(bundle_.Read(L"\\data\\mysql\\shop\\orders.ibd"), "the user's orders");
  EXPECT_FALSE(Exists(bundle_.Path(L"\\data\\mysql\\ibdata1")));
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
}

// Another server on the data: a copy is kept first, and the log says where and which
// version wrote it; a change the servers cannot make is refused before the new one runs.
struct ServerChange {
  const char *name;
  const char *firstVersion;  // the line --version gives for the first Start
  const char *nextVersion;
  const char *switches;      // standin.switches of mysqld for the second Start
  ButtonState start;
  std::vector<const char *> logSays;
  bool copied;
};

class ServerChangeTest : public BundleTest, public testing::WithParamInterface<ServerChange> {};

TEST_P(ServerChangeTest, KeepsACopyOrRefusesAndSaysWhatHappened) {
  bundle_.Write(L"\\MySQL\\bin\\standin.version", GetParam().firstVersion);
  CopyFileW((OwnDirectory() + L"\\standin_server.exe").c_str(), bundle_.Path(L"\\MySQL\\bin\\mariadb-upgrade.exe").c_str(), FALSE);
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  const std::string data = bundle_.Read(L"\\data\\mysql\\standin-server.txt");
  bundle_.Write(L"\\MySQL\\bin\\standin.version", GetParam().nextVersion);
  bundle_.Write(L"\\MySQL\\bin\\standin.switches", GetParam().switches);
  ClickAndWaitFor(panel, kCommand1Id, GetParam().start);
  const std::string log = bundle_.Read(L"\\Ext\\B_Start.log");
  for (const char *words : GetParam().logSays) EXPECT_NE(log.find(words), std::string::npos) << words << "\n" << log;
  std::smatch copy;
  const bool copied = std::regex_search(log, copy, std::regex(R"(ok copy: data\\(mysql-copy-\S+-\d{8}-\d{6}))"));
  EXPECT_EQ(copied, GetParam().copied) << log;
  if (copied) {
    const std::string name = copy[1];
    EXPECT_EQ(bundle_.Read((L"\\data\\" + std::wstring(name.begin(), name.end()) + L"\\standin-server.txt").c_str()), data);
  } else {
    EXPECT_EQ(bundle_.Read(L"\\data\\mysql\\standin-server.txt"), data);
    EXPECT_EQ(log.find("step install"), std::string::npos) << log;
  }
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  EXPECT_TRUE(BundleServices().empty());
  CloseNotepads();
}

INSTANTIATE_TEST_SUITE_P(
    Start, ServerChangeTest,
    testing::Values(
        // A warning before the version line hides nothing.
        ServerChange{"AnUpgradeRunsOnTheDataOnceACopyIsKept", kMysql80, kMysql84, "version-warning 1\n", kStarted,
                     {"data: last run by MySQL 8.0.36, now MySQL 8.4.0", "ok copy: data\\mysql-copy-MySQL-8.0.36-",
                      "done: both servers run"},
                     true},
        ServerChange{"AChangeTheServersCannotMakeIsRefusedBeforeTheServerRuns", kMysql80, kMariadb, "", kIdleStart,
                     {"FAILED data-version: MariaDB cannot read the data of MySQL 8 and later. The way: put MySQL "
                      "8.0.36 back in the MySQL folder",
                      "[data-version] Fix:"},
                     false},
        // Running, its port still closed while it upgrades: waited for, never taken as started.
        ServerChange{"ASlowUpgradeIsWaitedForWhileItsPortIsClosed", kMysql80, kMysql84, "slow-upgrade 5\n", kStarted,
                     {"is still starting; waiting up to 1800 seconds", "ok start-mysql: J_Mysql_", "done: both servers run"},
                     true},
        ServerChange{"MariadbTakesMysql57DataWithItsUpgradeTool", kMysql57, kMariadb, "", kStarted,
                     {"data: last run by MySQL 5.7.44, now MariaDB 10.11.6", "ok data-upgrade: the upgrade tool",
                      "Phase 1/8"},
                     true}),
    [](const testing::TestParamInfo<ServerChange> &info) { return info.param.name; });

// A change the new server keeps failing on: every Start after the first finds the copy kept,
// and one copy stands. A copy an earlier Start did not finish is removed, never offered.
TEST_F(BundleTest, RepeatedStartsOfAFailingChangeLeaveOneCopy) {
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  CreateDirectoryW(bundle_.Path(L"\\data\\mysql-copy-MySQL-8.0.36-20200101-000000.unfinished").c_str(), nullptr);
  bundle_.Write(L"\\data\\mysql-copy-MySQL-8.0.36-20200101-000000.unfinished\\ibdata1", "half");
  bundle_.Write(L"\\MySQL\\bin\\standin.version", kMysql84);
  bundle_.Write(L"\\MySQL\\bin\\standin.switches", "refuse-run 1\n");
  for (int start = 0; start < 2; ++start) {
    ClickAndWaitFor(panel, kCommand1Id, kIdleStart);
    CloseNotepads();
  }
  const std::string log = bundle_.Read(L"\\Ext\\B_Start.log");
  EXPECT_NE(log.find("kept by an earlier Start of this change; no second copy is made"), std::string::npos) << log;
  EXPECT_EQ(log.find("20200101-000000"), std::string::npos) << log;
  EXPECT_NE(bundle_.Read(L"\\Ext\\B_Start.prev.log").find("removed data\\mysql-copy-MySQL-8.0.36-20200101-000000.unfinished"),
            std::string::npos);
  std::vector<std::wstring> copies;
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW(bundle_.Path(L"\\data\\mysql-copy-*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do copies.push_back(found.cFileName);
    while (FindNextFileW(find, &found));
    FindClose(find);
  }
  ASSERT_EQ(copies.size(), 1u);
  const std::string copy(copies[0].begin(), copies[0].end());
  EXPECT_NE(log.find("FAILED data-version: MySQL 8.4.0 did not start on data another server or version wrote. The way "
                     "back: put MySQL 8.0.36 back in the MySQL folder, and data\\" + copy + " in place of data\\mysql"),
            std::string::npos)
      << log;

  // The way back taken: the old server, the copy in place of the data. It starts, with no new copy.
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  DeleteFileW(bundle_.Path(L"\\MySQL\\bin\\standin.switches").c_str());
  bundle_.Write(L"\\MySQL\\bin\\standin.version", kMysql80);
  ASSERT_TRUE(MoveFileW(bundle_.Path(L"\\data\\mysql").c_str(), bundle_.Path(L"\\data\\mysql-tried-8.4").c_str()));
  ASSERT_TRUE(MoveFileW(bundle_.Path((L"\\data\\" + copies[0]).c_str()).c_str(), bundle_.Path(L"\\data\\mysql").c_str()));
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  EXPECT_EQ(bundle_.Read(L"\\Ext\\B_Start.log").find("copy"), std::string::npos) << bundle_.Read(L"\\Ext\\B_Start.log");
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
}

// An older bundle's data, which no record speaks for, moved in on the Start that meets a new
// server: copied before that server upgrades it.
TEST_F(BundleTest, AnOlderBundlesDataIsCopiedBeforeItsFirstUpgrade) {
  for (const wchar_t *folder : {L"\\MySQL\\data", L"\\MySQL\\data\\mysql", L"\\MySQL\\data\\shop"})
    CreateDirectoryW(bundle_.Path(folder).c_str(), nullptr);
  bundle_.Write(L"\\MySQL\\data\\shop\\orders.ibd", "the user's orders");
  bundle_.Write(L"\\MySQL\\bin\\standin.version", kMysql84);
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  const std::string log = bundle_.Read(L"\\Ext\\B_Start.log");
  std::smatch copy;
  ASSERT_TRUE(std::regex_search(log, copy, std::regex(R"(ok copy: data\\(mysql-copy-unknown-\d{8}-\d{6}))"))) << log;
  const std::string name = copy[1];
  EXPECT_EQ(bundle_.Read((L"\\data\\" + std::wstring(name.begin(), name.end()) + L"\\shop\\orders.ibd").c_str()),
            "the user's orders");
  EXPECT_EQ(bundle_.Read(L"\\data\\mysql\\shop\\orders.ibd"), "the user's orders");
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
}

// On a disk with no room for a copy, a server of another major line is not started on the
// data: the Start says so, and not a byte of the data changes.
TEST_F(BundleTest, NoRoomForACopyStopsBeforeMySQLStarts) {
  const std::wstring drive = EnvironmentPath(L"SMALL_DRIVE");
  if (!Exists(drive + L"\\")) GTEST_SKIP() << "no small filesystem could be mounted here, so a full disk cannot be made";
  InstalledBundle bundle(drive);
  PanelProcess panel = Open(bundle);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kStarted, bundle);
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart, bundle);
  const std::string ran = bundle.Read(L"\\data\\mysql\\velmora-server.txt");
  bundle.Write(L"\\MySQL\\bin\\standin.version", kMysql84);
  ClickAndWaitFor(panel, kCommand1Id, kIdleStart, bundle);
  const std::string log = bundle.Read(L"\\Ext\\B_Start.log");
  EXPECT_NE(log.find("no room for a copy of data\\mysql"), std::string::npos) << log;
  EXPECT_NE(log.find("FAILED data-copy"), std::string::npos) << log;
  EXPECT_NE(log.find("[data-copy] Fix:"), std::string::npos) << log;
  EXPECT_EQ(log.find("step install"), std::string::npos) << log;
  EXPECT_NE(bundle.Read(L"\\data\\mysql\\standin-server.txt").find("Ver 8.0.36"), std::string::npos);
  EXPECT_EQ(bundle.Read(L"\\data\\mysql\\velmora-server.txt"), ran);
  WIN32_FIND_DATAW found;
  EXPECT_EQ(FindFirstFileW(bundle.Path(L"\\data\\mysql-copy-*").c_str(), &found), INVALID_HANDLE_VALUE);
}

// Fills the disk the file is on, as far as it goes.
void FillDisk(const std::wstring &file) {
  const HANDLE filler = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(filler, INVALID_HANDLE_VALUE);
  const std::string chunk(1 << 16, 'x');
  for (DWORD size = 1 << 16; size > 0; size /= 2) {
    DWORD wrote = 0;
    while (WriteFile(filler, chunk.data(), size, &wrote, nullptr) && wrote == size) {
    }
  }
  CloseHandle(filler);
}

// A full disk while the Stop keeps an edited php.ini: the Start writes nothing over it and
// says why; the edit stays where the user made it.
TEST_F(BundleTest, AFullDiskWhileKeepingAnEditedConfigStopsTheStartWithTheEditInPlace) {
  const std::wstring drive = EnvironmentPath(L"SMALL_DRIVE");
  if (!Exists(drive + L"\\")) GTEST_SKIP() << "no small filesystem could be mounted here, so a full disk cannot be made";
  InstalledBundle bundle(drive);
  PanelProcess panel = Open(bundle);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kStarted, bundle);
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart, bundle);
  // An edit larger than the room left: the panel's run record and the stop log still fit.
  const std::string edited = bundle.Read(L"\\PHP\\php.ini") + "; " + std::string(64 << 10, '=') +
                             "\r\nupload_max_filesize = 99M\r\n";
  bundle.Write(L"\\PHP\\php.ini", edited);
  bundle.Write(L"\\spare.bin", std::string(16 << 10, ' '));
  FillDisk(bundle.Path(L"\\filler.bin"));
  DeleteFileW(bundle.Path(L"\\spare.bin").c_str());
  panel.Click(kCommand1Id);
  const HWND box = panel.WaitForMessageBox();
  const std::wstring text = box ? MessageBoxText(box) : L"";
  DeleteFileW(bundle.Path(L"\\filler.bin").c_str());
  ASSERT_NE(box, nullptr);
  EXPECT_NE(text.find(L"保留修改过的配置文件"), std::wstring::npos) << testing::PrintToString(text);
  EXPECT_NE(text.find(L"PHP\\php.ini"), std::wstring::npos);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  DWORD code = 0;
  ASSERT_TRUE(panel.WaitForExit(&code));
  EXPECT_NE(code, 0u);
  EXPECT_EQ(bundle.Read(L"\\PHP\\php.ini"), edited);
  EXPECT_TRUE(BundleServices().empty());
}

// php.ini edited by hand: the next Start writes it anew, but the edit is kept beside it
// first, and the start log says where it went and where such settings belong.
TEST_F(BundleTest, AnEditedConfigIsKeptBeforeTheNextStartWritesItAgain) {
  PanelProcess panel = Open(bundle_);
  Launch(panel);
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  const std::string edited = bundle_.Read(L"\\PHP\\php.ini") + "upload_max_filesize = 99M\r\n";
  bundle_.Write(L"\\PHP\\php.ini", edited);
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  ClickAndWaitFor(panel, kCommand1Id, kStarted);
  const std::string log = bundle_.Read(L"\\Ext\\B_Start.log");
  std::smatch kept;
  ASSERT_TRUE(std::regex_search(log, kept, std::regex(R"(kept PHP\\php\.ini, changed since the panel wrote it, as (PHP\\php\.ini\.edited-\d{8}-\d{6}); settings of your own belong in conf\\php\\\*\.ini)")))
      << log;
  const std::string copy = kept[1];
  EXPECT_EQ(bundle_.Read((L"\\" + std::wstring(copy.begin(), copy.end())).c_str()), edited);
  EXPECT_EQ(bundle_.Read(L"\\PHP\\php.ini").find("99M"), std::string::npos);
  // Said once: the Stop after finds nothing changed.
  ClickAndWaitFor(panel, kCommand2Id, kIdleStart);
  EXPECT_EQ(bundle_.Read(L"\\Ext\\B_Stop.log").find("kept"), std::string::npos);
}

}  // namespace
