// Names and records for what the bundle keeps of a user's: copies of the MySQL data folder
// before another server touches it, and configs someone changed after the panel wrote them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server_version.h"

namespace bundlectl {

// "20261213-045100": sorts as time does, and is a file name everywhere.
std::string Timestamp(int year, int month, int day, int hour, int minute, int second);

// "mysql-copy-MySQL-8.0.36-20261213-045100": which server wrote the data, and when it was copied.
std::string DataCopyName(const ServerVersion &wrote, const std::string &timestamp);

// "php.ini.edited-20261213-045100": why it was kept and when; no server reads such a name.
std::string EditedName(const std::string &fileName, const std::string &timestamp);

// FNV-1a over the bytes: tells a changed file from the one the panel wrote.
std::uint64_t Fingerprint(std::string_view bytes);

// The generated configs' fingerprints, a line each: "HEX relative\path".
struct ConfigPrint {
  std::string path;
  std::uint64_t print = 0;
  bool operator==(const ConfigPrint &other) const { return path == other.path && print == other.print; }
};
std::string FormatConfigPrints(const std::vector<ConfigPrint> &prints);
// The lines that read as records; others are passed over.
std::vector<ConfigPrint> ParseConfigPrints(std::string_view text);

}  // namespace bundlectl
