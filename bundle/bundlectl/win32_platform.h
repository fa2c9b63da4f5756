// The real Windows behind Platform. Only what XP SP3 (x86) and Vista (x64) export is
// used; the bundle must run there too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

namespace bundlectl {

class Win32Platform final : public Platform {
 public:
  Win32Platform();
  ~Win32Platform() override;
  Win32Platform(const Win32Platform &) = delete;
  Win32Platform &operator=(const Win32Platform &) = delete;

  PathKind KindOf(const std::wstring &path) override;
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
  DiskSpace Disk(const std::wstring &folder) override;
  bool CopyFolder(const std::wstring &from, const std::wstring &to) override;
  void RemoveFolder(const std::wstring &folder) override;
  std::wstring ErrorText() override;
  std::string Encode(const std::wstring &text) override;

  ToolRun Run(const std::wstring &program, const std::wstring &arguments,
              const std::wstring &outputFile) override;
  void ShowFile(const std::wstring &path) override;

  std::vector<ServiceInfo> Services() override;
  ServiceLookup Service(const std::wstring &name) override;
  bool SetStartOnDemand(const std::wstring &name) override;
  bool SetEnvironment(const std::wstring &name, const std::vector<std::wstring> &variables) override;
  bool StartService(const std::wstring &name) override;
  bool RequestStop(const std::wstring &name) override;
  bool RemoveService(const std::wstring &name) override;

  PortUse Port(std::uint16_t port) override;
  bool IsAdministrator() override;
  std::wstring WindowsDescription() override;
  std::wstring WindowsFolder() override;
  LocalTime Now() override;
  std::uint64_t Milliseconds() override;
  void Sleep(std::uint32_t milliseconds) override;

 private:
  // Remembers a failure for ErrorText; always false, so a caller can return it.
  bool Fail(std::uint32_t code, const std::wstring &path = {});

  std::uint32_t lastError_ = 0;
  std::wstring lastPath_;  // set only where the caller cannot know which file failed
  // GetTickCount wraps after 49.7 days and XP has no GetTickCount64.
  std::uint32_t lastTick_ = 0;
  std::uint64_t ticks_ = 0;
  bool winsockStarted_ = false;
};

}  // namespace bundlectl
