// Which database server wrote a data folder, from the line its "mysqld --version" prints.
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

bool operator<(const ServerVersion &a, const ServerVersion &b);

}  // namespace bundlectl
