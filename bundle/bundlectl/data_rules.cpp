#include "data_rules.h"

#include <tuple>

namespace bundlectl {
namespace {

// MySQL's series in upgrade order, two apart: an in-place upgrade goes at most one series
// on (5.5, 5.6, 5.7, 8.0, 8.4), an innovation series (8.1-8.3, 9.x; odd) to the next one.
int MysqlStage(const ServerVersion &v) {
  if (v.major < 5) return -10;
  if (v.major == 5) return v.minor >= 5 ? 2 * (v.minor - 5) : -2 * (5 - v.minor);
  if (v.major == 8) return v.minor == 0 ? 6 : v.minor < 4 ? 7 : 8;
  return 9 + 2 * (v.major - 9);
}

// Where to go first so that the data reaches `now`: the series right after the one it is in.
std::string MysqlStepBetween(const ServerVersion &wrote) {
  switch (MysqlStage(wrote) / 2 * 2 + 2) {
    case 2: return "MySQL 5.6";
    case 4: return "MySQL 5.7";
    case 6: return "MySQL 8.0";
    case 8: return "MySQL 8.4";
    default: return "the next release series";
  }
}

DataPlan Refusal(std::string why, std::string way) {
  DataPlan plan;
  plan.change = plan.refused = true;
  plan.why = std::move(why);
  plan.way = std::move(way);
  return plan;
}

}  // namespace

std::string DescribeOrUnknown(const std::optional<ServerVersion> &version) {
  return version ? Describe(*version) : "an unknown server";
}

DataPlan PlanDataChange(const std::optional<ServerVersion> &wrote, const std::optional<ServerVersion> &now) {
  DataPlan plan;
  if (wrote && now && *wrote == *now && wrote->mariadb == now->mariadb) return plan;
  plan.change = true;
  // Data no record speaks for, or a server that does not say which it is: copied all the same.
  if (!wrote || !now) return plan;
  const std::string back = "put " + Describe(*wrote) + " back in the MySQL folder";
  if (wrote->mariadb != now->mariadb) {
    if (now->mariadb && wrote->major <= 5) {
      plan.upgradeTool = true;  // MariaDB takes MySQL 5.x data, then upgrades its tables
      return plan;
    }
    return now->mariadb ? Refusal("MariaDB cannot read the data of MySQL 8 and later",
                                  back + "; to move to MariaDB, export the databases with that server's mysqldump "
                                         "and import them into MariaDB")
                        : Refusal("MySQL cannot read MariaDB's data",
                                  back + "; to move to MySQL, export the databases with MariaDB's mariadb-dump "
                                         "and import them into MySQL");
  }
  if (*now < *wrote)
    return Refusal("a server cannot read data that a later version has written (" + Describe(*now) +
                       " is older than " + Describe(*wrote) + ")",
                   back + ", or put the copy of the data an earlier version left in place of data\\mysql");
  plan.sameLine = wrote->major == now->major && wrote->minor == now->minor;
  if (now->mariadb) {
    plan.upgradeTool = !plan.sameLine;  // after every major upgrade
    return plan;
  }
  if (MysqlStage(*now) - MysqlStage(*wrote) / 2 * 2 > 2)
    return Refusal(Describe(*now) + " cannot upgrade data that " + Describe(*wrote) + " wrote: MySQL upgrades one "
                                                                                       "release series at a time",
                   "go through " + MysqlStepBetween(*wrote) + ": run it on the data once, then " + Describe(*now) +
                       "; or " + back);
  // From 8.0.16 on the server upgrades its own tables; before, mysql_upgrade does.
  plan.upgradeTool = std::tie(now->major, now->minor, now->patch) < std::make_tuple(8, 0, 16);
  return plan;
}

}  // namespace bundlectl
