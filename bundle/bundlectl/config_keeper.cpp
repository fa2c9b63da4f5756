#include "config_keeper.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "bundle_files.h"
#include "config_prints.h"
#include "kept_files.h"
#include "record_file.h"

namespace bundlectl {
namespace {

std::string TimestampOf(const LocalTime &now) {
  return Timestamp(now.year, now.month, now.day, now.hour, now.minute, now.second);
}

// The record of what the panel wrote, or nothing.
std::optional<std::vector<ConfigPrint>> ReadPrints(Platform &platform, const std::wstring &bundle, RunLog &log) {
  const std::optional<std::string> text = ReadRecord(platform, Under(bundle, kConfigPrints), kConfigPrints, log);
  if (!text) return std::nullopt;
  return ParseConfigPrints(*text);
}

// "<config>.edited-<time>", or with "-2" and on when a Stop in the same second kept one.
std::wstring FreeEditedName(Platform &platform, const std::wstring &bundle, const std::string &path,
                            const std::string &when) {
  for (int n = 1;; ++n) {
    const std::wstring name = Widen(EditedName(path, n == 1 ? when : when + "-" + std::to_string(n)));
    if (platform.KindOf(Under(bundle, name)) == PathKind::kNone) return name;
  }
}

}  // namespace

void ShowKeptConfigs(Platform &platform, const std::wstring &bundle, RunLog &log) {
  const std::wstring kept = Under(bundle, kKeptConfigs);
  if (const std::optional<std::string> lines = ReadRecord(platform, kept, kKeptConfigs, log)) {
    platform.AppendFile(log.Path(), *lines);
    platform.RemoveFile(kept);
  }
}

bool KeepEditedConfigs(Platform &platform, const std::wstring &bundle, RunLog &log) {
  const std::optional<std::vector<ConfigPrint>> record = ReadPrints(platform, bundle, log);
  const std::string when = TimestampOf(platform.Now());
  // What the record will say: each config as kept or as the panel wrote it. One whose edit
  // could not be kept keeps its old print, so the panel refuses to write over it.
  std::vector<ConfigPrint> next;
  bool allKept = true;
  for (const Config &config : kConfigs) {
    const std::string path = platform.Encode(config.path);
    const std::optional<std::string> bytes = platform.ReadFile(Under(bundle, config.path), kConfigLimit);
    if (!bytes) continue;
    const ConfigPrint now{path, Fingerprint(*bytes)};
    if (record && IsRecorded(*record, path, *bytes)) {
      next.push_back(now);
      continue;
    }
    const std::wstring keptAs = FreeEditedName(platform, bundle, path, when);
    // Without a record (a bundle from before records, a server's own config) it may be anyone's.
    const std::wstring why = record ? L", changed since the panel wrote it, as " : L", which the panel has no record of writing, as ";
    const bool kept = platform.CopyNewFile(Under(bundle, config.path), Under(bundle, keptAs));
    if (kept) {
      next.push_back(now);
      const std::wstring line = L"kept " + std::wstring(config.path) + why + keptAs +
                                L"; settings of your own belong in " + config.ownSettings + L", which no Start rewrites";
      log.Line(line);
      platform.AppendFile(Under(bundle, kKeptConfigs), platform.Encode(line) + "\r\n");
      continue;
    }
    allKept = false;
    if (record)
      for (const ConfigPrint &old : *record)
        if (old.path == path) next.push_back(old);
    log.Fail("kept", L"could not keep " + std::wstring(config.path) + L" as " + keptAs + L" (" + platform.ErrorText() +
                         L"); the next Start leaves it as it is, and starts nothing, until it can be kept");
  }
  // Kept once: a second Stop before the next Start finds nothing new.
  return platform.WriteFile(Under(bundle, kConfigPrints), FormatConfigPrints(next)) && allKept;
}

}  // namespace bundlectl
