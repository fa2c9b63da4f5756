#include "win32_platform.h"

// winsock2.h must come before windows.h, which helper_edge.h includes.
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <type_traits>

#include "helper_edge.h"

// windows.h maps these to their W functions; here they are Platform's own names.
#undef StartService
#undef ReplaceFile

namespace bundlectl {
namespace {

// A tool that has not ended in ten minutes is left running; the caller says so.
constexpr DWORD kToolWaitMilliseconds = 10 * 60 * 1000;
// What a tool printed is in the log whole; the caller gets its first part.
constexpr std::uint64_t kOutputLimit = 1 << 20;
// Enough for nearly any service's configuration in one call (8 KB is the documented most).
constexpr DWORD kConfigBytes = 8 * 1024;

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;
// CreateFileW and the snapshot fail with INVALID_HANDLE_VALUE, not null.
Handle Owned(HANDLE handle) { return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

struct FindCloser {
  void operator()(HANDLE find) const { FindClose(find); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

struct ServiceCloser {
  void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceCloser>;

struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using KeyHandle = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// What failed, for the walks over a tree.
struct Failure {
  DWORD code = 0;
  std::wstring path;
};

bool IsDots(const wchar_t *name) { return name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2])); }

FindHandle FindFirst(const std::wstring &pattern, WIN32_FIND_DATAW &entry) {
  const HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
  return FindHandle(find == INVALID_HANDLE_VALUE ? nullptr : find);
}

// The attributes SetFileAttributesW takes; the rest it refuses or ignores.
constexpr DWORD kSettable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                            FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

// Deleting or replacing a read-only file (or removing a read-only folder) fails otherwise.
void ClearReadOnly(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return;
  const DWORD rest = attributes & kSettable;
  SetFileAttributesW(path.c_str(), rest ? rest : FILE_ATTRIBUTE_NORMAL);
}

bool WriteAll(HANDLE file, const std::string &bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD wrote = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}

// Up to `count` bytes from where the file stands; fewer when it ends first.
bool ReadUpTo(HANDLE file, std::uint64_t count, std::string &bytes) {
  bytes.assign(static_cast<std::size_t>(count), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(file, &bytes[done], chunk, &got, nullptr)) return false;
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return true;
}

std::uint64_t TreeSize(const std::wstring &folder) {
  WIN32_FIND_DATAW entry;
  const FindHandle find = FindFirst(folder + L"\\*", entry);
  if (!find) return 0;
  std::uint64_t size = 0;
  do {
    if (IsDots(entry.cFileName)) continue;
    // A junction is not followed: what it points at is not in the folder.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      size += TreeSize(folder + L"\\" + entry.cFileName);
    else
      size += (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
  } while (FindNextFileW(find.get(), &entry));
  return size;
}

// Copies what `from` holds into the folder `to`; stops at the first failure, saying which file.
bool CopyTree(const std::wstring &from, const std::wstring &to, Failure &failure) {
  WIN32_FIND_DATAW entry;
  const FindHandle find = FindFirst(from + L"\\*", entry);
  if (!find) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return true;  // a drive's empty root lists nothing at all
    failure = {code, from};
    return false;
  }
  do {
    if (IsDots(entry.cFileName)) continue;
    const std::wstring source = from + L"\\" + entry.cFileName, target = to + L"\\" + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // A copy that left out what a junction points at would pass for whole.
      failure = {ERROR_CANT_ACCESS_FILE, source};
      return false;
    }
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!CreateDirectoryW(target.c_str(), nullptr)) {
        failure = {GetLastError(), target};
        return false;
      }
      if (!CopyTree(source, target, failure)) return false;
    } else if (!CopyFileW(source.c_str(), target.c_str(), TRUE)) {
      failure = {GetLastError(), source};
      return false;
    }
  } while (FindNextFileW(find.get(), &entry));
  // A listing cut short would leave a copy that looks whole.
  const DWORD code = GetLastError();
  if (code == ERROR_NO_MORE_FILES) return true;
  failure = {code, from};
  return false;
}

