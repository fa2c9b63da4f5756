#include "fake_platform.h"

#include <algorithm>

namespace bundletest {

using namespace bundlectl;

namespace {

// The system's words, as Win32Platform's ErrorText gives them.
constexpr wchar_t kNotFound[] = L"The system cannot find the file specified.";
constexpr wchar_t kPathNotFound[] = L"The system cannot find the path specified.";
constexpr wchar_t kExists[] = L"Cannot create a file when that file already exists.";
constexpr wchar_t kDenied[] = L"Access is denied.";
constexpr wchar_t kInUse[] = L"The process cannot access the file because it is being used by another process.";
constexpr wchar_t kNoRoom[] = L"There is not enough space on the disk.";
constexpr wchar_t kNoService[] = L"The specified service does not exist as an installed service.";

wchar_t Fold(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

std::wstring ParentOf(const std::wstring &path) {
  const std::size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring NameOf(const std::wstring &path) { return path.substr(path.find_last_of(L'\\') + 1); }

// "C:" or "C:\": a drive's root, always there.
bool IsRoot(const std::wstring &path) {
  return (path.size() == 2 || (path.size() == 3 && path[2] == L'\\')) && path[1] == L':';
}

std::wstring WithoutFinalSeparator(std::wstring path) {
  if (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

}  // namespace

bool NoCase::operator()(const std::wstring &a, const std::wstring &b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](wchar_t x, wchar_t y) { return Fold(x) < Fold(y); });
}

bool SameName(const std::wstring &a, const std::wstring &b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return Fold(x) == Fold(y); });
}

bool StartsWithName(const std::wstring &text, const std::wstring &prefix) {
  return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

ToolRun Exited(std::uint32_t code, std::string output) {
  ToolRun run;
  run.started = run.finished = true;
  run.exitCode = code;
  run.output = std::move(output);
  return run;
}

ToolRun CannotStart(std::string why) {
  ToolRun run;
  run.output = std::move(why);
  return run;
}

// ---- Staging

void FakePlatform::AddFolder(const std::wstring &path) {
  if (IsRoot(path)) return;
  AddFolder(ParentOf(path));
  Entry &entry = entries_[path];
  entry.folder = true;
  entry.bytes.clear();
}

void FakePlatform::AddFile(const std::wstring &path, const std::string &bytes) {
  AddFolder(ParentOf(path));
  entries_[path] = Entry{false, bytes};
}

std::optional<std::string> FakePlatform::Contents(const std::wstring &path) const {
  const Entry *entry = Find(path);
  if (!entry || entry->folder) return std::nullopt;
  return entry->bytes;
}

std::map<std::wstring, std::string> FakePlatform::Tree(const std::wstring &folder) const {
  std::map<std::wstring, std::string> tree;
  for (const std::wstring &path : Below(folder)) {
    const Entry &entry = *Find(path);
    tree[path.substr(folder.size() + 1)] = entry.folder ? "<folder>" : entry.bytes;
  }
  return tree;
}

void FakePlatform::OnRun(const std::wstring &program, const std::wstring &firstWords, Tool tool) {
  tools_[program].emplace_back(firstWords, std::move(tool));
}

FakeService &FakePlatform::AddService(const std::wstring &name, const std::wstring &commandLine, std::uint32_t state,
                                      bool startsAtBoot) {
  const auto plan = plans_.find(name);
  FakeService service = plan == plans_.end() ? FakeService{} : plan->second;
  service.info = ServiceInfo{name, state, commandLine, startsAtBoot};
  if (service.listensOn == 0 && StartsWithName(name, L"J_Mysql_")) service.listensOn = 667;
  return services[name] = service;
}

FakeService *FakePlatform::FindService(const std::wstring &name) {
  const auto found = services.find(name);
  return found == services.end() ? nullptr : &found->second;
}

// ---- Helpers

bool FakePlatform::Fail(const std::wstring &words) {
  error_ = words;
  return false;
}

const FakePlatform::Entry *FakePlatform::Find(const std::wstring &path) const {
  const auto found = entries_.find(WithoutFinalSeparator(path));
  return found == entries_.end() ? nullptr : &found->second;
}

bool FakePlatform::IsFolder(const std::wstring &path) const {
  if (IsRoot(path)) return true;
  const Entry *entry = Find(path);
  return entry && entry->folder;
}

std::vector<std::wstring> FakePlatform::Below(const std::wstring &folder) const {
  const std::wstring prefix = WithoutFinalSeparator(folder) + L"\\";
  std::vector<std::wstring> paths;
  // Names sharing a prefix sort together, and a parent before its children.
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && StartsWithName(it->first, prefix); ++it)
    paths.push_back(it->first);
  return paths;
}

bool FakePlatform::AnyHeld(const std::wstring &path) const {
  if (held.count(path)) return true;
  for (const std::wstring &below : Below(path))
    if (held.count(below)) return true;
  return false;
}

std::optional<std::wstring> FakePlatform::CannotWrite(const std::wstring &path) const {
  if (!IsFolder(ParentOf(path))) return std::wstring(kPathNotFound);
  const Entry *entry = Find(path);
  if (entry && entry->folder) return std::wstring(kDenied);
  if (held.count(path)) return std::wstring(kInUse);
  if (diskFull) return std::wstring(kNoRoom);
  return std::nullopt;
}

// ---- Files

PathKind FakePlatform::KindOf(const std::wstring &path) {
  if (IsRoot(path)) return PathKind::kFolder;
  const Entry *entry = Find(path);
  return !entry ? PathKind::kNone : entry->folder ? PathKind::kFolder : PathKind::kFile;
}

bool FakePlatform::MakeFolder(const std::wstring &path) {
  if (IsRoot(path) || Find(path)) return Fail(kExists);
  if (!IsFolder(ParentOf(path))) return Fail(kPathNotFound);
  entries_[path] = Entry{true, {}};
  return true;
}

bool FakePlatform::Rename(const std::wstring &from, const std::wstring &to) {
  if (!Find(from)) return Fail(kNotFound);
  if (Find(to)) return Fail(kExists);
  if (!IsFolder(ParentOf(to))) return Fail(kPathNotFound);
  if (AnyHeld(from)) return Fail(kInUse);
  std::vector<std::wstring> moving = Below(from);
  moving.insert(moving.begin(), from);
  for (const std::wstring &path : moving) {
    entries_[to + path.substr(from.size())] = entries_[path];
    entries_.erase(path);
  }
  return true;
}

bool FakePlatform::ReplaceFile(const std::wstring &from, const std::wstring &to) {
  const Entry *source = Find(from);
  if (!source) return Fail(kNotFound);
  if (source->folder || IsFolder(to)) return Fail(kDenied);
  if (!IsFolder(ParentOf(to))) return Fail(kPathNotFound);
  if (held.count(from) || held.count(to)) return Fail(kInUse);
  const std::string bytes = source->bytes;
  entries_.erase(from);
  entries_.erase(to);
  entries_[to] = Entry{false, bytes};
  return true;
}

bool FakePlatform::CopyNewFile(const std::wstring &from, const std::wstring &to) {
  const Entry *source = Find(from);
  if (!source || source->folder) return Fail(kNotFound);
  if (unreadable.count(from)) return Fail(kInUse);
  if (Find(to)) return Fail(L"The file exists.");
  if (const auto why = CannotWrite(to)) return Fail(*why);
  const std::string bytes = source->bytes;
  entries_[to] = Entry{false, bytes};
  return true;
}

bool FakePlatform::RemoveFile(const std::wstring &path) {
  const Entry *entry = Find(path);
  if (!entry) return Fail(kNotFound);
  if (entry->folder) return Fail(kDenied);
  if (held.count(path)) return Fail(kInUse);
  entries_.erase(path);
  return true;
}

std::optional<std::string> FakePlatform::ReadFile(const std::wstring &path, std::size_t limit) {
  const Entry *entry = Find(path);
  if (!entry) {
    Fail(kNotFound);
    return std::nullopt;
  }
  if (entry->folder) {
    Fail(kDenied);
    return std::nullopt;
  }
  if (unreadable.count(path)) {
    Fail(kInUse);
    return std::nullopt;
  }
  if (entry->bytes.size() > limit) return std::nullopt;
  return entry->bytes;
}

bool FakePlatform::WriteFile(const std::wstring &path, const std::string &bytes) {
  if (const auto why = CannotWrite(path)) return Fail(*why);
  Entry &entry = entries_[path];
  entry.folder = false;
  entry.bytes = bytes;
  return true;
}

bool FakePlatform::AppendFile(const std::wstring &path, const std::string &bytes) {
  if (const auto why = CannotWrite(path)) return Fail(*why);
  entries_[path].bytes += bytes;
  return true;
}

std::vector<std::wstring> FakePlatform::Matching(const std::wstring &pattern) {
  const std::wstring folder = ParentOf(pattern), name = NameOf(pattern);
  const bool wild = !name.empty() && name.back() == L'*';
  const std::wstring stem = wild ? name.substr(0, name.size() - 1) : name;
  std::vector<std::wstring> names;
  for (const std::wstring &path : Below(folder)) {
    const std::wstring entry = path.substr(folder.size() + 1);
    if (entry.find(L'\\') != std::wstring::npos) continue;
    if (wild ? StartsWithName(entry, stem) : SameName(entry, stem)) names.push_back(entry);
  }
  return names;
}

std::uint64_t FakePlatform::FolderSize(const std::wstring &folder) {
  std::uint64_t size = 0;
  for (const std::wstring &path : Below(folder)) size += Find(path)->bytes.size();
  return size;
}

std::optional<std::uint64_t> FakePlatform::SizeOf(const std::wstring &path) {
  const Entry *entry = Find(path);
  if (!entry || entry->folder) return std::nullopt;
  return entry->bytes.size();
}

bool FakePlatform::InUse(const std::wstring &path) { return held.count(path) > 0; }

bundlectl::DiskSpace FakePlatform::Disk(const std::wstring &) { return {freeSpace, diskSize}; }

bool FakePlatform::CopyFolder(const std::wstring &from, const std::wstring &to) {
  if (!IsFolder(from) || !IsFolder(to)) return Fail(kPathNotFound);
  // As the real copy: each entry into the folder made for it, stopping at the first failure.
  for (const std::wstring &path : Below(from)) {
    const Entry entry = *Find(path);
    const std::wstring target = to + path.substr(from.size());
    if (entry.folder) {
      if (!MakeFolder(target)) return false;
      continue;
    }
    if (unreadable.count(path)) return Fail(path + L": " + kInUse);
    if (diskFull) return Fail(target + L": " + kNoRoom);
    entries_[target] = entry;
  }
  return true;
}

void FakePlatform::RemoveFolder(const std::wstring &folder) {
  removedFolders.push_back(folder);
  // Like the real one: what cannot go stays, silently.
  std::vector<std::wstring> paths = Below(folder);
  for (auto path = paths.rbegin(); path != paths.rend(); ++path)
    if (!held.count(*path)) entries_.erase(*path);
  if (Below(folder).empty() && !held.count(folder)) entries_.erase(folder);
}

std::string FakePlatform::Encode(const std::wstring &text) {
  std::string bytes;
  for (const wchar_t c : text) bytes += c < 0x80 ? static_cast<char>(c) : '?';
  return bytes;
}

// ---- Processes

ToolRun FakePlatform::Run(const std::wstring &program, const std::wstring &arguments, const std::wstring &outputFile) {
  runs.push_back({program, arguments});
  const Entry *file = Find(program);
  if (!file || file->folder) return CannotStart(Encode(kNotFound));
  ToolRun run = CannotStart("no behaviour scripted for " + Encode(program) + " " + Encode(arguments));
  const auto found = tools_.find(program);
  if (found != tools_.end()) {
    for (auto tool = found->second.rbegin(); tool != found->second.rend(); ++tool)
      if (arguments.compare(0, tool->first.size(), tool->first) == 0) {
        run = tool->second(arguments, *this);
        break;
      }
  }
  // What it printed lands in the log, as the real tool's standard output does.
  if (run.started && !CannotWrite(outputFile)) entries_[outputFile].bytes += run.output;
  return run;
}

// ---- Services

void FakePlatform::Observe(FakeService &service) {
  if (service.info.state != kStartPending) return;
  if (service.startPendingPolls > 0) {
    --service.startPendingPolls;
    return;
  }
  service.info.state = service.refusesToStart ? kStopped : kRunning;
}

std::vector<ServiceInfo> FakePlatform::Services() {
  if (noServiceManager) throw NoServiceManager{L"the service manager", kDenied};
  std::vector<ServiceInfo> listed;
  for (const auto &[name, service] : services)
    if (StartsWithName(name, L"J_Apache_") || StartsWithName(name, L"J_Mysql_")) listed.push_back(service.info);
  return listed;
}

ServiceLookup FakePlatform::Service(const std::wstring &name) {
  if (noServiceManager) throw NoServiceManager{L"the service manager", kDenied};
  ServiceLookup lookup;
  lookup.service.name = name;
  FakeService *service = FindService(name);
  if (!service) {
    Fail(kNoService);
    return lookup;
  }
  Observe(*service);
  lookup.outcome = Lookup::kFound;
  lookup.service = service->info;
  return lookup;
}

bool FakePlatform::SetStartOnDemand(const std::wstring &name) {
  FakeService *service = FindService(name);
  if (!service) return Fail(kNoService);
  if (service->onDemandFails) return Fail(kDenied);
  service->info.startsAtBoot = false;
  return true;
}

bool FakePlatform::SetEnvironment(const std::wstring &name, const std::vector<std::wstring> &variables) {
  FakeService *service = FindService(name);
  if (!service) return Fail(kNotFound);  // the service's registry key
  service->environment = variables;
  service->environmentSet = true;
  return true;
}

bool FakePlatform::StartService(const std::wstring &name) {
  startRequests.push_back(name);
  FakeService *service = FindService(name);
  if (!service) return Fail(kNoService);
  if (service->info.state == kRunning) return true;
  if (service->startPendingPolls > 0) {
    service->info.state = kStartPending;
    return true;
  }
  if (service->refusesToStart) {
    service->info.state = kStopped;
    return Fail(L"The service did not respond to the start or control request in a timely fashion.");
  }
  service->info.state = kRunning;
  return true;
}

bool FakePlatform::RequestStop(const std::wstring &name) {
  FakeService *service = FindService(name);
  if (!service) return Fail(kNoService);
  if (service->info.state == kStartPending) return Fail(L"The service cannot accept control messages at this time.");
  if (service->info.state == kStopped) return Fail(L"The service has not been started.");
  if (service->goneOnStop) {
    services.erase(name);
    return true;
  }
  service->info.state = service->hangsOnStop ? kStopPending : kStopped;
  return true;
}

bool FakePlatform::RemoveService(const std::wstring &name) {
  removedServices.push_back(name);
  services.erase(name);  // gone counts as removed
  return true;
}

PortUse FakePlatform::Port(std::uint16_t port) {
  const auto found = ports.find(port);
  if (found != ports.end()) return found->second;
  for (auto &[name, service] : services) {
    if (service.listensOn != port || service.info.state != kRunning) continue;
    if (service.closedPortPolls > 0) {
      --service.closedPortPolls;
      continue;
    }
    return PortUse{true, 4242, L"mysqld.exe"};
  }
  return PortUse{};
}

}  // namespace bundletest
