// The records the program reads back (what the panel wrote, which server ran on the data):
// small by nature, so one read with a bound, and one that outgrows it is named, never read.
#pragma once

#include <optional>
#include <string>

#include "platform.h"
#include "run_log.h"

namespace bundlectl {

// The record's bytes, or nothing when it is missing or unreadable; an oversized one is
// said in the log under `name` (its path within the bundle) and counts as none.
std::optional<std::string> ReadRecord(Platform &platform, const std::wstring &path, const std::wstring &name,
                                      RunLog &log);

}  // namespace bundlectl
