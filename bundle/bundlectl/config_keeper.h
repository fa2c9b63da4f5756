// Configs someone edited after the panel wrote them are kept beside themselves before the
// next Start writes them again: the Start records what the panel wrote, the Stop compares.
#pragma once

#include <string>

#include "platform.h"
#include "run_log.h"

namespace bundlectl {

// Right after the panel wrote the configs: their fingerprints, and what the last Stop kept.
void RecordConfigs(Platform &platform, const std::wstring &bundle, RunLog &log);
// A config changed since is copied as <name>.edited-<time>, said here and again in the
// next start log. False when one could not be kept.
bool KeepEditedConfigs(Platform &platform, const std::wstring &bundle, RunLog &log);

}  // namespace bundlectl