void RemoveTree(const std::wstring &folder) {
  WIN32_FIND_DATAW entry;
  if (const FindHandle find = FindFirst(folder + L"\\*", entry)) {
    do {
      if (IsDots(entry.cFileName)) continue;
      const std::wstring path = folder + L"\\" + entry.cFileName;
      ClearReadOnly(path);
      // A junction goes alone: what it points at is not ours.
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveTree(path);
      else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path.c_str());
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find.get(), &entry));
  }
  ClearReadOnly(folder);
  RemoveDirectoryW(folder.c_str());
}

// The service names the bundle makes, in any letter case.
bool IsBundleServiceName(const std::wstring &name) {
  for (const std::wstring prefix : {L"j_apache_", L"j_mysql_"}) {
    if (name.size() < prefix.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < prefix.size() && same; ++i) {
      const wchar_t c = name[i];
      same = (c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c) == prefix[i];
    }
    if (same) return true;
  }
  return false;
}

std::wstring Expanded(const wchar_t *text) {
  const DWORD length = ExpandEnvironmentStringsW(text, nullptr, 0);
  if (length == 0) return text;
  std::wstring expanded(length, L'\0');
  const DWORD wrote = ExpandEnvironmentStringsW(text, expanded.data(), length);
  if (wrote == 0 || wrote > length) return text;
  expanded.resize(wrote - 1);
  return expanded;
}

// The command line (expanded) and start type; false when the manager will not say.
bool ReadConfig(SC_HANDLE service, ServiceInfo &info) {
  std::vector<BYTE> buffer(kConfigBytes);
  DWORD needed = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto *config = reinterpret_cast<QUERY_SERVICE_CONFIGW *>(buffer.data());
    if (QueryServiceConfigW(service, config, static_cast<DWORD>(buffer.size()), &needed)) {
      info.commandLine = config->lpBinaryPathName ? Expanded(config->lpBinaryPathName) : std::wstring();
      info.startsAtBoot = config->dwStartType == SERVICE_AUTO_START || config->dwStartType == SERVICE_BOOT_START ||
                          config->dwStartType == SERVICE_SYSTEM_START;
      return true;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    buffer.resize(std::max<std::size_t>(needed, buffer.size() * 2));
  }
  return false;
}

ServiceHandle OpenManager(DWORD access) { return ServiceHandle(OpenSCManagerW(nullptr, nullptr, access)); }

ServiceHandle OpenOne(SC_HANDLE manager, const std::wstring &name, DWORD access) {
  return ServiceHandle(OpenServiceW(manager, name.c_str(), access));
}

// The process listening on the port over IPv4, or 0.
// The rows of one listener table, IPv4 or IPv6, or nothing.
std::vector<unsigned char> ListenerTable(ULONG family) {
  std::vector<unsigned char> buffer;
  ULONG size = 0;
  DWORD result = GetExtendedTcpTable(nullptr, &size, FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0);
  // The table may grow between the two calls.
  for (int attempt = 0; attempt < 3 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
    buffer.resize(size + 1024);
    size = static_cast<ULONG>(buffer.size());
    result = GetExtendedTcpTable(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0);
  }
  if (result != NO_ERROR) buffer.clear();
  return buffer;
}

template <typename Table>
DWORD OwnerIn(const std::vector<unsigned char> &buffer, std::uint16_t port) {
  if (buffer.empty()) return 0;
  const auto *table = reinterpret_cast<const Table *>(buffer.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i)
    if (ntohs(static_cast<u_short>(table->table[i].dwLocalPort)) == port) return table->table[i].dwOwningPid;
  return 0;
}

