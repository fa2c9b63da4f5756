// MySQL's data, the user's: in data\mysql, outside every server's folder; moved there
// from an older bundle's MySQL\data once, never overwritten; copied aside before another
// server or version runs on it; the server that ran on it recorded.
#pragma once

#include <optional>
#include <string>

#include "platform.h"
#include "run_log.h"
#include "server_version.h"

namespace bundlectl {

// data\mysql as the data folder, made from a MySQL\data left by an earlier bundle or a
// server's zip while there is none. False, said in the log, when it cannot be used.
bool SettleDataFolder(Platform &platform, const std::wstring &bundle, RunLog &log);

// Before `now` runs on data another server or version wrote: a copy kept, or, without
// room, a refusal unless the same major line reads the data as it is. False when the
// server must not start.
bool KeepDataBeforeChange(Platform &platform, const std::wstring &bundle, const std::optional<ServerVersion> &now,
                          RunLog &log);

// After MySQL ran on the data: its version line, recorded beside the data.
void RecordDataServer(Platform &platform, const std::wstring &bundle, const std::string &versionLine, RunLog &log);

// After MySQL would not start: when another server or version wrote the data, why, and
// the way back. False when it said so.
bool ExplainRefusedData(Platform &platform, const std::wstring &bundle, const std::optional<ServerVersion> &now,
                        RunLog &log);

}  // namespace bundlectl
