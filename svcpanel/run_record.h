// The record of the script a bundle runs now: which process, started when.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace svcpanel {

// A process id alone may be reused; with its start time it names one process.
struct RunRecord {
  unsigned long processId = 0;
  unsigned long long startTime = 0;
  bool operator==(const RunRecord &other) const {
    return processId == other.processId && startTime == other.startTime;
  }
};

// More than "4294967295 18446744073709551615\r\n" holds.
inline constexpr unsigned long long kRunRecordMaxBytes = 64;

std::string FormatRunRecord(const RunRecord &record);
// Nothing for text that is not a record (empty, cut short, or not numbers).
std::optional<RunRecord> ParseRunRecord(std::string_view text);

}  // namespace svcpanel
