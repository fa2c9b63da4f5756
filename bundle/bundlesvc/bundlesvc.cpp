// bundlesvc.exe: this bundle's services, found by the folder of the program each runs; the
// bundle is the folder above the Ext folder this program lies in. For the bundle's scripts:
//   probe        prints aXmY: X is 1 when one of the bundle's J_Apache_* services runs, Y the same
//                for J_Mysql_*
//   owner NAME   prints the service's command line; exits 0 when it is one of the bundle's, 1 when
//                there is no such service, 2 when it is another folder's
//   manual NAME  makes the service start on demand only, never at boot
//   stop         stops each of the bundle's services (one still starting is stopped once it has
//                started) and removes it; a line each; exits 1 when one would not stop
// Any of them exits 3 when the service manager will not answer, saying why.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "helper_edge.h"
#include "service_paths.h"

namespace {

using namespace bundlesvc;

constexpr DWORD kPollMilliseconds = 250;
// A stop request gets a minute; a server recovering its data after a power cut may take
// two more before it can take one.
constexpr DWORD kStopMilliseconds = 60 * 1000;
constexpr DWORD kStartMilliseconds = 120 * 1000;
constexpr int kNoAnswer = 3;

struct ServiceHandleCloser {
  void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

// Thrown when the service manager will not answer; main says why.
struct NoAnswer {
  std::wstring what;
  DWORD code;
};

std::wstring OwnBundle() { return BundleOfHelper(OwnPath()); }

ServiceHandle OpenManager(DWORD access) {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, access));
  if (!manager) throw NoAnswer{L"the service manager", GetLastError()};
  return manager;
}

// The command line the service manager starts the service with, variables expanded.
std::wstring CommandLineOf(SC_HANDLE service) {
  DWORD needed = 0;
  QueryServiceConfigW(service, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed + sizeof(QUERY_SERVICE_CONFIGW));
  auto *config = reinterpret_cast<QUERY_SERVICE_CONFIGW *>(buffer.data());
  if (!QueryServiceConfigW(service, config, static_cast<DWORD>(buffer.size()), &needed) || !config->lpBinaryPathName)
    return {};
  std::wstring expanded(32768, L'\0');
  const DWORD length = ExpandEnvironmentStringsW(config->lpBinaryPathName, expanded.data(), 32768);
  if (length == 0 || length > 32768) return config->lpBinaryPathName;
  expanded.resize(length - 1);
  return expanded;
}

// One of the bundle's services, and its state when the list was read.
struct BundleService {
  std::wstring name;
  DWORD state;
};

// The bundle's services: J_Apache_* and J_Mysql_* whose program lies in its folders.
std::vector<BundleService> BundleServices(SC_HANDLE manager, const std::wstring &bundle) {
  std::vector<BundleService> found;
  DWORD resume = 0;
  for (;;) {
    DWORD needed = 0, count = 0;
    EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, nullptr, 0, &needed,
                          &count, &resume, nullptr);
    std::vector<BYTE> buffer(needed + 4096);
    const bool done = EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL,
                                            buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count,
                                            &resume, nullptr);
    if (!done && GetLastError() != ERROR_MORE_DATA) throw NoAnswer{L"the list of services", GetLastError()};
    const auto *services = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW *>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      const std::wstring name = services[i].lpServiceName;
      if (KindOfService(name) == ServerKind::kNone) continue;
      ServiceHandle service(OpenServiceW(manager, name.c_str(), SERVICE_QUERY_CONFIG));
      if (service && IsBundleService(name, CommandLineOf(service.get()), bundle))
        found.push_back({name, services[i].ServiceStatusProcess.dwCurrentState});
    }
    if (done) return found;
  }
}

DWORD StateOf(SC_HANDLE service) {
  SERVICE_STATUS status{};
  return QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
}

std::wstring StateName(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED: return L"STOPPED";
    case SERVICE_START_PENDING: return L"START_PENDING";
    case SERVICE_STOP_PENDING: return L"STOP_PENDING";
    case SERVICE_RUNNING: return L"RUNNING";
    default: return L"state " + std::to_wstring(state);
  }
}