// A dual-stack listener on [::] holds the IPv4 port too, and shows in the IPv6 table only.
DWORD ListenerProcess(std::uint16_t port) {
  if (const DWORD pid = OwnerIn<MIB_TCPTABLE_OWNER_PID>(ListenerTable(AF_INET), port)) return pid;
  return OwnerIn<MIB_TCP6TABLE_OWNER_PID>(ListenerTable(AF_INET6), port);
}

std::wstring ProcessName(DWORD pid) {
  const Handle snapshot = Owned(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return {};
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    if (entry.th32ProcessID == pid) return entry.szExeFile;
  return {};
}

}  // namespace

Win32Platform::Win32Platform() : lastTick_(GetTickCount()), ticks_(lastTick_) {}

Win32Platform::~Win32Platform() {
  if (winsockStarted_) WSACleanup();
}

bool Win32Platform::Fail(std::uint32_t code, const std::wstring &path) {
  lastError_ = code;
  lastPath_ = path;
  return false;
}

// ---- Files

PathKind Win32Platform::KindOf(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kNone;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder : PathKind::kFile;
}

bool Win32Platform::MakeFolder(const std::wstring &path) {
  return CreateDirectoryW(path.c_str(), nullptr) || Fail(GetLastError());
}

bool Win32Platform::Rename(const std::wstring &from, const std::wstring &to) {
  return MoveFileW(from.c_str(), to.c_str()) || Fail(GetLastError());
}

bool Win32Platform::ReplaceFile(const std::wstring &from, const std::wstring &to) {
  ClearReadOnly(to);
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) || Fail(GetLastError());
}

bool Win32Platform::CopyNewFile(const std::wstring &from, const std::wstring &to) {
  return CopyFileW(from.c_str(), to.c_str(), TRUE) || Fail(GetLastError());
}

bool Win32Platform::RemoveFile(const std::wstring &path) {
  ClearReadOnly(path);
  return DeleteFileW(path.c_str()) || Fail(GetLastError());
}

std::optional<std::string> Win32Platform::ReadFile(const std::wstring &path, std::size_t limit) {
  const Handle file = Owned(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.get(), &size)) {
    Fail(GetLastError());
    return std::nullopt;
  }
  if (static_cast<std::uint64_t>(size.QuadPart) > limit) return std::nullopt;
  // Never more than the size seen, so a file still growing cannot pass the limit.
  std::string bytes;
  if (!ReadUpTo(file.get(), static_cast<std::uint64_t>(size.QuadPart), bytes)) {
    Fail(GetLastError());
    return std::nullopt;
  }
  return bytes;
}

bool Win32Platform::WriteFile(const std::wstring &path, const std::string &bytes) {
  // CREATE_ALWAYS refuses a hidden or system file unless asked for the same attributes.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  const Handle file = Owned(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  return (file && WriteAll(file.get(), bytes)) || Fail(GetLastError());
}

bool Win32Platform::AppendFile(const std::wstring &path, const std::string &bytes) {
  const Handle file = Owned(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return (file && WriteAll(file.get(), bytes)) || Fail(GetLastError());
}

std::vector<std::wstring> Win32Platform::Matching(const std::wstring &pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  const FindHandle find = FindFirst(pattern, entry);
  if (!find) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) Fail(GetLastError());
    return names;
  }
  do
    if (!IsDots(entry.cFileName)) names.push_back(entry.cFileName);
  while (FindNextFileW(find.get(), &entry));
  return names;
}

std::uint64_t Win32Platform::FolderSize(const std::wstring &folder) { return TreeSize(folder); }

std::optional<std::uint64_t> Win32Platform::SizeOf(const std::wstring &path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool Win32Platform::InUse(const std::wstring &path) {
  // Open with no sharing at all: any other open handle refuses it.
  const Handle file = Owned(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !file && GetLastError() == ERROR_SHARING_VIOLATION;
}

DiskSpace Win32Platform::Disk(const std::wstring &folder) {
  const std::wstring root = !folder.empty() && folder.back() == L'\\' ? folder : folder + L"\\";
  ULARGE_INTEGER available{}, total{};
  if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr)) {
    Fail(GetLastError());
    return {};
  }
  return {available.QuadPart, total.QuadPart};
}

