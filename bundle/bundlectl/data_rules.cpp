#include "data_rules.h"

#include <tuple>

namespace bundlectl {
namespace {

// MySQL's release series in upgrade order, two apart: an in-place upgrade goes at most one
// series on (5.0, 5.1, 5.5, 5.6, 5.7, 8.0, 8.4, 9.7, then the calendar lineages), an
// innovation series (8.1-8.3, 9.0-9.6; odd) on to the next long-term one.
int MysqlStage(const ServerVersion &v) {
  if (v.major < 5) return -10;
  if (v.major == 5) return v.minor >= 5 ? 2 * (v.minor - 5) : v.minor == 1 ? -2 : -4;
  if (v.major == 8) return v.minor == 0 ? 6 : v.minor < 4 ? 7 : 8;
  if (v.major == 9) return v.minor < 7 ? 9 : 10;
  return 12;
}

// Where to go first so that the data reaches a later series: the one right after its own.
std::string MysqlStepAfter(const ServerVersion &wrote) {
  switch (MysqlStage(wrote) / 2 * 2 + 2) {
    case 0: return "MySQL 5.5";
    case 2: return "MySQL 5.6";
    case 4: return "MySQL 5.7";
    case 6: return "MySQL 8.0";
    case 8: return "MySQL 8.4";
    case 10: return "MySQL 9.7";
    default: return "the next long-term release";
  }
}

// Whether the server that wrote the data still reads it after `now` ran: an in-place
// downgrade within the series is supported only for MySQL 5.x, 8.0 from 8.0.35 on, and 8.4.
bool OldServerStillReads(const ServerVersion &wrote, const ServerVersion &now) {
  if (wrote.mariadb || now.mariadb || wrote.major != now.major || wrote.minor != now.minor) return false;
  if (wrote.major == 5) return true;
  if (wrote.major == 8 && wrote.minor == 0) return wrote.patch >= 35;
  return wrote.major == 8 && wrote.minor == 4;
}

// The oldest MariaDB that takes a MySQL 5.x series' data.
ServerVersion MariadbFor(const ServerVersion &mysql) {
  if (mysql.minor >= 7) return {true, 10, 2, 0};
  if (mysql.minor == 6) return {true, 10, 0, 0};
  return {true, 5, 5, 0};
}

// MariaDB, and MySQL before 8.0.16, leave upgrading the system tables to their own tool.
bool NeedsUpgradeTool(const ServerVersion &now) {
  return now.mariadb || std::tie(now.major, now.minor, now.patch) < std::make_tuple(8, 0, 16);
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
  // Data no record speaks for, or a server that does not say which it is: copied all the
  // same, and its tables upgraded by the tool where the server has one.
  if (!wrote || !now) {
    plan.upgradeTool = now && NeedsUpgradeTool(*now);
    return plan;
  }
  const std::string back = "put " + Describe(*wrote) + " back in the MySQL folder";
  if (wrote->mariadb != now->mariadb) {
    if (now->mariadb && wrote->major <= 5) {
      if (*now < MariadbFor(*wrote))
        return Refusal(Describe(*now) + " is older than the MariaDB that takes the data of " + Describe(*wrote),
                       "use " + Describe(MariadbFor(*wrote)) + " or later; or " + back);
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
  plan.oldServerStillReads = OldServerStillReads(*wrote, *now);
  if (now->mariadb) {
    plan.upgradeTool = std::tie(wrote->major, wrote->minor) != std::tie(now->major, now->minor);
    return plan;
  }
  if (MysqlStage(*now) - MysqlStage(*wrote) / 2 * 2 > 2)
    return Refusal(Describe(*now) + " cannot upgrade data that " + Describe(*wrote) + " wrote: MySQL upgrades one "
                                                                                       "release series at a time",
                   "go through " + MysqlStepAfter(*wrote) + ": run it on the data once, then " + Describe(*now) +
                       "; or " + back);
  plan.upgradeTool = NeedsUpgradeTool(*now);
  return plan;
}

}  // namespace bundlectl
