// Configs someone edited after the panel wrote them are kept beside themselves before the
// next Start writes them again: the panel records what it wrote (Ext\T_Configs.txt), the
// Stop compares and keeps, and the next start log says what was kept.
#pragma once

#include <string>

#include "platform.h"
#include "run_log.h"

namespace bundlectl {

// What the last Stop kept, said once in the start log.
void ShowKeptConfigs(Platform &platform, const std::wstring &bundle, RunLog &log);
// A config changed since is copied as <name>.edited-<time>, said here and again in the
// next start log. False when one could not be kept.
bool KeepEditedConfigs(Platform &platform, const std::wstring &bundle, RunLog &log);

}  // namespace bundlectl
