// This bundle's services, found by the folder of the program each runs, and how the
// Start and the Stop handle them.
#pragma once

#include <string>
#include <vector>

#include "platform.h"
#include "run_log.h"

namespace bundlectl {

// J_Apache_* and J_Mysql_* whose program lies in the bundle's apache\bin or MySQL\bin.
std::vector<ServiceInfo> BundleServices(Platform &platform, const std::wstring &bundle);

// None of the bundle's services starts at boot: one a Start cut short left automatic
// (httpd makes its service so) is switched to start on demand. Says so in `log` if given.
void KeepOffBoot(Platform &platform, const std::vector<ServiceInfo> &services, RunLog *log);

// Stops the service the way the service manager does (one still starting is waited for,
// then stopped), then removes it. False, said in the log, when it would not stop.
bool StopAndRemove(Platform &platform, RunLog &log, const std::wstring &name);

// How long a service may stay starting (MySQL recovering after a power cut), and stopping.
inline constexpr std::uint32_t kStartWaitMilliseconds = 120 * 1000;
inline constexpr std::uint32_t kStopWaitMilliseconds = 60 * 1000;
inline constexpr std::uint32_t kPollMilliseconds = 250;

std::wstring StateName(std::uint32_t state);

}  // namespace bundlectl
