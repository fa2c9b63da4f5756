#include "data_folder.h"

#include <algorithm>
#include <vector>

#include "bundle_files.h"
#include "bundle_services.h"
#include "kept_files.h"
#include "record_file.h"
#include "service_paths.h"

namespace bundlectl {
namespace {

// Room a copy leaves besides the data's own size: the server's own (an upgrade writes too),
// and at least 1 GB or a tenth of the disk, whichever is less, for Windows and the rest.
constexpr std::uint64_t kServerRoom = 64ull << 20;
constexpr std::uint64_t kLeftFree = 1ull << 30;

std::wstring Described(const std::optional<ServerVersion> &version) { return Widen(DescribeOrUnknown(version)); }

std::string TimestampOf(const LocalTime &now) {
  return Timestamp(now.year, now.month, now.day, now.hour, now.minute, now.second);
}

std::optional<std::string> DataRecord(Platform &platform, const std::wstring &bundle, RunLog &log) {
  return ReadRecord(platform, Under(bundle, kDataRecord), kDataRecord, log);
}

// A record: "<version line>\r\nrecorded <time>\r\n", which names a state of the data; while a
// change is under way, "changing to <version line>\r\n" follows, as that server may have
// begun to rewrite the data before anything recorded it.
constexpr char kChangingTo[] = "changing to ";

std::string RecordText(const std::string &versionLine, const LocalTime &now) {
  return versionLine + "\r\nrecorded " + TimestampOf(now) + "\r\n";
}

std::string_view LineOf(std::string_view record, std::size_t number) {
  for (; number > 0 && record.find("\r\n") != std::string_view::npos; --number) record.remove_prefix(record.find("\r\n") + 2);
  return number == 0 ? record.substr(0, record.find("\r\n")) : std::string_view();
}

// The state of the data a record names: its first two lines, whatever change followed.
std::string IdentityOf(std::string_view record) {
  std::size_t end = 0;
  for (int line = 0; line < 2 && end != std::string_view::npos; ++line) {
    end = record.find("\r\n", end);
    if (end != std::string_view::npos) end += 2;
  }
  return std::string(record.substr(0, end));
}

std::optional<std::string> ChangingTo(std::string_view record) {
  const std::string_view line = LineOf(record, 2);
  if (line.substr(0, sizeof kChangingTo - 1) != kChangingTo) return std::nullopt;
  return std::string(line.substr(sizeof kChangingTo - 1));
}

// The whole copy that holds the data exactly as it stands: the same record, written by the
// same run. Copies of older states of the data, and unfinished ones, never count.
std::wstring CopyOf(Platform &platform, const std::wstring &bundle, const std::string &record) {
  std::vector<std::wstring> names = platform.Matching(Under(bundle, kDataCopies));
  std::sort(names.rbegin(), names.rend());
  for (const std::wstring &name : names) {
    if (IsUnfinished(platform.Encode(name))) continue;
    const std::wstring copy = Under(bundle, kDataRoot) + L"\\" + name;
    const std::optional<std::string> copied = platform.ReadFile(copy + L"\\" + kDataRecordName, kRecordLimit);
    if (copied && IdentityOf(*copied) == IdentityOf(record)) return name;
  }
  return {};
}

// Copies cut short (a power cut, a Start ended midway) say so in their names: ours, and gone.
void RemoveUnfinishedCopies(Platform &platform, const std::wstring &bundle, RunLog &log) {
  for (const std::wstring &name : platform.Matching(Under(bundle, kDataCopies))) {
    if (!IsUnfinished(platform.Encode(name))) continue;
    platform.RemoveFolder(Under(bundle, kDataRoot) + L"\\" + name);
    log.Line(L"data: removed data\\" + name + L", a copy an earlier Start did not finish");
  }
}

// A name no folder has yet, whole or unfinished: a clock set back never meets an old copy.
std::wstring FreeCopyName(Platform &platform, const std::wstring &bundle, const std::optional<ServerVersion> &wrote) {
  const std::string base = DataCopyName(wrote, TimestampOf(platform.Now()));
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    const std::wstring root = Under(bundle, kDataRoot) + L"\\";
    if (platform.KindOf(root + Widen(name)) == PathKind::kNone &&
        platform.KindOf(root + Widen(UnfinishedName(name))) == PathKind::kNone)
      return Widen(name);
  }
}

// A copy's end: whole under its name, none (its folder removed again), or whole under the
// unfinished name, which the next Start would remove: then nothing may go on without it.
enum class Copy { kWhole, kNone, kNotNamed };

// Copies into a folder made for it under a name that says it is unfinished, renamed once whole.
Copy CopyData(Platform &platform, const std::wstring &bundle, const std::wstring &name, RunLog &log) {
  const std::wstring root = Under(bundle, kDataRoot);
  const std::wstring unfinished = root + L"\\" + Widen(UnfinishedName(platform.Encode(name)));
  if (!platform.MakeFolder(unfinished)) {
    log.Line(L"could not make the copy's folder: " + platform.ErrorText());
    return Copy::kNone;
  }
  if (!platform.CopyFolder(Under(bundle, kData), unfinished)) {
    log.Line(L"could not copy data\\mysql: " + platform.ErrorText());
    platform.RemoveFolder(unfinished);
    return Copy::kNone;
  }
  if (!platform.Rename(unfinished, root + L"\\" + name)) {
    log.Fail("data-copy", L"the copy of data\\mysql is whole but could not be named data\\" + name + L" (" +
                              platform.ErrorText() + L"); rename it so before the next Start, which would take it "
                              L"for unfinished. MySQL is not started");
    return Copy::kNotNamed;
  }
  return Copy::kWhole;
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

bool DataIsFree(Platform &platform, const std::wstring &bundle, RunLog &log) {
  bool free = true;
  for (const ServiceInfo &service : BundleServices(platform, bundle)) {
    if (KindOfService(service.name) != ServerKind::kMysql) continue;
    log.Fail("data-busy", service.name + L" (" + StateName(service.state) +
                              L"), a MySQL of this bundle that the Stop could not stop, still works on data\\mysql: "
                              L"a second server must not run on it");
    free = false;
  }
  for (const std::wstring &name : platform.Matching(Under(bundle, kData) + L"\\*")) {
    const std::wstring path = Under(bundle, kData) + L"\\" + name;
    if (platform.KindOf(path) != PathKind::kFile || !platform.InUse(path)) continue;
    log.Fail("data-busy", L"data\\mysql\\" + name +
                              L" is held open by another program (a MySQL started by hand?): a second server must not "
                              L"run on the data");
    free = false;
  }
  return free;
}

DataPlan PlanForData(Platform &platform, const std::wstring &bundle, const std::optional<ServerVersion> &now,
                     const std::string &nowLine, RunLog &log) {
  std::optional<std::string> record = DataRecord(platform, bundle, log);
  std::optional<ServerVersion> wrote;
  if (record) {
    const std::optional<std::string> changing = ChangingTo(*record);
    const std::string recorded(LineOf(*record, 0));
    // The very server that last ran, even one whose version line says no version.
    if (!changing && recorded == nowLine) return {};
    // A change that never finished: the data may already be that server's.
    if (changing && *changing != nowLine) {
      log.Line(L"data: a change to " + Widen(DescribeOrUnknown(ParseVersionOutput(*changing))) +
               L" began and was never recorded as done, so the data may be that server's now");
      wrote = ParseVersionOutput(*changing);
    } else {
      wrote = ParseVersionOutput(recorded);
    }
  } else {
    // An earlier bundle kept its record beside the data: it still tells what the data needs,
    // and when it names this very server it becomes the data's own.
    const std::optional<std::string> old = ReadRecord(platform, Under(bundle, kOldDataRecord), kOldDataRecord, log);
    wrote = old ? ParseVersionOutput(*old) : std::nullopt;
    if (wrote && now && *wrote == *now && wrote->mariadb == now->mariadb) {
      record = RecordText(std::string(VersionLineIn(*old)), platform.Now());
      if (platform.WriteFile(Under(bundle, kDataRecord), *record))
        log.Line(L"data: data\\mysql-server.txt, an earlier bundle's record, names this server; recorded inside the data now");
    }
  }
  const DataPlan plan = PlanDataChange(wrote, now);
  if (plan.change)
    log.Line(L"data: last run by " + (record ? Described(wrote)
                                      : wrote ? Described(wrote) + L" (an earlier bundle's record beside the data)"
                                              : L"an unknown server (no record in the data)") +
             L", now " + (now ? Described(now) : L"a server whose version cannot be read"));
  return plan;
}

bool KeepDataBeforeChange(Platform &platform, const std::wstring &bundle, const DataPlan &plan,
                          const std::string &nowLine, RunLog &log) {
  if (!plan.change) return true;
  if (plan.refused) {
    log.Fail("data-version", Widen(plan.why) + L". The way: " + Widen(plan.way) + L". data\\mysql is untouched");
    return false;
  }
  // Data no record speaks for gets one that names no server, so its copy can be told too.
  std::optional<std::string> record = DataRecord(platform, bundle, log);
  if (!record) {
    record = RecordText("unknown", platform.Now());
    platform.WriteFile(Under(bundle, kDataRecord), *record);
  }
  const std::optional<ServerVersion> wrote = ParseVersionOutput(LineOf(*record, 0));
  // Said inside the data before the new server runs, and gone once it is recorded as done.
  const auto markChange = [&] {
    if (ChangingTo(*record) != std::optional<std::string>(nowLine))
      platform.WriteFile(Under(bundle, kDataRecord), IdentityOf(*record) + kChangingTo + nowLine + "\r\n");
    return true;
  };
  RemoveUnfinishedCopies(platform, bundle, log);
  const std::wstring kept = CopyOf(platform, bundle, *record);
  if (!kept.empty()) {
    log.Line(L"ok copy: data\\" + kept + L" holds the data as " + Described(wrote) +
             L" left it, kept by an earlier Start of this change; no second copy is made");
    return markChange();
  }
  const std::uint64_t size = platform.FolderSize(Under(bundle, kData));
  const DiskSpace disk = platform.Disk(Under(bundle, kDataRoot));
  const std::uint64_t reserve = kServerRoom + std::min(kLeftFree, disk.total / 10);
  bool copied = false;
  if (disk.free < size + reserve) {
    log.Line(L"no room for a copy of data\\mysql: it holds " + std::to_wstring(size >> 20) + L" MB, and " +
             std::to_wstring(disk.free >> 20) + L" MB are free; a copy must leave " + std::to_wstring(reserve >> 20) +
             L" MB free for the server and the rest of the disk");
  } else {
    const std::wstring name = FreeCopyName(platform, bundle, wrote);
    const Copy copy = CopyData(platform, bundle, name, log);
    if (copy == Copy::kNotNamed) return false;
    copied = copy == Copy::kWhole;
    if (copied)
      log.Line(L"ok copy: data\\" + name + L" holds the data as " + Described(wrote) +
               L" left it; to go back, put that server in the MySQL folder and this copy in place of data\\mysql");
  }
  if (copied) return markChange();
  if (plan.oldServerStillReads) {
    log.Line(L"warning copy: going on without a copy, as " + Described(wrote) +
             L" still reads the data after this change");
    return markChange();
  }
  log.Fail("data-copy", L"MySQL is not started: " + Described(wrote) + L" wrote the data, and no copy of it could be "
                                                                       L"kept before another server or version runs "
                                                                       L"on it; data\\mysql is untouched");
  return false;
}

void RecordDataServer(Platform &platform, const std::wstring &bundle, const std::string &versionLine, RunLog &log) {
  if (!platform.WriteFile(Under(bundle, kDataRecord), RecordText(versionLine, platform.Now())))
    log.Line(L"warning data: could not record the server inside the data: " + platform.ErrorText());
}

std::optional<ServerVersion> DataServer(Platform &platform, const std::wstring &bundle) {
  const std::optional<std::string> record = platform.ReadFile(Under(bundle, kDataRecord), kRecordLimit);
  return record ? ParseVersionOutput(LineOf(*record, 0)) : std::nullopt;
}

std::wstring WayBack(Platform &platform, const std::wstring &bundle) {
  const std::optional<std::string> record = platform.ReadFile(Under(bundle, kDataRecord), kRecordLimit);
  if (!record) return L"";
  const std::wstring copy = CopyOf(platform, bundle, *record);
  return L"put " + Described(ParseVersionOutput(LineOf(*record, 0))) + L" back in the MySQL folder" +
         (copy.empty() ? L"" : L", and data\\" + copy + L" in place of data\\mysql");
}

}  // namespace bundlectl
