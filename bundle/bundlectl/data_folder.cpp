#include "data_folder.h"

#include <algorithm>
#include <vector>

#include "bundle_files.h"
#include "kept_files.h"

namespace bundlectl {
namespace {

// Room a copy leaves the server beside the data's own size: an upgrade writes too.
constexpr std::uint64_t kCopyMargin = 64ull << 20;

std::optional<ServerVersion> DataWrittenBy(Platform &platform, const std::wstring &bundle) {
  const std::optional<std::string> text = platform.ReadFile(Under(bundle, kDataServer), kRecordLimit);
  return text ? ParseVersionOutput(*text) : std::nullopt;
}

std::wstring Described(const ServerVersion &version) { return Widen(Describe(version)); }

// The newest copy of the data as that server left it, or nothing.
std::wstring NewestCopy(Platform &platform, const std::wstring &bundle, const ServerVersion &wrote) {
  std::vector<std::wstring> names = platform.Matching(Under(bundle, kDataRoot) + L"\\" + Widen(DataCopyName(wrote, "*")));
  return names.empty() ? std::wstring() : *std::max_element(names.begin(), names.end());
}

}  // namespace

bool SettleDataFolder(Platform &platform, const std::wstring &bundle, RunLog &log) {
  const std::wstring root = Under(bundle, kDataRoot), data = Under(bundle, kData), old = Under(bundle, kOldData);
  if (platform.KindOf(root) == PathKind::kFile) {
    log.Fail("data", L"data is a file, not a folder: move it away, and the data folder is made there");
    return false;
  }
  if (platform.KindOf(data) == PathKind::kFile) {
    log.Fail("data", L"data\\mysql is a file, not a folder: MySQL's data cannot go there; move the file away");
    return false;
  }
  if (platform.KindOf(data) == PathKind::kFolder) {
    if (platform.KindOf(old) == PathKind::kFolder)
      log.Line(L"MySQL\\data is left as it is: data\\mysql holds the data in use, and a data folder a server's zip "
               L"brings is never copied over it");
    return true;
  }
  if (platform.KindOf(root) == PathKind::kNone && !platform.MakeFolder(root)) {
    log.Fail("data", L"could not make the folder data: " + platform.ErrorText());
    return false;
  }
  if (platform.KindOf(old) != PathKind::kFolder) return true;
  if (!platform.Rename(old, data)) {
    log.Fail("data", L"could not move MySQL\\data to data\\mysql: " + platform.ErrorText() + L"; nothing was changed");
    return false;
  }
  log.Line(L"ok data: MySQL\\data moved to data\\mysql, outside the server's folder, where replacing MySQL cannot reach it");
  return true;
}

bool KeepDataBeforeChange(Platform &platform, const std::wstring &bundle, const std::optional<ServerVersion> &now,
                          RunLog &log) {
  const std::wstring data = Under(bundle, kData);
  const std::optional<ServerVersion> wrote = DataWrittenBy(platform, bundle);
  if (platform.KindOf(data) != PathKind::kFolder || !wrote || !now) return true;
  const DataChange change = ChangeBetween(*wrote, *now);
  if (change == DataChange::kNone) return true;
  log.Line(L"data: last run by " + Described(*wrote) + L", now " + Described(*now));

  const LocalTime time = platform.Now();
  const std::wstring copyName = Widen(DataCopyName(*wrote, Timestamp(time.year, time.month, time.day, time.hour,
                                                                     time.minute, time.second)));
  const std::wstring copy = Under(bundle, kDataRoot) + L"\\" + copyName;
  const std::uint64_t size = platform.FolderSize(data);
  const std::uint64_t free = platform.FreeSpace(Under(bundle, kDataRoot));
  bool copied = false;
  if (free < size + kCopyMargin) {
    log.Line(L"no room for a copy of data\\mysql: it holds " + std::to_wstring(size >> 20) + L" MB, and " +
             std::to_wstring(free >> 20) + L" MB are free (" + std::to_wstring(kCopyMargin >> 20) +
             L" MB more are kept for the server)");
  } else if (platform.KindOf(copy) != PathKind::kNone) {
    // Never into, nor afterwards over, a folder this run did not make (the clock set back).
    log.Line(L"could not copy data\\mysql: data\\" + copyName + L" exists already, and is left as it is");
  } else if (platform.CopyFolder(data, copy)) {
    copied = true;
  } else {
    log.Line(L"could not copy data\\mysql: " + platform.ErrorText());
    platform.RemoveFolder(copy);
  }
  if (copied) {
    log.Line(L"ok copy: data\\" + copyName + L" holds the data as " + Described(*wrote) +
             L" left it; to go back, put that server in the MySQL folder and this copy in place of data\\mysql");
    return true;
  }
  if (SafeWithoutCopy(change)) {
    log.Line(L"warning copy: going on without a copy, as the same major line reads the data as it is");
    return true;
  }
  log.Fail("data-copy", L"MySQL is not started: " + Described(*now) + L" would change data that " + Described(*wrote) +
                            L" wrote, and no copy of it could be kept; data\\mysql is untouched");
  return false;
}

void RecordDataServer(Platform &platform, const std::wstring &bundle, const std::string &versionLine, RunLog &log) {
  if (!platform.WriteFile(Under(bundle, kDataServer), versionLine + "\r\n"))
    log.Line(L"warning data: could not record the server beside the data: " + platform.ErrorText());
}

bool ExplainRefusedData(Platform &platform, const std::wstring &bundle, const std::optional<ServerVersion> &now,
                        RunLog &log) {
  const std::optional<ServerVersion> wrote = DataWrittenBy(platform, bundle);
  if (!wrote || !now) return true;
  const DataChange change = ChangeBetween(*wrote, *now);
  if (change == DataChange::kNone) return true;
  const std::wstring copy = NewestCopy(platform, bundle, *wrote);
  log.Fail("data-version", Described(*now) + L" did not start on data last run by " + Described(*wrote) + L": " +
                               Widen(WhyRefused(change)) + L". The way back: put " + Described(*wrote) +
                               L" back in the MySQL folder" +
                               (copy.empty() ? L"" : L", and data\\" + copy + L" in place of data\\mysql"));
  return false;
}

}  // namespace bundlectl
