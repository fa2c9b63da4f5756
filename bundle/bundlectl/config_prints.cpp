#include "config_prints.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace bundlectl {

std::uint64_t Fingerprint(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

std::string FormatConfigPrints(const std::vector<ConfigPrint> &prints) {
  std::string text;
  for (const auto &entry : prints) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, entry.print);
    text += std::string(hex) + " " + entry.path + "\r\n";
  }
  return text;
}

std::vector<ConfigPrint> ParseConfigPrints(std::string_view text) {
  std::vector<ConfigPrint> prints;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    const std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
    ConfigPrint entry;
    int used = 0;
    if (line.size() > 17 && line[16] == ' ' && std::sscanf(line.c_str(), "%16" SCNx64 "%n", &entry.print, &used) == 1 &&
        used == 16) {
      entry.path = line.substr(17);
      prints.push_back(entry);
    }
  }
  return prints;
}

bool IsRecorded(const std::vector<ConfigPrint> &record, const std::string &path, std::string_view bytes) {
  return std::find(record.begin(), record.end(), ConfigPrint{path, Fingerprint(bytes)}) != record.end();
}

}  // namespace bundlectl
