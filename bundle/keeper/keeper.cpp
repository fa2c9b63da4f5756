// keeper.exe: keeps what a user made, for the bundle's scripts; the bundle is the folder
// above the Ext folder this program lies in.
//   data            before MySQL starts: data\mysql is the data folder. One left in MySQL\data
//                   (by an earlier bundle, or brought by a server's zip) becomes it while there
//                   is none, and is never copied over it. When the server about to run
//                   (Ext\T_MysqlVersion.txt, its --version line) is not the one that last ran on
//                   the data (data\mysql-server.txt), the data is copied aside first. Exits 1 when
//                   the data folder cannot be used, 2 when the change needs a copy and none could
//                   be made; the data is then as it was.
//   refused         after MySQL would not start: exits 1, saying why and the way back, when the
//                   server is not the one that last ran on the data.
//   ran             after MySQL started: records its version line beside the data.
//   configs-record  right after the panel wrote the configs: their fingerprints, Ext\T_Configs.txt.
//   configs-keep    a config changed since is copied beside itself under a name that says when
//                   and why; said here and in Ext\T_Kept.txt, which the next start log shows.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "helper_edge.h"
#include "kept_files.h"
#include "server_version.h"

namespace {

using namespace keeper;

// Room a copy leaves the server beside the data's own size: an upgrade writes too.
constexpr unsigned long long kCopyMargin = 64ull << 20;
constexpr const wchar_t *kConfigs[] = {L"PHP\\php.ini", L"apache\\conf\\httpd.conf", L"MySQL\\my.ini"};
constexpr const wchar_t *kSettingsFolders[] = {L"conf\\php\\*.ini", L"conf\\apache\\*.conf", L"conf\\mysql\\*.cnf"};

std::wstring Widen(const std::string &text) { return std::wstring(text.begin(), text.end()); }

// The folder above the Ext folder this program lies in.
std::wstring Bundle() {
  std::wstring path = OwnPath();
  for (int up = 0; up < 2; ++up) path.resize(std::min(path.size(), path.find_last_of(L'\\')));
  return path;
}

DWORD Attributes(const std::wstring &path) { return GetFileAttributesW(path.c_str()); }
bool IsFolder(const std::wstring &path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
bool Exists(const std::wstring &path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

std::optional<std::string> ReadSmallFile(const std::wstring &path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

bool WriteSmallFile(const std::wstring &path, const std::string &bytes, bool append) {
  const HANDLE file = CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  append ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool done = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
  CloseHandle(file);
  return done;
}

std::string Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return Timestamp(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

std::optional<ServerVersion> VersionIn(const std::wstring &path) {
  const std::optional<std::string> text = ReadSmallFile(path);
  return text ? ParseVersionLine(text->substr(0, text->find_first_of("\r\n"))) : std::nullopt;
}

// The server that last ran on the data, and the one about to.
struct Servers {
  std::optional<ServerVersion> wrote, now;
};
Servers ServersOf(const std::wstring &bundle) {
  return {VersionIn(bundle + L"\\data\\mysql-server.txt"), VersionIn(bundle + L"\\Ext\\T_MysqlVersion.txt")};
}

unsigned long long FolderSize(const std::wstring &folder) {
  unsigned long long size = 0;
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      size += FolderSize(folder + L"\\" + name);
    else
      size += (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return size;
}

void RemoveTree(const std::wstring &folder) {
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

// Copies the folder whole; on the first failure says which file and why, and stops.
bool CopyTree(const std::wstring &from, const std::wstring &to) {
  if (!CreateDirectoryW(to.c_str(), nullptr)) {
    PrintLine(L"could not make " + to + L": " + SystemText(GetLastError()));
    return false;
  }
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return true;
  bool copied = true;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      copied = CopyTree(from + L"\\" + name, to + L"\\" + name);
    } else if (!CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), TRUE)) {
      PrintLine(L"could not copy " + from + L"\\" + name + L": " + SystemText(GetLastError()));
      copied = false;
    }
  } while (copied && FindNextFileW(find, &entry));
  FindClose(find);
  return copied;
}

// data\mysql, made from a MySQL\data left by an earlier bundle or a server's zip while there is none.
int SettleDataFolder(const std::wstring &bundle) {
  const std::wstring root = bundle + L"\\data", data = root + L"\\mysql", old = bundle + L"\\MySQL\\data";
  if (Exists(root) && !IsFolder(root)) {
    PrintLine(L"data is a file, not a folder: move it away, and the data folder is made there");
    return 1;
  }
  if (Exists(data) && !IsFolder(data)) {
    PrintLine(L"data\\mysql is a file, not a folder: MySQL's data cannot go there; move the file away");
    return 1;
  }
  if (IsFolder(data)) {
    if (IsFolder(old))
      PrintLine(L"MySQL\\data is left as it is: data\\mysql holds the data in use, and a data folder a server's "
                L"zip brings is never copied over it");
    return 0;
  }
  if (!IsFolder(root) && !CreateDirectoryW(root.c_str(), nullptr)) {
    PrintLine(L"could not make the folder data: " + SystemText(GetLastError()));
    return 1;
  }
  if (!IsFolder(old)) return 0;
  if (!MoveFileW(old.c_str(), data.c_str())) {
    PrintLine(L"could not move MySQL\\data to data\\mysql: " + SystemText(GetLastError()) +
              L"; nothing was changed");
    return 1;
  }
  PrintLine(L"ok data: MySQL\\data moved to data\\mysql, outside the server's folder, where replacing MySQL cannot reach it");
  return 0;
}

int Data() {
  const std::wstring bundle = Bundle();
  if (const int settled = SettleDataFolder(bundle)) return settled;
  const std::wstring data = bundle + L"\\data\\mysql";
  const Servers servers = ServersOf(bundle);
  if (!IsFolder(data) || !servers.wrote || !servers.now) return 0;
  const DataChange change = ChangeBetween(*servers.wrote, *servers.now);
  if (change == DataChange::kNone) return 0;
  PrintLine(L"data: last run by " + Widen(Describe(*servers.wrote)) + L", now " + Widen(Describe(*servers.now)));

  const std::wstring copyName = Widen(DataCopyName(*servers.wrote, Now()));
  const unsigned long long size = FolderSize(data);
  ULARGE_INTEGER free{};
  GetDiskFreeSpaceExW((bundle + L"\\data\\").c_str(), &free, nullptr, nullptr);
  bool copied = false;
  if (free.QuadPart < size + kCopyMargin) {
    PrintLine(L"no room for a copy of data\\mysql: it holds " + std::to_wstring(size >> 20) + L" MB, and " +
              std::to_wstring(free.QuadPart >> 20) + L" MB are free (" + std::to_wstring(kCopyMargin >> 20) +
              L" MB more are kept for the server)");
  } else {
    copied = CopyTree(data, bundle + L"\\data\\" + copyName);
    if (!copied) RemoveTree(bundle + L"\\data\\" + copyName);
  }
  if (copied) {
    PrintLine(L"ok copy: data\\" + copyName + L" holds the data as " + Widen(Describe(*servers.wrote)) +
              L" left it; to go back, put that server in the MySQL folder and this copy in place of data\\mysql");
    return 0;
  }
  if (SafeWithoutCopy(change)) {
    PrintLine(L"warning copy: going on without a copy, as the same major line reads the data as it is");
    return 0;
  }
  PrintLine(L"MySQL is not started: " + Widen(Describe(*servers.now)) + L" would change data that " +
            Widen(Describe(*servers.wrote)) + L" wrote, and no copy of it could be kept; data\\mysql is untouched");
  return 2;
}

// The newest copy of the data as that server left it, or nothing.
std::wstring NewestCopy(const std::wstring &bundle, const ServerVersion &wrote) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  const std::wstring pattern = bundle + L"\\data\\" + Widen(DataCopyName(wrote, "*"));
  const HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return {};
  do names.push_back(entry.cFileName);
  while (FindNextFileW(find, &entry));
  FindClose(find);
  return *std::max_element(names.begin(), names.end());
}

int Refused() {
  const std::wstring bundle = Bundle();
  const Servers servers = ServersOf(bundle);
  if (!servers.wrote || !servers.now) return 0;
  const DataChange change = ChangeBetween(*servers.wrote, *servers.now);
  if (change == DataChange::kNone) return 0;
  const std::wstring wrote = Widen(Describe(*servers.wrote));
  const std::wstring copy = NewestCopy(bundle, *servers.wrote);
  PrintLine(L"FAILED data-version: " + Widen(Describe(*servers.now)) + L" did not start on data last run by " + wrote +
            L": " + Widen(WhyRefused(change)) + L". The way back: put " + wrote + L" back in the MySQL folder" +
            (copy.empty() ? L"" : L", and data\\" + copy + L" in place of data\\mysql"));
  return 1;
}

int Ran() {
  const std::wstring bundle = Bundle();
  const std::optional<std::string> line = ReadSmallFile(bundle + L"\\Ext\\T_MysqlVersion.txt");
  if (!line || !ParseVersionLine(line->substr(0, line->find_first_of("\r\n")))) return 0;
  if (!WriteSmallFile(bundle + L"\\data\\mysql-server.txt", *line, false)) {
    PrintLine(L"warning data: could not record the server beside the data: " + SystemText(GetLastError()));
    return 1;
  }
  return 0;
}

std::vector<ConfigPrint> CurrentPrints(const std::wstring &bundle) {
  std::vector<ConfigPrint> prints;
  for (const wchar_t *config : kConfigs)
    if (const std::optional<std::string> bytes = ReadSmallFile(bundle + L"\\" + config))
      prints.push_back({EncodeAnsi(config), Fingerprint(*bytes)});
  return prints;
}

int ConfigsRecord() {
  const std::wstring bundle = Bundle();
  return WriteSmallFile(bundle + L"\\Ext\\T_Configs.txt", FormatConfigPrints(CurrentPrints(bundle)), false) ? 0 : 1;
}

int ConfigsKeep() {
  const std::wstring bundle = Bundle();
  const std::optional<std::string> record = ReadSmallFile(bundle + L"\\Ext\\T_Configs.txt");
  const std::vector<ConfigPrint> recorded = record ? ParseConfigPrints(*record) : std::vector<ConfigPrint>{};
  const std::vector<ConfigPrint> current = CurrentPrints(bundle);
  const std::string when = Now();
  int failures = 0;
  for (std::size_t i = 0; i < std::size(kConfigs); ++i) {
    const std::string path = EncodeAnsi(kConfigs[i]);
    const auto now = std::find_if(current.begin(), current.end(), [&](const ConfigPrint &p) { return p.path == path; });
    if (now == current.end() || std::find(recorded.begin(), recorded.end(), *now) != recorded.end()) continue;
    const std::string kept = EditedName(path, when);
    // Without a record (a bundle from before records, a server's own config) it may be anyone's.
    const std::wstring why = record ? L", changed since the panel wrote it, as " : L", which the panel has no record of writing, as ";
    const std::wstring line = CopyFileW((bundle + L"\\" + kConfigs[i]).c_str(), (bundle + L"\\" + Widen(kept)).c_str(), TRUE)
        ? L"kept " + Widen(path) + why + Widen(kept) + L"; settings of your own belong in " + kSettingsFolders[i] +
              L", which no Start rewrites"
        : L"warning kept: could not keep " + Widen(path) + L" as " + Widen(kept) + L": " + SystemText(GetLastError());
    failures += line.rfind(L"warning", 0) == 0;
    PrintLine(line);
    WriteSmallFile(bundle + L"\\Ext\\T_Kept.txt", EncodeAnsi(line) + "\r\n", true);
  }
  // Kept once: a second Stop before the next Start finds nothing new.
  if (!WriteSmallFile(bundle + L"\\Ext\\T_Configs.txt", FormatConfigPrints(current), false)) ++failures;
  return failures ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  const std::wstring command = argc == 2 ? argv[1] : L"";
  if (command == L"data") return Data();
  if (command == L"refused") return Refused();
  if (command == L"ran") return Ran();
  if (command == L"configs-record") return ConfigsRecord();
  if (command == L"configs-keep") return ConfigsKeep();
  PrintLine(L"usage: keeper.exe data | refused | ran | configs-record | configs-keep");
  return 3;
}