int Probe() {
  const std::wstring bundle = OwnBundle();
  const ServiceHandle manager = OpenManager(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
  bool apache = false, mysql = false;
  for (const auto &service : BundleServices(manager.get(), bundle))
    if (service.state == SERVICE_RUNNING) (KindOfService(service.name) == ServerKind::kApache ? apache : mysql) = true;
  PrintLine(std::wstring(L"a") + (apache ? L"1" : L"0") + L"m" + (mysql ? L"1" : L"0"));
  return 0;
}

int Owner(const std::wstring &name) {
  const ServiceHandle manager = OpenManager(SC_MANAGER_CONNECT);
  ServiceHandle service(OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_CONFIG));
  if (!service) {
    if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) return 1;
    throw NoAnswer{name, GetLastError()};
  }
  const std::wstring commandLine = CommandLineOf(service.get());
  PrintLine(name + L" runs: " + commandLine);
  return IsBundleService(name, commandLine, OwnBundle()) ? 0 : 2;
}

int Manual(const std::wstring &name) {
  const ServiceHandle manager = OpenManager(SC_MANAGER_CONNECT);
  ServiceHandle service(OpenServiceW(manager.get(), name.c_str(), SERVICE_CHANGE_CONFIG));
  if (!service || !ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
    PrintLine(name + L" could not be set to start on demand: " + SystemText(GetLastError()));
    return 1;
  }
  return 0;
}

// Removes a stopped service; one already removed (it may remove itself as it stops) is gone all the same.
void Remove(SC_HANDLE service, const std::wstring &name) {
  if (DeleteService(service)) {
    PrintLine(L"ok " + name + L": stopped and removed");
  } else if (GetLastError() == ERROR_SERVICE_MARKED_FOR_DELETE) {
    PrintLine(L"ok " + name + L": stopped; it no longer exists");
  } else {
    PrintLine(L"warning " + name + L": stopped, but could not be removed: " + SystemText(GetLastError()));
  }
}

// Asks the service to stop, again whenever it is running, and waits until it has: a
// service still starting takes no stop request, so it is waited for first.
bool StopAndRemove(SC_HANDLE manager, const std::wstring &name) {
  ServiceHandle service(OpenServiceW(manager, name.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
  if (!service) {
    if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) {
      PrintLine(L"ok " + name + L": stopped; it no longer exists");
      return true;
    }
    PrintLine(L"FAILED stop: " + name + L" could not be opened: " + SystemText(GetLastError()));
    return false;
  }
  DWORD stopWaited = 0, startWaited = 0;
  for (;;) {
    const DWORD state = StateOf(service.get());
    if (state == 0 || state == SERVICE_STOPPED) {
      if (state == 0) PrintLine(L"ok " + name + L": stopped; it no longer exists");
      else Remove(service.get(), name);
      return true;
    }
    if (state == SERVICE_START_PENDING) {
      if (startWaited == 0) PrintLine(L"wait " + name + L": still starting; it is stopped once it has started");
      if (startWaited >= kStartMilliseconds) break;
      startWaited += kPollMilliseconds;
    } else {
      if (stopWaited >= kStopMilliseconds) break;
      if (state != SERVICE_STOP_PENDING) {
        SERVICE_STATUS status;
        ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
      }
      stopWaited += kPollMilliseconds;
    }
    Sleep(kPollMilliseconds);
  }
  PrintLine(L"FAILED stop: " + name + L" did not stop within a minute (" + StateName(StateOf(service.get())) +
            L"); it is left installed, and the next Stop tries it again");
  return false;
}

int Stop() {
  const std::wstring bundle = OwnBundle();
  const ServiceHandle manager = OpenManager(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
  bool allStopped = true;
  for (const auto &service : BundleServices(manager.get(), bundle))
    allStopped = StopAndRemove(manager.get(), service.name) && allStopped;
  return allStopped ? 0 : 1;
}

int Run(const std::vector<std::wstring> &args) {
  if (args.size() == 1 && args[0] == L"probe") return Probe();
  if (args.size() == 1 && args[0] == L"stop") return Stop();
  if (args.size() == 2 && args[0] == L"owner") return Owner(args[1]);
  if (args.size() == 2 && args[0] == L"manual") return Manual(args[1]);
  PrintLine(L"usage: bundlesvc.exe probe | owner NAME | manual NAME | stop");
  return kNoAnswer;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  try {
    return Run(std::vector<std::wstring>(argv + 1, argv + argc));
  } catch (const NoAnswer &failure) {
    PrintLine(L"bundlesvc: could not read " + failure.what + L": " + SystemText(failure.code));
    return kNoAnswer;
  }
}
