// What another server or version about to run on the data means for it, by the servers'
// own upgrade rules: go on (after a copy), with their upgrade tool, or not at all.
#pragma once

#include <optional>
#include <string>

#include "server_version.h"

namespace bundlectl {

struct DataPlan {
  bool change = false;     // not the server and version that last ran on the data (or unknown)
  bool refused = false;    // the servers say it cannot work: the new server must not touch the data
  bool oldServerStillReads = false;  // the server that wrote the data reads what this one leaves

  bool upgradeTool = false;  // the server's own upgrade tool runs once it has started
  std::string why, way;    // for a refusal: the cause, and the way to take instead
};

// `wrote` is nothing when the data holds no record; `now` when its version cannot be read.
DataPlan PlanDataChange(const std::optional<ServerVersion> &wrote, const std::optional<ServerVersion> &now);

// "MySQL 8.0.36", or "an unknown server" for nothing.
std::string DescribeOrUnknown(const std::optional<ServerVersion> &version);

}  // namespace bundlectl
