// Which database server wrote a data folder, from the line its "mysqld --version" prints,
// and what a change of server means for the data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bundlectl {

struct ServerVersion {
  bool mariadb = false;
  int major = 0, minor = 0, patch = 0;
  bool operator==(const ServerVersion &other) const {
    return mariadb == other.mariadb && major == other.major && minor == other.minor && patch == other.patch;
  }
};

// "mysqld  Ver 8.0.36 for Win64 ..." or "mysqld  Ver 10.11.6-MariaDB for Win64 ...", with or
// without the program's path before it; nothing for a line that names no version.
std::optional<ServerVersion> ParseVersionLine(std::string_view line);
// The first line of a program's output that names a version (warnings may come before
// it), or nothing; and the version it names.
std::string_view VersionLineIn(std::string_view output);
std::optional<ServerVersion> ParseVersionOutput(std::string_view output);

// "MySQL 8.0.36", "MariaDB 10.11.6".
std::string Describe(const ServerVersion &version);

enum class DataChange {
  kNone,         // the same server and version
  kSameLine,     // another release of the same major line (8.0.36 to 8.0.40): the data reads as it is
  kUpgrade,      // a later major line of the same server: it upgrades the data, for good
  kDowngrade,    // an earlier major line: it cannot read what the later one wrote
  kOtherServer,  // MySQL to MariaDB or back
};
DataChange ChangeBetween(const ServerVersion &wrote, const ServerVersion &now);

// Whether a server may start on the data without a copy kept first, when there is no room for one.
bool SafeWithoutCopy(DataChange change);

// "MySQL 8.0.36 to MariaDB 10.11.6 (MySQL and MariaDB cannot read each other's data)", say:
// why a server that would not start on the data did not.
std::string WhyRefused(DataChange change);

}  // namespace bundlectl
