// MySQL's data, the user's: in data\mysql, outside every server's folder; moved there
// from an older bundle's MySQL\data once, never overwritten. A record inside it
// (velmora-server.txt) names the server that last ran on it, so every copy carries its own;
// before another server or version runs, the data is copied whole once per change, or the
// change is refused before that server touches it.
#pragma once

#include <optional>
#include <string>

#include "data_rules.h"
#include "platform.h"
#include "run_log.h"
#include "server_version.h"

namespace bundlectl {

// data\mysql as the data folder, made from a MySQL\data left by an earlier bundle or a
// server's zip while there is none. False, said in the log, when it cannot be used.
bool SettleDataFolder(Platform &platform, const std::wstring &bundle, RunLog &log);

// No other server may be working on the data: a MySQL service of this bundle that a Stop
// gave up on, or any program holding one of its files. False, said in the log, when one is.
bool DataIsFree(Platform &platform, const std::wstring &bundle, RunLog &log);

// What running `now` (whose --version line is `nowLine`) on the data means; said in the log
// when it is a change.
DataPlan PlanForData(Platform &platform, const std::wstring &bundle, const std::optional<ServerVersion> &now,
                     const std::string &nowLine, RunLog &log);

// Before a change: a whole copy of the data as it stands kept (or found kept by an earlier
// Start of the same change), or, without room, a refusal unless the old server still reads
// what the new one leaves. False when the server must not start.
// Said inside the data too, before the server runs: a change to `nowLine` is under way.
bool KeepDataBeforeChange(Platform &platform, const std::wstring &bundle, const DataPlan &plan,
                          const std::string &nowLine, RunLog &log);

// Once the server has run on the data (and upgraded it): its version line, recorded inside.
void RecordDataServer(Platform &platform, const std::wstring &bundle, const std::string &versionLine, RunLog &log);

// The server the data's record names as the last to run on it, when it says.
std::optional<ServerVersion> DataServer(Platform &platform, const std::wstring &bundle);

// The way back after a change that did not work: the version that wrote the data and the copy.
std::wstring WayBack(Platform &platform, const std::wstring &bundle);

}  // namespace bundlectl
