// Names for what the bundle keeps of a user's: copies of the MySQL data folder before
// another server touches it, and configs someone changed after the panel wrote them.
#pragma once

#include <optional>
#include <string>

#include "server_version.h"

namespace bundlectl {

// "20261213-045100": sorts as time does, and is a file name everywhere.
std::string Timestamp(int year, int month, int day, int hour, int minute, int second);

// "mysql-copy-MySQL-8.0.36-20261213-045100": which server wrote the data ("unknown" when no
// record says), and when it was copied.
std::string DataCopyName(const std::optional<ServerVersion> &wrote, const std::string &timestamp);
// A copy under way: a name that says it is not whole, and is never offered as a way back.
std::string UnfinishedName(const std::string &copyName);
bool IsUnfinished(const std::string &name);

// "php.ini.edited-20261213-045100": why it was kept and when; no server reads such a name.
std::string EditedName(const std::string &fileName, const std::string &timestamp);

}  // namespace bundlectl
