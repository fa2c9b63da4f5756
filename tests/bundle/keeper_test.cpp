// What the bundle keeps of a user's: which server wrote the data and what a change means,
// and the names and records of what is kept.
#include <gtest/gtest.h>

#include "kept_files.h"
#include "server_version.h"

using namespace bundlectl;

namespace {

TEST(ServerVersion, ReadsTheLinesTheServersPrint) {
  struct Case {
    const char *line;
    bool mariadb;
    int major, minor, patch;
  };
  const Case cases[] = {
      {"C:\\web\\MySQL\\bin\\mysqld.exe  Ver 8.0.36 for Win64 on x86_64 (MySQL Community Server - GPL)", false, 8, 0, 36},
      {"mysqld  Ver 8.4.0 for Win64 on x86_64 (MySQL Community Server - GPL)", false, 8, 4, 0},
      {"mysqld  Ver 5.5.62 for Win32 on x86 (MySQL Community Server (GPL))", false, 5, 5, 62},
      {"mysqld  Ver 10.11.6-MariaDB for Win64 on AMD64 (mariadb.org binary distribution)", true, 10, 11, 6},
      // Debian's own mariadbd, as this machine's prints it.
      {"mariadbd  Ver 10.11.19-MariaDB-0+deb12u1 for debian-linux-gnu on x86_64 (Debian 12)", true, 10, 11, 19},
      // A folder whose name holds the word.
      {"D:\\My Ver 2.0.1 x\\MySQL\\bin\\mysqld.exe  Ver 5.7.44 for Win64 on x86_64", false, 5, 7, 44},
  };
  for (const auto &c : cases) {
    const auto version = ParseVersionLine(c.line);
    ASSERT_TRUE(version) << c.line;
    EXPECT_EQ(*version, (ServerVersion{c.mariadb, c.major, c.minor, c.patch})) << c.line;
  }
  for (const char *line : {"", "mysqld: unknown option '--version'", "mysqld  Ver 8 for Win64", "Ver 8.0.36"})
    EXPECT_FALSE(ParseVersionLine(line)) << line;
  EXPECT_EQ(Describe({true, 10, 11, 6}), "MariaDB 10.11.6");
}

TEST(ServerVersion, AChangeOfServerIsJudgedByItsMajorLine) {
  const ServerVersion mysql80{false, 8, 0, 36}, mysql80later{false, 8, 0, 40}, mysql84{false, 8, 4, 0},
      mysql57{false, 5, 7, 44}, mariadb{true, 10, 11, 6};
  EXPECT_EQ(ChangeBetween(mysql80, mysql80), DataChange::kNone);
  EXPECT_EQ(ChangeBetween(mysql80, mysql80later), DataChange::kSameLine);
  EXPECT_EQ(ChangeBetween(mysql80later, mysql80), DataChange::kSameLine);
  EXPECT_EQ(ChangeBetween(mysql57, mysql80), DataChange::kUpgrade);
  EXPECT_EQ(ChangeBetween(mysql80, mysql84), DataChange::kUpgrade);
  EXPECT_EQ(ChangeBetween(mysql84, mysql80), DataChange::kDowngrade);
  EXPECT_EQ(ChangeBetween(mysql57, mariadb), DataChange::kOtherServer);
  EXPECT_EQ(ChangeBetween(mariadb, mysql80), DataChange::kOtherServer);
  // Without room for a copy, only the same major line may go on.
  for (const DataChange change : {DataChange::kNone, DataChange::kSameLine}) EXPECT_TRUE(SafeWithoutCopy(change));
  for (const DataChange change : {DataChange::kUpgrade, DataChange::kDowngrade, DataChange::kOtherServer})
    EXPECT_FALSE(SafeWithoutCopy(change));
}

TEST(KeptFiles, NamesSayWhatWasKeptAndWhen) {
  const std::string when = Timestamp(2026, 1, 2, 3, 4, 5);
  EXPECT_EQ(when, "20260102-030405");
  EXPECT_EQ(DataCopyName({false, 8, 0, 36}, when), "mysql-copy-MySQL-8.0.36-20260102-030405");
  EXPECT_EQ(EditedName("php.ini", when), "php.ini.edited-20260102-030405");
}

TEST(KeptFiles, ConfigPrintsTellAChangedFileAndSurviveTheirRecord) {
  EXPECT_NE(Fingerprint("upload_max_filesize = 32M\r\n"), Fingerprint("upload_max_filesize = 64M\r\n"));
  EXPECT_EQ(Fingerprint(""), 14695981039346656037ull);
  const std::vector<ConfigPrint> prints = {{"PHP\\php.ini", Fingerprint("a")}, {"apache\\conf\\httpd.conf", 0}};
  EXPECT_EQ(ParseConfigPrints(FormatConfigPrints(prints)), prints);
  EXPECT_EQ(ParseConfigPrints("not a record\r\n0123 short\r\n"), std::vector<ConfigPrint>{});
}

}  // namespace
