#include "server_version.h"

#include <cstdio>
#include <tuple>

namespace bundlectl {

// The last " Ver " followed by a version: the program's path before it may hold the word too.
std::optional<ServerVersion> ParseVersionLine(std::string_view line) {
  for (std::size_t ver = line.rfind(" Ver "); ver != std::string_view::npos; ver = ver ? line.rfind(" Ver ", ver - 1) : std::string_view::npos) {
    const std::string rest(line.substr(ver + 5));
    ServerVersion version;
    int used = 0;
    if (std::sscanf(rest.c_str(), "%d.%d.%d%n", &version.major, &version.minor, &version.patch, &used) != 3) continue;
    version.mariadb = rest.compare(static_cast<std::size_t>(used), 8, "-MariaDB") == 0;
    return version;
  }
  return std::nullopt;
}

std::string_view VersionLineIn(std::string_view output) {
  while (!output.empty()) {
    const std::size_t end = output.find_first_of("\r\n");
    const std::string_view line = output.substr(0, end);
    if (ParseVersionLine(line)) return line;
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
  }
  return {};
}

std::optional<ServerVersion> ParseVersionOutput(std::string_view output) {
  return ParseVersionLine(VersionLineIn(output));
}

std::string Describe(const ServerVersion &version) {
  return std::string(version.mariadb ? "MariaDB " : "MySQL ") + std::to_string(version.major) + "." +
         std::to_string(version.minor) + "." + std::to_string(version.patch);
}

bool operator<(const ServerVersion &a, const ServerVersion &b) {
  return std::tie(a.major, a.minor, a.patch) < std::tie(b.major, b.minor, b.patch);
}

}  // namespace bundlectl
