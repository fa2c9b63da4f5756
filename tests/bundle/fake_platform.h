// An in-memory Windows for the bundle program: files and folders named as Windows names
// them (ASCII letters in either case), scripted tools, a service manager whose services
// start, hang or vanish as a test says, taken ports, and a clock that moves only when
// the program sleeps.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform.h"

namespace bundletest {

// Orders names as Windows compares them: ASCII letters in either case are one.
struct NoCase {
  bool operator()(const std::wstring &a, const std::wstring &b) const;
};

bool SameName(const std::wstring &a, const std::wstring &b);
bool StartsWithName(const std::wstring &text, const std::wstring &prefix);

// A service and how it answers.
struct FakeService {
  bundlectl::ServiceInfo info;
  std::vector<std::wstring> environment;
  bool environmentSet = false;
  int startPendingPolls = 0;    // lookups that still see START_PENDING after a start
  bool refusesToStart = false;  // its process ends at once: STOPPED
  bool hangsOnStop = false;     // stays STOP_PENDING for ever
  bool goneOnStop = false;      // removes itself as it stops
  bool onDemandFails = false;   // its start type cannot be changed
  std::uint16_t listensOn = 0;  // the port it holds while running (a MySQL's: 667)
  int closedPortPolls = 0;      // port checks that still find it closed while running (upgrading)
};

struct ToolCall {
  std::wstring program, arguments;
};

// A tool that ran to its end with this code and output.
bundlectl::ToolRun Exited(std::uint32_t code, std::string output = {});
// A tool the system would not start; `why` in the system's words.
bundlectl::ToolRun CannotStart(std::string why);

class FakePlatform : public bundlectl::Platform {
 public:
  using Tool = std::function<bundlectl::ToolRun(const std::wstring &arguments, FakePlatform &machine)>;

  // ---- Staging and looking, for the tests; parents are made as needed.
  void AddFolder(const std::wstring &path);
  void AddFile(const std::wstring &path, const std::string &bytes);
  // The file's bytes, or nothing for a folder or no entry.
  std::optional<std::string> Contents(const std::wstring &path) const;
  std::string Text(const std::wstring &path) const { return Contents(path).value_or(""); }
  // Everything under a folder, by path relative to it; folders hold "<folder>".
  std::map<std::wstring, std::string> Tree(const std::wstring &folder) const;

  // The tool run for `program` whose arguments begin with `firstWords` (empty: any); the
  // latest registration that fits wins, so a test overrides one call of a good tool.
  void OnRun(const std::wstring &program, Tool tool) { OnRun(program, L"", std::move(tool)); }
  void OnRun(const std::wstring &program, const std::wstring &firstWords, Tool tool);

  FakeService &AddService(const std::wstring &name, const std::wstring &commandLine, std::uint32_t state,
                          bool startsAtBoot);
  FakeService *FindService(const std::wstring &name);
  // How a service not made yet will behave once a tool installs it.
  FakeService &Plan(const std::wstring &name) { return plans_[name]; }

  // ---- The machine's state, set by tests.
  std::set<std::wstring, NoCase> held;        // open elsewhere: no write, replace, move or removal
  std::set<std::wstring, NoCase> unreadable;  // no read, no copy
  bool diskFull = false;                      // every write and copy fails
  std::uint64_t freeSpace = 1ull << 40;
  std::uint64_t diskSize = 1ull << 41;
  bool noServiceManager = false;
  std::map<std::wstring, FakeService, NoCase> services;
  std::map<std::uint16_t, bundlectl::PortUse> ports;
  bool administrator = true;
  bundlectl::LocalTime now{2026, 3, 14, 9, 26, 53, 120};
  std::uint64_t clock = 5000;

  // ---- What the program did.
  std::vector<ToolCall> runs;
  std::vector<std::wstring> shown;
  std::vector<std::wstring> startRequests;
  std::vector<std::wstring> removedServices;
  std::vector<std::wstring> removedFolders;

  // ---- Platform
  bundlectl::PathKind KindOf(const std::wstring &path) override;
  bool MakeFolder(const std::wstring &path) override;
  bool Rename(const std::wstring &from, const std::wstring &to) override;
  bool ReplaceFile(const std::wstring &from, const std::wstring &to) override;
  bool CopyNewFile(const std::wstring &from, const std::wstring &to) override;
  bool RemoveFile(const std::wstring &path) override;
  std::optional<std::string> ReadFile(const std::wstring &path, std::size_t limit) override;
  bool WriteFile(const std::wstring &path, const std::string &bytes) override;
  bool AppendFile(const std::wstring &path, const std::string &bytes) override;
  std::vector<std::wstring> Matching(const std::wstring &pattern) override;
  std::uint64_t FolderSize(const std::wstring &folder) override;
  std::optional<std::uint64_t> SizeOf(const std::wstring &path) override;
  bool InUse(const std::wstring &path) override;
  bundlectl::DiskSpace Disk(const std::wstring &folder) override;
  bool CopyFolder(const std::wstring &from, const std::wstring &to) override;
  void RemoveFolder(const std::wstring &folder) override;
  std::wstring ErrorText() override { return error_; }
  std::string Encode(const std::wstring &text) override;

  bundlectl::ToolRun Run(const std::wstring &program, const std::wstring &arguments,
                         const std::wstring &outputFile) override;
  void ShowFile(const std::wstring &path) override { shown.push_back(path); }

  std::vector<bundlectl::ServiceInfo> Services() override;
  bundlectl::ServiceLookup Service(const std::wstring &name) override;
  bool SetStartOnDemand(const std::wstring &name) override;
  bool SetEnvironment(const std::wstring &name, const std::vector<std::wstring> &variables) override;
  bool StartService(const std::wstring &name) override;
  bool RequestStop(const std::wstring &name) override;
  bool RemoveService(const std::wstring &name) override;

  bundlectl::PortUse Port(std::uint16_t port) override;
  bool IsAdministrator() override { return administrator; }
  std::wstring WindowsDescription() override { return L"10.0.19045, 64-bit"; }
  std::wstring WindowsFolder() override { return L"C:\\Windows"; }
  bundlectl::LocalTime Now() override { return now; }
  std::uint64_t Milliseconds() override { return clock; }
  void Sleep(std::uint32_t milliseconds) override { clock += milliseconds; }

 private:
  struct Entry {
    bool folder = false;
    std::string bytes;
  };
  using Entries = std::map<std::wstring, Entry, NoCase>;

  bool Fail(const std::wstring &words);
  const Entry *Find(const std::wstring &path) const;
  bool IsFolder(const std::wstring &path) const;
  // Paths of the entries below a folder, parents before children.
  std::vector<std::wstring> Below(const std::wstring &folder) const;
  bool AnyHeld(const std::wstring &path) const;
  // Why a write to `path` fails, or nothing.
  std::optional<std::wstring> CannotWrite(const std::wstring &path) const;
  // Observes a service as a lookup does: one still starting settles after its polls.
  void Observe(FakeService &service);

  Entries entries_;
  std::map<std::wstring, std::vector<std::pair<std::wstring, Tool>>, NoCase> tools_;
  std::map<std::wstring, FakeService, NoCase> plans_;
  std::wstring error_;
};

}  // namespace bundletest
