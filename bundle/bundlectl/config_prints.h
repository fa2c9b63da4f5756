// The record of the configs the panel wrote (Ext\T_Configs.txt): a fingerprint each, so
// that an edit made since can be told, kept, and never written over. Shared by the panel,
// which writes the configs, and the bundle's program, which keeps edited ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bundlectl {

// FNV-1a over the bytes: tells a changed file from the one the panel wrote.
std::uint64_t Fingerprint(std::string_view bytes);

// A line each: "HEX relative\path".
struct ConfigPrint {
  std::string path;
  std::uint64_t print = 0;
  bool operator==(const ConfigPrint &other) const { return path == other.path && print == other.print; }
};
std::string FormatConfigPrints(const std::vector<ConfigPrint> &prints);
// The lines that read as records; others are passed over.
std::vector<ConfigPrint> ParseConfigPrints(std::string_view text);

// Whether the record holds this very file: the one the panel wrote, or an edit kept since.
bool IsRecorded(const std::vector<ConfigPrint> &record, const std::string &path, std::string_view bytes);

}  // namespace bundlectl
