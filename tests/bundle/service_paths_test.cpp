// Which services are the bundle's: by the folder of the program each runs, compared as
// Windows compares paths, whatever its arguments say.
#include <gtest/gtest.h>

#include "service_paths.h"

using namespace bundlectl;

namespace {

TEST(ServicePaths, TheProgramIsTheFirstTokenQuotedOrNot) {
  EXPECT_EQ(ProgramOf(L"\"C:\\Web Server\\apache\\bin\\httpd.exe\" -k runservice"), L"C:\\Web Server\\apache\\bin\\httpd.exe");
  EXPECT_EQ(ProgramOf(L"C:\\web\\MySQL\\bin\\mysqld.exe --defaults-file=\"C:\\web\\MySQL\\my.ini\" J_Mysql_7"),
            L"C:\\web\\MySQL\\bin\\mysqld.exe");
  EXPECT_EQ(ProgramOf(L"  \tC:\\a.exe"), L"C:\\a.exe");
  EXPECT_EQ(ProgramOf(L"\"C:\\never closed"), L"C:\\never closed");
  EXPECT_EQ(ProgramOf(L""), L"");
}

TEST(ServicePaths, ResolvesAsTheSystemDoes) {
  const std::pair<const wchar_t *, const wchar_t *> cases[] = {
      {L"C:\\web\\apache\\bin\\httpd.exe", L"C:\\web\\apache\\bin\\httpd.exe"},
      {L"C:/web//apache\\.\\bin\\\\httpd.exe", L"C:\\web\\apache\\bin\\httpd.exe"},
      {L"C:\\web\\apache\\bin\\..\\..\\..\\other\\apache\\bin\\httpd.exe", L"C:\\other\\apache\\bin\\httpd.exe"},
      {L"C:\\..\\..\\web", L"C:\\web"},  // never above the root
      {L"C:\\web.\\apache\\bin", L"C:\\web\\apache\\bin"},
      {L"C:\\web..\\bin", L"C:\\web..\\bin"},
      {L"E:\\", L"E:\\"},
      {L"\\\\nas\\share\\web\\..\\..\\x", L"\\\\nas\\share\\x"},
      {L"web\\apache", L""},  // not a full path
      {L"\\web", L""},
      {L"C:web", L""},
  };
  for (const auto &[path, resolved] : cases) EXPECT_EQ(ResolvedPath(path), resolved) << testing::PrintToString(std::wstring(path));
}

TEST(ServicePaths, TheBundleIsTheFolderAboveExtWithoutAFinalSeparator) {
  EXPECT_EQ(BundleOfHelper(L"C:\\web\\Ext\\bundlectl.exe"), L"C:\\web");
  EXPECT_EQ(BundleOfHelper(L"E:\\Ext\\bundlectl.exe"), L"E:");
  EXPECT_EQ(BundleOfHelper(L"\\\\nas\\share\\web\\Ext\\bundlectl.exe"), L"\\\\nas\\share\\web");
}

TEST(ServicePaths, OnlyTheProgramsOwnFolderMakesAServiceTheBundles) {
  struct Case {
    const wchar_t *bundle;
    const wchar_t *name;
    const wchar_t *commandLine;
    bool ours;
  };
  const Case cases[] = {
      {L"C:\\web", L"J_Apache_7", L"\"C:\\web\\apache\\bin\\httpd.exe\" -k runservice", true},
      {L"C:\\web", L"J_Mysql_7", L"C:\\web\\MySQL\\bin\\mysqld.exe --defaults-file=C:\\web\\MySQL\\my.ini J_Mysql_7", true},
      // Another spelling of the same folder.
      {L"C:\\WEB", L"J_Apache_7", L"\"c:\\Web\\APACHE\\BIN\\HTTPD.EXE\" -k runservice", true},
      {L"C:\\web", L"j_apache_7", L"\"C:\\web\\apache\\bin\\httpd.exe\"", true},
      // At a drive's root, as Windows records the program.
      {L"E:", L"J_Apache_7", L"\"E:\\apache\\bin\\httpd.exe\" -k runservice", true},
      {L"E:\\", L"J_Mysql_100", L"\"E:\\MySQL\\bin\\mysqld.exe\" J_Mysql_100", true},
      // The bundle named only in the arguments, or left through "..".
      {L"C:\\web", L"J_Apache_7", L"\"C:\\other\\apache\\bin\\httpd.exe\" -f \"C:\\web\\apache\\bin\\x\"", false},
      {L"C:\\web", L"J_Apache_7", L"\"C:\\web\\apache\\bin\\..\\..\\..\\other\\apache\\bin\\httpd.exe\"", false},
      {L"C:\\web", L"J_Apache_7", L"C:\\web\\apache\\bin\\sub\\httpd.exe", false},
      {L"C:\\web", L"J_Apache_7", L"C:\\web2\\apache\\bin\\httpd.exe", false},
      {L"C:\\web", L"J_Apache_7", L"apache\\bin\\httpd.exe", false},
      // Each server's own folder, and our names only.
      {L"C:\\web", L"J_Apache_7", L"C:\\web\\MySQL\\bin\\mysqld.exe", false},
      {L"C:\\web", L"J_Mysql_7", L"C:\\web\\apache\\bin\\httpd.exe", false},
      {L"C:\\web", L"Apache2.4", L"\"C:\\web\\apache\\bin\\httpd.exe\" -k runservice", false},
      // Names no Start draws are data, never code: ours all the same when the program is.
      {L"C:\\web", L"J_Apache_1&calc %OS%", L"\"C:\\web\\apache\\bin\\httpd.exe\"", true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsBundleService(c.name, c.commandLine, c.bundle), c.ours)
        << testing::PrintToString(std::wstring(c.bundle)) << " " << testing::PrintToString(std::wstring(c.commandLine));
}

}  // namespace