bool Win32Platform::CopyFolder(const std::wstring &from, const std::wstring &to) {
  Failure failure;
  return CopyTree(from, to, failure) || Fail(failure.code, failure.path);
}

void Win32Platform::RemoveFolder(const std::wstring &folder) {
  // A junction by the name goes alone: what it points at is not ours.
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    RemoveDirectoryW(folder.c_str());
  else
    RemoveTree(folder);
}

std::wstring Win32Platform::ErrorText() {
  if (lastError_ == 0) return {};
  const std::wstring words = SystemText(lastError_);
  return lastPath_.empty() ? words : lastPath_ + L": " + words;
}

std::string Win32Platform::Encode(const std::wstring &text) { return EncodeAnsi(text); }

// ---- Processes

ToolRun Win32Platform::Run(const std::wstring &program, const std::wstring &arguments,
                           const std::wstring &outputFile) {
  ToolRun run;
  // Inheritable only these two, and only for this call: the tool gets nothing else of ours.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const Handle log = Owned(CreateFileW(outputFile.c_str(), FILE_APPEND_DATA,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!log) {
    run.output = EncodeAnsi(outputFile + L": " + SystemText(GetLastError()));
    return run;
  }
  const Handle nul = Owned(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                       OPEN_EXISTING, 0, nullptr));
  if (!nul) {
    run.output = EncodeAnsi(SystemText(GetLastError()));
    return run;
  }
  // Read back from where the log ends now: what the tool adds is its output.
  const Handle reader = Owned(CreateFileW(outputFile.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER before{};
  const bool canReadBack = reader && GetFileSizeEx(reader.get(), &before);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul.get();
  startup.hStdOutput = log.get();
  startup.hStdError = log.get();
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    run.output = EncodeAnsi(SystemText(GetLastError()));
    return run;
  }
  run.started = true;
  const Handle processHandle(process.hProcess), threadHandle(process.hThread);
  // A tool still running after the wait is left to finish on its own.
  if (WaitForSingleObject(process.hProcess, kToolWaitMilliseconds) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    run.finished = GetExitCodeProcess(process.hProcess, &exitCode) != FALSE;
    run.exitCode = exitCode;
  }

  LARGE_INTEGER after{};
  if (canReadBack && GetFileSizeEx(reader.get(), &after) && after.QuadPart > before.QuadPart &&
      SetFilePointerEx(reader.get(), before, nullptr, FILE_BEGIN)) {
    const std::uint64_t appended = static_cast<std::uint64_t>(after.QuadPart - before.QuadPart);
    ReadUpTo(reader.get(), std::min(appended, kOutputLimit), run.output);
  }
  return run;
}

