// The bundle program's pure rules: which server wrote the data and what a change means, the
// names and records of what is kept, the ports the servers will use, how a tool ended, and
// which help lines belong to a failed step.
#include <gtest/gtest.h>

#include "config_prints.h"
#include "data_rules.h"
#include "kept_files.h"
#include "server_version.h"
#include "start_rules.h"

using namespace bundlectl;

namespace {

TEST(ServerVersion, ReadsTheLinesTheServersPrint) {
  struct Case {
    const char *output;
    bool mariadb;
    int major, minor, patch;
  };
  const Case cases[] = {
      {"C:\\web\\MySQL\\bin\\mysqld.exe  Ver 8.0.36 for Win64 on x86_64 (MySQL Community Server - GPL)", false, 8, 0, 36},
      {"mysqld  Ver 5.5.62 for Win32 on x86 (MySQL Community Server (GPL))", false, 5, 5, 62},
      {"mysqld  Ver 5.6.51 for Win64 on x86_64 (MySQL Community Server (GPL))", false, 5, 6, 51},
      {"mysqld  Ver 5.7.44 for Win64 on x86_64 (MySQL Community Server (GPL))", false, 5, 7, 44},
      {"mysqld  Ver 8.4.0 for Win64 on x86_64 (MySQL Community Server - GPL)", false, 8, 4, 0},
      {"mysqld  Ver 9.1.0 for Win64 on x86_64 (MySQL Community Server - GPL)", false, 9, 1, 0},
      {"mysqld  Ver 8.0.36-28 for Linux on x86_64 (Percona Server (GPL), Release 28, Revision 47601f19)", false, 8, 0, 36},
      {"mysqld  Ver 5.5.68-MariaDB for Win64 on AMD64 (mariadb.org binary distribution)", true, 5, 5, 68},
      {"mysqld  Ver 10.3.39-MariaDB for Win64 on AMD64 (mariadb.org binary distribution)", true, 10, 3, 39},
      {"mysqld  Ver 10.11.6-MariaDB for Win64 on AMD64 (mariadb.org binary distribution)", true, 10, 11, 6},
      {"mariadbd  Ver 11.4.2-MariaDB for Win64 on AMD64 (mariadb.org binary distribution)", true, 11, 4, 2},
      // Debian's own mariadbd, as this machine's prints it.
      {"mariadbd  Ver 10.11.19-MariaDB-0+deb12u1 for debian-linux-gnu on x86_64 (Debian 12)", true, 10, 11, 19},
      // A folder whose name holds the word.
      {"D:\\My Ver 2.0.1 x\\MySQL\\bin\\mysqld.exe  Ver 5.7.44 for Win64 on x86_64", false, 5, 7, 44},
      // Warnings first: a deprecated program name, an option set out of range.
      {"mysqld: Deprecated program name. It will be removed in a future release, use 'mariadbd' instead\r\n"
       "mysqld  Ver 11.4.2-MariaDB for Win64 on AMD64 (mariadb.org binary distribution)\r\n",
       true, 11, 4, 2},
      {"2026-12-13T09:51:02.123456Z 0 [Warning] [MY-010139] [Server] Changed limits: max_open_files: 8161\n"
       "mysqld  Ver 8.4.0 for Win64 on x86_64 (MySQL Community Server - GPL)\n",
       false, 8, 4, 0},
  };
  for (const auto &c : cases) {
    const auto version = ParseVersionOutput(c.output);
    ASSERT_TRUE(version) << c.output;
    EXPECT_EQ(*version, (ServerVersion{c.mariadb, c.major, c.minor, c.patch})) << c.output;
  }
  for (const char *output : {"", "mysqld: unknown option '--version'", "mysqld  Ver 8 for Win64", "Ver 8.0.36",
                             "mysqld: [Warning] option 'max_connections': unsigned value 0 adjusted to 1\r\n"})
    EXPECT_FALSE(ParseVersionOutput(output)) << output;
  EXPECT_EQ(VersionLineIn("warning\r\nmysqld  Ver 8.4.0 for Win64\r\n"), "mysqld  Ver 8.4.0 for Win64");
  EXPECT_EQ(Describe({true, 10, 11, 6}), "MariaDB 10.11.6");
}

// Every pair the servers' documentation speaks of: go on, go on with the upgrade tool, or
// refuse before the new server touches the data.
TEST(DataRules, AChangeIsJudgedByTheServersOwnUpgradeRules) {
  // "Readable": the server that wrote the data still reads it after the change.
  enum Verdict { kSame, kGoOn, kGoOnReadable, kGoOnWithTool, kGoOnReadableWithTool, kRefuse };
  struct Case {
    std::optional<ServerVersion> wrote, now;
    Verdict verdict;
  };
  const ServerVersion my55{false, 5, 5, 62}, my56{false, 5, 6, 51}, my57{false, 5, 7, 44}, my57old{false, 5, 7, 30},
      my80{false, 8, 0, 36}, my8015{false, 8, 0, 15}, my80later{false, 8, 0, 40}, my83{false, 8, 3, 0},
      my84{false, 8, 4, 0}, my91{false, 9, 1, 0}, my93{false, 9, 3, 0}, ma55{true, 5, 5, 68}, ma103{true, 10, 3, 39},
      ma1011{true, 10, 11, 6}, ma1011later{true, 10, 11, 9}, ma114{true, 11, 4, 2}, ma101{true, 10, 1, 48},
      my51{false, 5, 1, 73}, my50{false, 5, 0, 96}, my8034{false, 8, 0, 34}, my841{false, 8, 4, 1}, my96{false, 9, 6, 0},
      my97{false, 9, 7, 0}, my2610{false, 26, 10, 0};
  const Case cases[] = {
      {my80, my80, kSame},
      {ma1011, ma1011, kSame},
      // Data no record speaks for, a server that does not say which it is: a change all the same,
      // the tool run where the server leaves its tables to it.
      {std::nullopt, my80, kGoOn},
      {std::nullopt, ma1011, kGoOnWithTool},
      {std::nullopt, my57, kGoOnWithTool},
      {my80, std::nullopt, kGoOn},
      // MySQL: within a series, one series on, or an innovation series to the next LTS. The old
      // server reads the data still only where an in-place downgrade is supported.
      {my80, my80later, kGoOnReadable},
      {my8034, my80, kGoOn},
      {my84, my841, kGoOnReadable},
      {my57old, my57, kGoOnReadableWithTool},
      {my51, my55, kGoOnWithTool},
      {my55, my56, kGoOnWithTool},
      {my56, my57, kGoOnWithTool},
      {my57, my8015, kGoOnWithTool},
      {my57, my80, kGoOn},
      {my80, my83, kGoOn},
      {my80, my84, kGoOn},
      {my83, my84, kGoOn},
      {my84, my91, kGoOn},
      {my91, my93, kGoOn},
      {my91, my97, kGoOn},
      {my84, my97, kGoOn},
      {my97, my2610, kGoOn},
      // Skipping a series, or any downgrade.
      {my55, my57, kRefuse},
      {my56, my80, kRefuse},
      {my57, my84, kRefuse},
      {my57, my83, kRefuse},
      {my80, my91, kRefuse},
      {my83, my91, kRefuse},
      {my96, my2610, kRefuse},
      {my84, my2610, kRefuse},
      {my50, my55, kRefuse},
      {my84, my80, kRefuse},
      {my80later, my80, kRefuse},
      // MariaDB: any later version, its upgrade tool after a major one; MySQL 5.x data it takes.
      {ma1011, ma1011later, kGoOn},
      {ma103, ma1011, kGoOnWithTool},
      {ma55, ma114, kGoOnWithTool},
      {ma1011, ma114, kGoOnWithTool},
      {my57, ma1011, kGoOnWithTool},
      {my55, ma103, kGoOnWithTool},
      {my57, ma101, kRefuse},  // older than the MariaDB that takes 5.7's data
      {ma114, ma1011, kRefuse},
      {my80, ma1011, kRefuse},
      {my84, ma114, kRefuse},
      {ma1011, my80, kRefuse},
      {ma55, my57, kRefuse},
  };
  for (const Case &c : cases) {
    const DataPlan plan = PlanDataChange(c.wrote, c.now);
    const std::string pair = DescribeOrUnknown(c.wrote) + " to " + DescribeOrUnknown(c.now);
    EXPECT_EQ(plan.change, c.verdict != kSame) << pair;
    EXPECT_EQ(plan.refused, c.verdict == kRefuse) << pair;
    EXPECT_EQ(plan.oldServerStillReads, c.verdict == kGoOnReadable || c.verdict == kGoOnReadableWithTool) << pair;
    EXPECT_EQ(plan.upgradeTool, c.verdict == kGoOnWithTool || c.verdict == kGoOnReadableWithTool) << pair;
    EXPECT_EQ(plan.refused, !plan.why.empty() && !plan.way.empty()) << pair;
  }
  // A refusal names the way: the series to go through, or the version that wrote the data.
  EXPECT_NE(PlanDataChange(my57, my84).way.find("through MySQL 8.0"), std::string::npos);
  EXPECT_NE(PlanDataChange(my80, my91).way.find("through MySQL 8.4"), std::string::npos);
  EXPECT_NE(PlanDataChange(my96, my2610).way.find("through MySQL 9.7"), std::string::npos);
  EXPECT_NE(PlanDataChange(my57, ma101).way.find("use MariaDB 10.2.0 or later"), std::string::npos);
  EXPECT_NE(PlanDataChange(my84, my80).way.find("put MySQL 8.4.0 back"), std::string::npos);
  EXPECT_NE(PlanDataChange(my80, ma1011).way.find("mysqldump"), std::string::npos);
}

TEST(KeptFiles, NamesSayWhatWasKeptAndWhen) {
  const std::string when = Timestamp(2026, 1, 2, 3, 4, 5);
  EXPECT_EQ(when, "20260102-030405");
  EXPECT_EQ(DataCopyName(ServerVersion{false, 8, 0, 36}, when), "mysql-copy-MySQL-8.0.36-20260102-030405");
  EXPECT_EQ(DataCopyName(std::nullopt, when), "mysql-copy-unknown-20260102-030405");
  EXPECT_EQ(UnfinishedName("mysql-copy-unknown-20260102-030405"), "mysql-copy-unknown-20260102-030405.unfinished");
  EXPECT_TRUE(IsUnfinished(UnfinishedName("x")));
  EXPECT_FALSE(IsUnfinished("mysql-copy-MySQL-8.0.36-20260102-030405"));
  EXPECT_EQ(EditedName("php.ini", when), "php.ini.edited-20260102-030405");
}

TEST(KeptFiles, ConfigPrintsTellAChangedFileAndSurviveTheirRecord) {
  EXPECT_NE(Fingerprint("upload_max_filesize = 32M\r\n"), Fingerprint("upload_max_filesize = 64M\r\n"));
  EXPECT_EQ(Fingerprint(""), 14695981039346656037ull);
  const std::vector<ConfigPrint> prints = {{"PHP\\php.ini", Fingerprint("a")}, {"apache\\conf\\httpd.conf", 0}};
  EXPECT_EQ(ParseConfigPrints(FormatConfigPrints(prints)), prints);
  EXPECT_EQ(ParseConfigPrints("not a record\r\n0123 short\r\n"), std::vector<ConfigPrint>{});
}

TEST(StartRules, PortsAreTheOnesTheServersWillUse) {
  const std::string httpd = "Define VELMORA \"C:/web\"\r\n<IfDefine !APACHE_PORT>\r\n    Define APACHE_PORT 666\r\n"
                            "</IfDefine>\r\nListen ${APACHE_PORT}\r\n";
  const std::string myIni = "[client]\r\nport=667\r\n[mysqld]\r\nport = 667\r\n";
  struct Case {
    const char *what;
    std::vector<std::string> apache, mysql;
    std::uint16_t apachePort, mysqlPort;
  };
  const Case cases[] = {
      {"the generated configs", {httpd}, {myIni}, 666, 667},
      {"a port of the user's, defined before httpd.conf", {"Define APACHE_PORT 8080\n", httpd}, {myIni}, 8080, 667},
      {"conf\\mysql read after my.ini", {httpd}, {myIni, "[mysqld]\nport=3307\n[client]\nport=3307\n"}, 666, 3307},
      {"the later of two defines, quoted", {"Define APACHE_PORT 8080\n", "Define APACHE_PORT \"8090\"\n", httpd}, {myIni}, 8090, 667},
      {"the client's port alone moves no server", {httpd}, {myIni, "[client]\nport=3308\n"}, 666, 667},
      {"a comment after the port, loose-", {httpd}, {myIni, "[mariadb]\nloose-port = 3309 # mine\n"}, 666, 3309},
      // A group of another release series is not the server's.
      {"another series' group", {httpd}, {myIni, "[mysqld-5.7]\nport=3310\n"}, 666, 667},
      {"a plain Listen with an address", {"Listen 127.0.0.1:8081\n"}, {}, 8081, 667},
      {"an IPv6 Listen", {"Listen [::]:8082\n"}, {}, 8082, 667},
      {"nonsense keeps the default", {"Listen ${NOWHERE}\nListen\n"}, {"port=99999\nport=x\n"}, 666, 667},
  };
  for (const Case &c : cases) {
    const ServerPorts ports = PortsOf(c.apache, c.mysql, "8.0");
    EXPECT_EQ(ports.apache, c.apachePort) << c.what;
    EXPECT_EQ(ports.mysql, c.mysqlPort) << c.what;
  }
}

TEST(StartRules, AGroupOfTheServersOwnSeriesCounts) {
  EXPECT_EQ(PortsOf({}, {"[mysqld-8.0]\nport=3311\n"}, "8.0").mysql, 3311);
  EXPECT_EQ(PortsOf({}, {"[mysqld-8.0]\nport=3311\n"}).mysql, 667);  // the release not known yet
}

TEST(StartRules, ExitCodesAreComparedExactlyAndNamed) {
  EXPECT_EQ(ExitWords(1), "exited with code 1");
  EXPECT_EQ(ExitWords(0xC0000005u), "exited with code 0xC0000005");  // a crash, never "at least 1"
  EXPECT_NE(ExitWords(0xC0000135u).find("a DLL it needs is missing"), std::string::npos);
  EXPECT_NE(ExitWords(0xC0000139u).find("an entry point is missing"), std::string::npos);
  EXPECT_NE(ExitWords(0xC000007Bu).find("x86 and x64 files are mixed"), std::string::npos);
}

TEST(StartRules, HelpLinesAreTheFailedStepsOwn) {
  const std::string help = "title [ports] not a tag here\r\n[ports] one\r\n[ports-x] other\r\n"
                           "[apache-missing][mysql-missing] shared\r\n[data] x\n";
  EXPECT_EQ(HelpLines(help, "ports"), "[ports] one\r\n");
  EXPECT_EQ(HelpLines(help, "mysql-missing"), "[apache-missing][mysql-missing] shared\r\n");
  EXPECT_EQ(HelpLines(help, "data"), "[data] x\r\n");
  EXPECT_EQ(HelpLines(help, "stop"), "");
}

TEST(ConfigPrints, AConfigIsRecordedOnlyAsItWasWritten) {
  const std::vector<ConfigPrint> record = {{"PHP\\php.ini", Fingerprint("a")}};
  EXPECT_TRUE(IsRecorded(record, "PHP\\php.ini", "a"));
  EXPECT_FALSE(IsRecorded(record, "PHP\\php.ini", "a edited"));
  EXPECT_FALSE(IsRecorded(record, "MySQL\\my.ini", "a"));
  EXPECT_FALSE(IsRecorded({}, "PHP\\php.ini", "a"));
}

}  // namespace
