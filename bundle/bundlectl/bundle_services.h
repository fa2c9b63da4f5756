// This bundle's services, found by the folder of the program each runs, and how the
// Start and the Stop handle them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform.h"
#include "run_log.h"
#include "server_version.h"
#include "start_rules.h"

namespace bundlectl {

// J_Apache_* and J_Mysql_* whose program lies in the bundle's apache\bin or MySQL\bin.
std::vector<ServiceInfo> BundleServices(Platform &platform, const std::wstring &bundle);

// None of the bundle's services starts at boot: one a Start cut short left automatic
// (httpd makes its service so) is switched to start on demand. Says so in `log` if given.
void KeepOffBoot(Platform &platform, const std::vector<ServiceInfo> &services, RunLog *log);

// Stops the service the way the service manager does, then removes it. One still starting
// is waited for, then stopped: a MySQL counts as started only once its port (`readyPort`)
// is open, as one upgrading its data runs with it closed and must not be interrupted.
// False, said in the log, when it would not stop.
bool StopAndRemove(Platform &platform, RunLog &log, const std::wstring &name, std::optional<std::uint16_t> readyPort);

// How long a service may stay starting (MySQL recovering after a power cut), and stopping.
inline constexpr std::uint32_t kStartWaitMilliseconds = 120 * 1000;
inline constexpr std::uint32_t kStopWaitMilliseconds = 60 * 1000;
// A server upgrading a large database: many minutes, never interrupted.
inline constexpr std::uint32_t kUpgradeWaitMilliseconds = 30 * 60 * 1000;
inline constexpr std::uint32_t kPollMilliseconds = 250;

std::wstring StateName(std::uint32_t state);

// The ports the servers will really use: httpd.conf's, and my.ini's as conf\mysql overrides
// them, for the MySQL release given when it is known.
ServerPorts ConfiguredPorts(Platform &platform, const std::wstring &bundle,
                            const std::optional<ServerVersion> &mysql = std::nullopt);

}  // namespace bundlectl
