#include "kept_files.h"

#include <cstdio>

namespace bundlectl {

std::string Timestamp(int year, int month, int day, int hour, int minute, int second) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", year, month, day, hour, minute, second);
  return text;
}

std::string DataCopyName(const std::optional<ServerVersion> &wrote, const std::string &timestamp) {
  std::string described = wrote ? Describe(*wrote) : "unknown";
  if (wrote) described[described.find(' ')] = '-';
  return "mysql-copy-" + described + "-" + timestamp;
}

namespace {
constexpr char kUnfinished[] = ".unfinished";
}

std::string UnfinishedName(const std::string &copyName) { return copyName + kUnfinished; }

bool IsUnfinished(const std::string &name) {
  const std::size_t size = sizeof kUnfinished - 1;
  return name.size() >= size && name.compare(name.size() - size, size, kUnfinished) == 0;
}

std::string EditedName(const std::string &fileName, const std::string &timestamp) {
  return fileName + ".edited-" + timestamp;
}

}  // namespace bundlectl
