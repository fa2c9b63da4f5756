// What the bundle's program needs of Windows, behind one seam: files, tools, services,
// ports and the clock. The Win32 side (win32_platform.*) is thin; the native tests stage
// a full disk, a crashed tool or a service still starting with a fake one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bundlectl {

enum class PathKind { kNone, kFile, kFolder };

// A tool run to its end, its output appended to a file (the log) as it went.
struct ToolRun {
  bool started = false;        // false: it could not be started; `output` says why
  bool finished = false;       // false: still running when the wait ended
  std::uint32_t exitCode = 0;  // exactly as the process ended, NTSTATUS codes included
  std::string output;          // what it printed, in the code page, as appended
};

// The service manager's states, by their Windows values.
enum ServiceState : std::uint32_t {
  kStopped = 1,
  kStartPending = 2,
  kStopPending = 3,
  kRunning = 4,
};

struct ServiceInfo {
  std::wstring name;
  std::uint32_t state = 0;
  std::wstring commandLine;  // as the service manager starts it, variables expanded
  bool startsAtBoot = false;
};

enum class Lookup { kFound, kMissing, kUnreadable };
struct ServiceLookup {
  Lookup outcome = Lookup::kMissing;
  ServiceInfo service;
};

// Who holds a TCP port, when someone does.
struct PortUse {
  bool taken = false;
  std::uint32_t pid = 0;     // 0 when the holder could not be found
  std::wstring program;      // its file name, when known
};

struct DiskSpace {
  std::uint64_t free = 0;   // what this program may still write
  std::uint64_t total = 0;
};

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The service manager would not answer: a verb cannot go on without it.
struct NoServiceManager {
  std::wstring what;   // what could not be read
  std::wstring why;    // the system's words
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Files. Paths are full. Nothing here deletes or overwrites unless its name says so.
  virtual PathKind KindOf(const std::wstring &path) = 0;
  virtual bool MakeFolder(const std::wstring &path) = 0;
  // Renames a file or folder; fails when the target exists.
  virtual bool Rename(const std::wstring &from, const std::wstring &to) = 0;
  // Moves a file over another, read-only or not.
  virtual bool ReplaceFile(const std::wstring &from, const std::wstring &to) = 0;
  // Copies a file; fails when the target exists.
  virtual bool CopyNewFile(const std::wstring &from, const std::wstring &to) = 0;
  virtual bool RemoveFile(const std::wstring &path) = 0;
  // The whole file, or nothing when it is missing, unreadable or longer than `limit`.
  virtual std::optional<std::string> ReadFile(const std::wstring &path, std::size_t limit) = 0;
  // Creates or truncates, then writes; false when any of it failed.
  virtual bool WriteFile(const std::wstring &path, const std::string &bytes) = 0;
  virtual bool AppendFile(const std::wstring &path, const std::string &bytes) = 0;
  // Names (not paths) of the entries matching a pattern such as "D:\web\data\mysql-copy-*".
  virtual std::vector<std::wstring> Matching(const std::wstring &pattern) = 0;
  // A file's size in bytes, or nothing when there is no such file.
  virtual std::optional<std::uint64_t> SizeOf(const std::wstring &path) = 0;
  // Whether another program holds the file open.
  virtual bool InUse(const std::wstring &path) = 0;
  virtual std::uint64_t FolderSize(const std::wstring &folder) = 0;
  virtual DiskSpace Disk(const std::wstring &folder) = 0;
  // Copies what a folder holds into `to`, an empty folder this run has just made; false at
  // the first failure, saying why in ErrorText. A junction inside fails it: never followed.
  virtual bool CopyFolder(const std::wstring &from, const std::wstring &to) = 0;
  // Removes a folder tree; only ever called on one this run made.
  virtual void RemoveFolder(const std::wstring &folder) = 0;
  // The system's words for the last failure of the calls above.
  virtual std::wstring ErrorText() = 0;
  // Text in the system's code page, as the bundle's text files are.
  virtual std::string Encode(const std::wstring &text) = 0;

  // Processes. `program` is a full path; its output goes to the end of `outputFile`.
  virtual ToolRun Run(const std::wstring &program, const std::wstring &arguments,
                      const std::wstring &outputFile) = 0;
  // Opens a text file in Notepad for the person, without waiting.
  virtual void ShowFile(const std::wstring &path) = 0;

  // Services. Services() lists J_Apache_* and J_Mysql_* (any letter case); both it and
  // Service() throw NoServiceManager when the manager will not answer.
  virtual std::vector<ServiceInfo> Services() = 0;
  virtual ServiceLookup Service(const std::wstring &name) = 0;
  virtual bool SetStartOnDemand(const std::wstring &name) = 0;
  // The service's Environment value: one "NAME=value" string each.
  virtual bool SetEnvironment(const std::wstring &name, const std::vector<std::wstring> &variables) = 0;
  virtual bool StartService(const std::wstring &name) = 0;
  virtual bool RequestStop(const std::wstring &name) = 0;
  // Removes a stopped service; a service already gone counts as removed.
  virtual bool RemoveService(const std::wstring &name) = 0;

  // The machine.
  virtual PortUse Port(std::uint16_t port) = 0;
  virtual bool IsAdministrator() = 0;
  virtual std::wstring WindowsDescription() = 0;  // "10.0.19045, 64-bit"
  virtual std::wstring WindowsFolder() = 0;       // C:\Windows
  virtual LocalTime Now() = 0;
  virtual std::uint64_t Milliseconds() = 0;  // a monotonic clock
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};

}  // namespace bundlectl