void Win32Platform::ShowFile(const std::wstring &path) {
  std::wstring folder = WindowsFolder();
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  const std::wstring notepad = folder + L"\\notepad.exe";
  std::wstring commandLine = L"\"" + notepad + L"\" \"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(notepad.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    Fail(GetLastError(), notepad);
    return;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// ---- Services

std::vector<ServiceInfo> Win32Platform::Services() {
  const ServiceHandle manager = OpenManager(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
  if (!manager) throw NoServiceManager{L"the service manager", SystemText(GetLastError())};
  std::vector<ServiceInfo> found;
  std::vector<BYTE> buffer(64 * 1024);
  DWORD resume = 0;
  for (;;) {
    DWORD needed = 0, count = 0;
    const bool done = EnumServicesStatusExW(manager.get(), SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL,
                                            buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count,
                                            &resume, nullptr);
    const DWORD code = done ? ERROR_SUCCESS : GetLastError();
    if (!done && code != ERROR_MORE_DATA) throw NoServiceManager{L"the list of services", SystemText(code)};
    const auto *services = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW *>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      ServiceInfo info;
      info.name = services[i].lpServiceName;
      if (!IsBundleServiceName(info.name)) continue;
      info.state = services[i].ServiceStatusProcess.dwCurrentState;
      // One removed since the list was read is gone; one we may not read is listed as it is.
      const ServiceHandle service = OpenOne(manager.get(), info.name, SERVICE_QUERY_CONFIG);
      if (!service && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) continue;
      if (service) ReadConfig(service.get(), info);
      found.push_back(std::move(info));
    }
    if (done) return found;
    // Not even one entry fitted: the next call needs the room it asked for.
    if (count == 0) buffer.resize(std::max<std::size_t>(needed, buffer.size() * 2));
  }
}

ServiceLookup Win32Platform::Service(const std::wstring &name) {
  const ServiceHandle manager = OpenManager(SC_MANAGER_CONNECT);
  if (!manager) throw NoServiceManager{L"the service manager", SystemText(GetLastError())};
  ServiceLookup lookup;
  lookup.service.name = name;
  const ServiceHandle service = OpenOne(manager.get(), name, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS);
  if (!service) {
    const DWORD code = GetLastError();
    lookup.outcome = code == ERROR_SERVICE_DOES_NOT_EXIST || code == ERROR_INVALID_NAME ? Lookup::kMissing
                                                                                        : Lookup::kUnreadable;
    Fail(code);
    return lookup;
  }
  SERVICE_STATUS status{};
  if (!ReadConfig(service.get(), lookup.service) || !QueryServiceStatus(service.get(), &status)) {
    Fail(GetLastError());
    lookup.outcome = Lookup::kUnreadable;
    return lookup;
  }
  lookup.service.state = status.dwCurrentState;
  lookup.outcome = Lookup::kFound;
  return lookup;
}

bool Win32Platform::SetStartOnDemand(const std::wstring &name) {
  const ServiceHandle manager = OpenManager(SC_MANAGER_CONNECT);
  if (!manager) return Fail(GetLastError());
  const ServiceHandle service = OpenOne(manager.get(), name, SERVICE_CHANGE_CONFIG);
  return (service && ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) ||
         Fail(GetLastError());
}

bool Win32Platform::SetEnvironment(const std::wstring &name, const std::vector<std::wstring> &variables) {
  // Opened, not created: a service that is not there gets no key of its own from us.
  const std::wstring keyPath = L"SYSTEM\\CurrentControlSet\\Services\\" + name;
  HKEY opened = nullptr;
  const LONG openResult = RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_SET_VALUE, &opened);
  if (openResult != ERROR_SUCCESS) return Fail(static_cast<DWORD>(openResult));
  const KeyHandle key(opened);
  std::wstring data;
  for (const std::wstring &variable : variables) {
    if (variable.empty()) continue;  // an empty string would end the list there
    data += variable;
    data += L'\0';
  }
  data += L'\0';
  if (data.size() == 1) data += L'\0';  // an empty list is still two NULs
  const LONG setResult = RegSetValueExW(key.get(), L"Environment", 0, REG_MULTI_SZ,
                                        reinterpret_cast<const BYTE *>(data.data()),
                                        static_cast<DWORD>(data.size() * sizeof(wchar_t)));
  return setResult == ERROR_SUCCESS || Fail(static_cast<DWORD>(setResult));
}

bool Win32Platform::StartService(const std::wstring &name) {
  const ServiceHandle manager = OpenManager(SC_MANAGER_CONNECT);
  if (!manager) return Fail(GetLastError());
  const ServiceHandle service = OpenOne(manager.get(), name, SERVICE_START);
  if (service && StartServiceW(service.get(), 0, nullptr)) return true;
  const DWORD code = GetLastError();
  return code == ERROR_SERVICE_ALREADY_RUNNING || Fail(code);
}

