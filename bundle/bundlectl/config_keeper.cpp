#include "config_keeper.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "bundle_files.h"
#include "kept_files.h"

namespace bundlectl {
namespace {

std::vector<ConfigPrint> CurrentPrints(Platform &platform, const std::wstring &bundle) {
  std::vector<ConfigPrint> prints;
  for (const Config &config : kConfigs)
    if (const std::optional<std::string> bytes = platform.ReadFile(Under(bundle, config.path), kConfigLimit))
      prints.push_back({platform.Encode(config.path), Fingerprint(*bytes)});
  return prints;
}

std::string TimestampOf(const LocalTime &now) {
  return Timestamp(now.year, now.month, now.day, now.hour, now.minute, now.second);
}

}  // namespace

void RecordConfigs(Platform &platform, const std::wstring &bundle, RunLog &log) {
  if (!platform.WriteFile(Under(bundle, kConfigPrints), FormatConfigPrints(CurrentPrints(platform, bundle))))
    log.Line(L"warning configs: could not record the configs the panel wrote, Ext\\T_Configs.txt: " +
             platform.ErrorText());
  const std::wstring kept = Under(bundle, kKeptConfigs);
  if (const std::optional<std::string> lines = platform.ReadFile(kept, kRecordLimit)) {
    platform.AppendFile(log.Path(), *lines);
    platform.RemoveFile(kept);
  }
}

bool KeepEditedConfigs(Platform &platform, const std::wstring &bundle, RunLog &log) {
  const std::optional<std::string> record = platform.ReadFile(Under(bundle, kConfigPrints), kRecordLimit);
  const std::vector<ConfigPrint> recorded = record ? ParseConfigPrints(*record) : std::vector<ConfigPrint>{};
  const std::vector<ConfigPrint> current = CurrentPrints(platform, bundle);
  const std::string when = TimestampOf(platform.Now());
  bool allKept = true;
  for (const Config &config : kConfigs) {
    const std::string path = platform.Encode(config.path);
    const auto now = std::find_if(current.begin(), current.end(), [&](const ConfigPrint &p) { return p.path == path; });
    if (now == current.end() || std::find(recorded.begin(), recorded.end(), *now) != recorded.end()) continue;
    const std::wstring keptAs = Widen(EditedName(path, when));
    // Without a record (a bundle from before records, a server's own config) it may be anyone's.
    const std::wstring why = record ? L", changed since the panel wrote it, as " : L", which the panel has no record of writing, as ";
    const bool kept = platform.CopyNewFile(Under(bundle, config.path), Under(bundle, keptAs));
    const std::wstring line =
        kept ? L"kept " + std::wstring(config.path) + why + keptAs + L"; settings of your own belong in " +
                   config.ownSettings + L", which no Start rewrites"
             : L"warning kept: could not keep " + std::wstring(config.path) + L" as " + keptAs + L": " +
                   platform.ErrorText();
    allKept = allKept && kept;
    log.Line(line);
    platform.AppendFile(Under(bundle, kKeptConfigs), platform.Encode(line) + "\r\n");
  }
  // Kept once: a second Stop before the next Start finds nothing new.
  return platform.WriteFile(Under(bundle, kConfigPrints), FormatConfigPrints(current)) && allKept;
}

}  // namespace bundlectl
