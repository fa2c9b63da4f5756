#include "run_record.h"

#include <charconv>

namespace svcpanel {

std::string FormatRunRecord(const RunRecord &record) {
  return std::to_string(record.processId) + " " + std::to_string(record.startTime) + "\r\n";
}

// "ID TIME" and a line end, nothing else.
std::optional<RunRecord> ParseRunRecord(std::string_view text) {
  RunRecord record;
  const char *end = text.data() + text.size();
  auto [afterId, idError] = std::from_chars(text.data(), end, record.processId);
  if (idError != std::errc() || afterId == end || *afterId != ' ') return std::nullopt;
  auto [afterTime, timeError] = std::from_chars(afterId + 1, end, record.startTime);
  if (timeError != std::errc() || std::string_view(afterTime, static_cast<std::size_t>(end - afterTime)) != "\r\n")
    return std::nullopt;
  return record;
}

}  // namespace svcpanel
