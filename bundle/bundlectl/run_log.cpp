#include "run_log.h"

#include <algorithm>
#include <cstdio>

#include "bundle_files.h"
#include "start_rules.h"

namespace bundlectl {

std::wstring Widen(const std::string &ascii) { return std::wstring(ascii.begin(), ascii.end()); }

RunLog::RunLog(Platform &platform, const std::wstring &bundle, const std::wstring &name, const std::wstring &what)
    : platform_(platform), bundle_(bundle), path_(Under(bundle, std::wstring(kExt) + L"\\" + name + L".log")) {
  const std::wstring held = path_;
  // A log another program holds cannot be kept aside, and must not be emptied either: one
  // beside it takes its place.
  bool keptAside = platform_.KindOf(path_) != PathKind::kFile ||
                   platform_.ReplaceFile(path_, Under(bundle, std::wstring(kExt) + L"\\" + name + L".prev.log"));
  for (unsigned attempt = 0; !(keptAside && platform_.WriteFile(path_, "")) && attempt < 16; ++attempt) {
    path_ = Under(bundle, std::wstring(kExt) + L"\\" + name + L"." +
                              std::to_wstring((platform_.Milliseconds() + attempt * 7919) % 10000) + L".log");
    keptAside = true;
  }
  Line(what);
  platform_.AppendFile(path_, platform_.Encode(L"bundle: \"" + bundle + L"\"\r\n"));
  if (path_ != held)
    Line(L"warning log: Ext\\" + name + L".log is held open by another program; this run logs here instead");
}

void RunLog::Line(const std::wstring &message) {
  const LocalTime now = platform_.Now();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d %02d:%02d:%02d.%03d] ", now.year, now.month, now.day, now.hour,
                now.minute, now.second, now.millisecond);
  platform_.AppendFile(path_, stamp + platform_.Encode(message) + "\r\n");
}

void RunLog::Fail(const std::string &step, const std::wstring &why) {
  if (std::find(failed_.begin(), failed_.end(), step) == failed_.end()) failed_.push_back(step);
  Line(L"FAILED " + Widen(step) + L": " + why);
}

int RunLog::Finish(const std::wstring &done) {
  if (failed_.empty()) {
    Line(done);
    return 0;
  }
  std::wstring steps;
  for (const std::string &step : failed_) steps += L" " + Widen(step);
  Line(L"done: FAILED" + steps + L"; causes and fixes follow, from Ext\\B_Help.txt");
  // The help is in the code page the log is in: its lines are copied as bytes.
  if (const std::optional<std::string> help = platform_.ReadFile(Under(bundle_, kHelp), kConfigLimit)) {
    for (const std::string &step : failed_) platform_.AppendFile(path_, "\r\n" + HelpLines(*help, step));
  } else {
    Line(L"warning help: Ext\\B_Help.txt is missing, so the causes and fixes cannot be added here");
  }
  platform_.ShowFile(path_);
  return 1;
}

}  // namespace bundlectl