bool Win32Platform::RequestStop(const std::wstring &name) {
  const ServiceHandle manager = OpenManager(SC_MANAGER_CONNECT);
  if (!manager) return Fail(GetLastError());
  const ServiceHandle service = OpenOne(manager.get(), name, SERVICE_STOP);
  SERVICE_STATUS status{};
  return (service && ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) || Fail(GetLastError());
}

bool Win32Platform::RemoveService(const std::wstring &name) {
  const ServiceHandle manager = OpenManager(SC_MANAGER_CONNECT);
  if (!manager) return Fail(GetLastError());
  const ServiceHandle service = OpenOne(manager.get(), name, DELETE);
  if (service && DeleteService(service.get())) return true;
  // A service may remove itself as it stops: gone is gone.
  const DWORD code = GetLastError();
  return code == ERROR_SERVICE_MARKED_FOR_DELETE || code == ERROR_SERVICE_DOES_NOT_EXIST || Fail(code);
}

// ---- The machine

PortUse Win32Platform::Port(std::uint16_t port) {
  PortUse use;
  if (!winsockStarted_) {
    WSADATA wsa;
    winsockStarted_ = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    if (!winsockStarted_) return use;
  }
  // Taken when it cannot be bound exclusively on every interface, whoever holds it.
  const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (probe == INVALID_SOCKET) return use;
  BOOL exclusive = TRUE;
  setsockopt(probe, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&exclusive), sizeof exclusive);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  use.taken = bind(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) == SOCKET_ERROR;
  closesocket(probe);
  if (!use.taken) return use;
  use.pid = ListenerProcess(port);
  if (use.pid != 0) use.program = ProcessName(use.pid);
  return use;
}

bool Win32Platform::IsAdministrator() {
  // Under UAC an unelevated administrator holds the group deny-only, and this says no: right,
  // as such a token cannot manage services either.
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                0, 0, &administrators))
    return false;
  BOOL member = FALSE;
  if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
  FreeSid(administrators);
  return member != FALSE;
}

std::wstring Win32Platform::WindowsDescription() {
  // GetVersionExW reports 6.2 on 8.1 and later to programs without a manifest saying otherwise.
  using RtlGetVersionFunction = LONG(WINAPI *)(OSVERSIONINFOW *);
  std::wstring description = L"unknown version";
  if (const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
    // Through void (*)(): a FARPROC cast straight to another function type draws a warning.
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (rtlGetVersion && rtlGetVersion(&version) == 0) {
      description = std::to_wstring(version.dwMajorVersion) + L"." + std::to_wstring(version.dwMinorVersion) + L"." +
                    std::to_wstring(version.dwBuildNumber);
      if (version.szCSDVersion[0]) description += std::wstring(L" (") + version.szCSDVersion + L")";
    }
  }
  SYSTEM_INFO system{};
  GetNativeSystemInfo(&system);
  const WORD architecture = system.wProcessorArchitecture;
  const bool wide = architecture == PROCESSOR_ARCHITECTURE_AMD64 || architecture == PROCESSOR_ARCHITECTURE_IA64 ||
                    architecture == PROCESSOR_ARCHITECTURE_ARM64;
  return description + (wide ? L", 64-bit" : L", 32-bit");
}

std::wstring Win32Platform::WindowsFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const UINT length = GetSystemWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length == 0) return {};
    if (length < folder.size()) return folder.substr(0, length);
    folder.resize(length);
  }
}

LocalTime Win32Platform::Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

std::uint64_t Win32Platform::Milliseconds() {
  // Unsigned subtraction carries across a wrap, as long as we are asked once in 49 days.
  const std::uint32_t tick = GetTickCount();
  ticks_ += static_cast<std::uint32_t>(tick - lastTick_);
  lastTick_ = tick;
  return ticks_;
}

void Win32Platform::Sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

}  // namespace bundlectl
