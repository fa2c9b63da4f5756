// svcpanel.exe end to end: a copy of the fixture bundle in a temporary folder
// with a space in its name, the real panel started in it, and its window read
// and clicked from outside, as a user would.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "panel_driver.h"

using namespace panel_driver;

namespace {

std::wstring FixtureDirectory() {
  wchar_t value[MAX_PATH] = {};
  GetEnvironmentVariableW(L"SVCPANEL_FIXTURE", value, MAX_PATH);
  return value;
}

class Bundle {
 public:
  // The first probe's answer is written here, before any script runs; later answers only
  // once the panel shows that the previous probe has ended, so no script is reading it.
  explicit Bundle(const wchar_t *folderPrefix = L"svcpanel e2e ", const char *firstAnswer = "a1m1\r\n")
      : dir_(MakeFreshDirectory(folderPrefix)) {
    for (const wchar_t *sub : {L"\\Ext", L"\\PHP", L"\\apache", L"\\apache\\conf", L"\\MySQL"})
      CreateDirectoryW((dir_ + sub).c_str(), nullptr);
    const std::wstring fixture = FixtureDirectory() + L"\\Ext\\";
    for (const wchar_t *name : {L"B_Start.ini", L"B_Stop.ini", L"B_Port.ini", L"I_php.ini", L"I_apache.ini",
                                L"I_mysql.ini"})
      CopyFileW((fixture + name).c_str(), Ext(name).c_str(), FALSE);
    // What a bundle holds before its first Start: a stop script, a probe and its answer.
    CopyFileW(Ext(L"B_Stop.ini").c_str(), Ext(L"B_Stop.bat").c_str(), FALSE);
    CopyFileW(Ext(L"B_Port.ini").c_str(), Ext(L"B_Port.bat").c_str(), FALSE);
    Put(L"T_Port.txt", "a0m0\r\n");
    SetAnswer(firstAnswer);
    CopyFileW((OwnDirectory() + L"\\gate.exe").c_str(), Ext(L"gate.exe").c_str(), FALSE);
    CopyFileW((OwnDirectory() + L"\\svcpanel.exe").c_str(), Path(L"\\svcpanel.exe").c_str(), FALSE);
  }

  ~Bundle() { RemoveTree(dir_); }
  Bundle(const Bundle &) = delete;
  Bundle &operator=(const Bundle &) = delete;

  std::wstring Path(const wchar_t *relative) const { return dir_ + relative; }
  std::wstring Ext(const wchar_t *name) const { return dir_ + L"\\Ext\\" + name; }
  const std::wstring &Dir() const { return dir_; }
  std::string SlashedDir() const {
    std::string slashed(dir_.begin(), dir_.end());
    for (char &c : slashed)
      if (c == '\\') c = '/';
    return slashed;
  }

  void Put(const wchar_t *name, const std::string &bytes) const { EXPECT_TRUE(WriteFileBytes(Ext(name), bytes)); }
  void SetAnswer(const std::string &answer) const { Put(L"answer.txt", answer); }
  void Arm(const wchar_t *gate) const { Put((std::wstring(L"arm-") + gate).c_str(), ""); }
  bool Holding(const wchar_t *gate) const { return Exists(Ext((std::wstring(L"waiting-") + gate).c_str())); }
  void Release(const wchar_t *gate) const { Put((std::wstring(L"release-") + gate).c_str(), ""); }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    const std::string text = ReadFileBytes(Ext(L"run.log"));
    std::size_t from = 0;
    for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
      lines.push_back(text.substr(from, end - from));
    return lines;
  }

 private:
  std::wstring dir_;
};

// The bundle's own panel, started in its folder.
PanelProcess OpenPanel(const Bundle &bundle) { return PanelProcess(bundle.Path(L"\\svcpanel.exe"), bundle.Dir()); }

#define EXPECT_SHOWS(panel, start, stop)              \
  do {                                                \
    EXPECT_EQ((panel).State(kCommand1Id), (start));   \
    EXPECT_EQ((panel).State(kCommand2Id), (stop));    \
  } while (0)

// The window is created with the same buttons an idle refresh gives, so idle
// is reached through states that tell the steps apart: a first probe that
// reports the servers up, then a Stop whose refresh reports them down.
const std::vector<std::string> kIdleLog = {"port J_SerVer_Apache J_SerVer_MySQL",
                                           "stop J_SerVer_Apache J_SerVer_MySQL", "stopped",
                                           "port J_SerVer_Apache J_SerVer_MySQL"};

void WaitForStarted(PanelProcess &panel) {
  ASSERT_NE(panel.WaitForForm(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kStarted, kStopIdle); }));
}

void WaitForIdle(const Bundle &bundle, PanelProcess &panel) {
  WaitForStarted(panel);
  bundle.SetAnswer("a0m0\r\n");
  panel.Click(kCommand2Id);
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kIdleStart, kStopIdle); }));
  ASSERT_EQ(bundle.Log(), kIdleLog);
}

// The log lines after the idle prefix.
std::vector<std::string> LogAfterIdle(const Bundle &bundle) {
  const auto log = bundle.Log();
  return std::vector<std::string>(log.begin() + std::min(log.size(), kIdleLog.size()), log.end());
}

std::string ServiceNumberIn(const std::string &text) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex("J_Apache_(\\d+) J_Mysql_(\\d+)")) || match[1] != match[2])
    return {};
  return match[1];
}

TEST(Panel, WindowAndButtonsAsDesigned) {
  Bundle bundle;
  bundle.Arm(L"port");
  PanelProcess panel = OpenPanel(bundle);
  const HWND form = panel.WaitForForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(WindowText(form), L"Velmora启动/停止服务");

  RECT client;
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, 508);
  EXPECT_EQ(client.bottom, 314);
  const LONG style = GetWindowLongW(form, GWL_STYLE);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

  RECT frame;
  GetWindowRect(form, &frame);
  EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

  const RECT expected[] = {{80, 48, 185, 97}, {304, 48, 409, 98}};
  for (int i = 0; i < 2; ++i) {
    RECT rect;
    GetWindowRect(panel.Button(kCommand1Id + i), &rect);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT *>(&rect), 2);
    EXPECT_EQ(rect.left, expected[i].left);
    EXPECT_EQ(rect.top, expected[i].top);
    EXPECT_EQ(rect.right, expected[i].right);
    EXPECT_EQ(rect.bottom, expected[i].bottom);
    const LONG buttonStyle = GetWindowLongW(panel.Button(kCommand1Id + i), GWL_STYLE);
    EXPECT_TRUE(buttonStyle & WS_TABSTOP);
    EXPECT_NE(buttonStyle & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
  }
  // Tab order: Command1 first, then Command2.
  EXPECT_EQ(GetWindow(form, GW_CHILD), panel.Button(kCommand1Id));

  // Shown before the probe has finished, both buttons disabled while it runs.
  ASSERT_TRUE(WaitUntil([&] { return bundle.Holding(L"port"); }));
  EXPECT_SHOWS(panel, kStartBusy, kStopBusy);
  bundle.Release(L"port");
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kStarted, kStopIdle); }));
  EXPECT_EQ(GetNextDlgTabItem(form, panel.Button(kCommand1Id), FALSE), panel.Button(kCommand2Id));
  // A disabled button is skipped by Tab.
  EXPECT_EQ(GetNextDlgTabItem(form, panel.Button(kCommand2Id), FALSE), panel.Button(kCommand2Id));

  // Enlarging the window moves and scales nothing.
  RECT before;
  GetWindowRect(panel.Button(kCommand2Id), &before);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT *>(&before), 2);
  SetWindowPos(form, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(WaitUntil([&] {
    RECT grown;
    GetClientRect(form, &grown);
    return grown.right > 508;
  }));
  RECT after;
  GetWindowRect(panel.Button(kCommand2Id), &after);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT *>(&after), 2);
  EXPECT_TRUE(EqualRect(&before, &after));
}

TEST(Panel, StartThenStopFollowTheStateTable) {
  Bundle bundle;
  PanelProcess panel = OpenPanel(bundle);
  WaitForIdle(bundle, panel);

  bundle.Arm(L"stop");
  bundle.Arm(L"start");
  panel.Click(kCommand1Id);
  // From the click: Start says so, and neither button runs anything until Start ends.
  ASSERT_TRUE(WaitUntil([&] { return bundle.Holding(L"stop"); }));
  EXPECT_SHOWS(panel, kStarting, kStopBusy);
  EXPECT_FALSE(Exists(bundle.Ext(L"B_Start.bat")));
  bundle.Release(L"stop");

  ASSERT_TRUE(WaitUntil([&] { return bundle.Holding(L"start"); }));
  EXPECT_SHOWS(panel, kStarting, kStopBusy);
  // All six files regenerated, with one fresh pair of names.
  const std::string number = ServiceNumberIn(ReadFileBytes(bundle.Ext(L"B_Start.bat")));
  ASSERT_FALSE(number.empty());
  const int suffix = std::stoi(number);
  EXPECT_GE(suffix, 1);
  EXPECT_LE(suffix, 100);
  for (const wchar_t *script : {L"B_Stop.bat", L"B_Port.bat"})
    EXPECT_EQ(ServiceNumberIn(ReadFileBytes(bundle.Ext(script))), number);
  EXPECT_EQ(ReadFileBytes(bundle.Path(L"\\PHP\\php.ini")).find("PHP_Path"), std::string::npos);
  EXPECT_NE(ReadFileBytes(bundle.Path(L"\\PHP\\php.ini")).find(bundle.SlashedDir() + "/PHP/ext"), std::string::npos);
  EXPECT_NE(ReadFileBytes(bundle.Path(L"\\apache\\conf\\httpd.conf")).find("ServerRoot \"" + bundle.SlashedDir() + "/apache\""),
            std::string::npos);
  EXPECT_NE(ReadFileBytes(bundle.Path(L"\\MySQL\\my.ini")).find("basedir=\"" + bundle.SlashedDir() + "/MySQL\""),
            std::string::npos);

  bundle.SetAnswer("a1m1\r\n");
  bundle.Release(L"start");
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kStarted, kStopIdle); }));
  const std::string names = "J_Apache_" + number + " J_Mysql_" + number;
  EXPECT_EQ(LogAfterIdle(bundle), (std::vector<std::string>{"stop J_SerVer_Apache J_SerVer_MySQL", "stopped",
                                                           "start " + names, "port " + names}));

  bundle.Arm(L"stop");
  panel.Click(kCommand2Id);
  ASSERT_TRUE(WaitUntil([&] { return bundle.Holding(L"stop"); }));
  EXPECT_SHOWS(panel, kStarted, kStopping);
  bundle.SetAnswer("a0m1\r\n");
  bundle.Release(L"stop");
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kIdleStart, kStopIdle); }));
  const auto log = bundle.Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], "stop " + names);

  // A second Start restores every script from its template with its own new names.
  panel.Click(kCommand1Id);
  ASSERT_TRUE(WaitUntil([&] { return bundle.Log().back().rfind("port J_Apache_", 0) == 0 && bundle.Log().size() > log.size(); }));
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kIdleStart, kStopIdle); }));
  const std::string second = ServiceNumberIn(ReadFileBytes(bundle.Ext(L"B_Start.bat")));
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(ServiceNumberIn(ReadFileBytes(bundle.Ext(L"B_Stop.bat"))), second);
  EXPECT_EQ(bundle.Log()[log.size()], "stop " + names);  // the previous Start's servers stopped first
}

// An idle panel whose Start is held in its first wait, on the stop script.
void HoldStartInItsFirstWait(const Bundle &bundle, PanelProcess &panel) {
  WaitForIdle(bundle, panel);
  bundle.Arm(L"stop");
  panel.Click(kCommand1Id);
  ASSERT_TRUE(WaitUntil([&] { return bundle.Holding(L"stop"); }));
}

// Every wait the panel has, held in turn (the start-up probe; Stop's script and probe;
// Start's stop script, start script and probe): clicks on both buttons, even as messages
// that reach a disabled button, are answered at once and run nothing, and each command
// then runs exactly its own scripts.
TEST(Panel, ClicksDuringAnyWaitRunNothing) {
  Bundle bundle;
  bundle.Arm(L"port");
  PanelProcess panel = OpenPanel(bundle);
  ASSERT_NE(panel.WaitForForm(), nullptr);
  const auto clickBothWhileHeld = [&](const wchar_t *gate) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(gate)));
    ASSERT_TRUE(WaitUntil([&] { return bundle.Holding(gate); }));
    const auto logBefore = bundle.Log();
    for (const int id : {kCommand1Id, kCommand2Id}) EXPECT_TRUE(panel.ClickAndWait(id));
    EXPECT_EQ(bundle.Log(), logBefore);
    EXPECT_FALSE(panel.State(kCommand1Id).enabled);
    EXPECT_FALSE(panel.State(kCommand2Id).enabled);
    bundle.Release(gate);
  };
  clickBothWhileHeld(L"port");
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kStarted, kStopIdle); }));

  bundle.SetAnswer("a0m0\r\n");
  for (const wchar_t *gate : {L"stop", L"port"}) bundle.Arm(gate);
  panel.Click(kCommand2Id);
  for (const wchar_t *gate : {L"stop", L"port"}) clickBothWhileHeld(gate);
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kIdleStart, kStopIdle); }));

  bundle.SetAnswer("a1m1\r\n");
  for (const wchar_t *gate : {L"stop", L"start", L"port"}) bundle.Arm(gate);
  panel.Click(kCommand1Id);
  for (const wchar_t *gate : {L"stop", L"start", L"port"}) clickBothWhileHeld(gate);
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kStarted, kStopIdle); }));

  // The start-up probe and the Stop as an idle panel gets them, then one Start.
  const auto log = bundle.Log();
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 6),
            (std::vector<std::string>{kIdleLog[0], kIdleLog[1], kIdleLog[2], kIdleLog[3], kIdleLog[1], kIdleLog[2]}));
  EXPECT_EQ(log[6].rfind("start J_Apache_", 0), 0u);
  EXPECT_EQ(log[7], "port " + log[6].substr(6));
}

TEST(Panel, SecondInstanceOnlyShowsItsMessage) {
  Bundle bundle;
  PanelProcess first(bundle.Path(L"\\svcpanel.exe"), bundle.Dir());
  WaitForStarted(first);
  const auto logBefore = bundle.Log();

  PanelProcess second(bundle.Path(L"\\svcpanel.exe"), bundle.Dir());
  const HWND box = second.WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowText(box), L"系统提示");
  EXPECT_EQ(MessageBoxText(box), L"启动/停止服务程序已经在运行。");
  EXPECT_EQ(FindTopWindow(second.Id(), kFormClass, true), nullptr);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  DWORD code = 1234;
  ASSERT_TRUE(second.WaitForExit(&code));
  EXPECT_EQ(bundle.Log(), logBefore);
  EXPECT_TRUE(first.Running());
  EXPECT_SHOWS(first, kStarted, kStopIdle);
}

// The failure box names the path; while it is up the panel is as it was; after OK the panel ends.
void ExpectFailureBoxThenExit(const PanelProcess &panel, const wchar_t *path, const std::function<void()> &meanwhile) {
  const HWND box = panel.WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_NE(MessageBoxText(box).find(path), std::wstring::npos);
  meanwhile();
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  DWORD code = 0;
  ASSERT_TRUE(panel.WaitForExit(&code));
  EXPECT_NE(code, 0u);
}

TEST(Panel, MissingStopScriptReportsAndEnds) {
  Bundle bundle;
  PanelProcess panel = OpenPanel(bundle);
  WaitForIdle(bundle, panel);
  DeleteFileW(bundle.Ext(L"B_Stop.bat").c_str());
  panel.Click(kCommand1Id);
  ExpectFailureBoxThenExit(panel, L"B_Stop.bat", [&] {
    EXPECT_SHOWS(panel, kStarting, kStopBusy);
    EXPECT_FALSE(Exists(bundle.Ext(L"B_Start.bat")));  // nothing generated
  });
}

TEST(Panel, MissingProbeAtStartUpReportsAfterTheWindowIsShown) {
  Bundle bundle;
  DeleteFileW(bundle.Ext(L"B_Port.bat").c_str());
  PanelProcess panel = OpenPanel(bundle);
  ASSERT_NE(panel.WaitForForm(), nullptr);
  ExpectFailureBoxThenExit(panel, L"B_Port.bat", [] {});
}

// The script goes on after its panel has gone, and the next panel runs no script of
// its own over it: its start-up probe waits, its buttons busy, until that script ends.
TEST(Panel, ClosingDuringAWaitLeavesTheScriptToFinishBeforeTheNextPanelRunsAny) {
  Bundle bundle;
  {
    PanelProcess panel = OpenPanel(bundle);
    HoldStartInItsFirstWait(bundle, panel);
    PostMessageW(panel.Form(), WM_CLOSE, 0, 0);
    DWORD code = 1234;
    ASSERT_TRUE(panel.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
  }
  EXPECT_TRUE(bundle.Holding(L"stop"));
  bundle.Arm(L"port");
  PanelProcess next = OpenPanel(bundle);
  ASSERT_NE(next.WaitForForm(), nullptr);
  EXPECT_SHOWS(next, kStartBusy, kStopBusy);
  EXPECT_FALSE(WaitUntil([&] { return bundle.Holding(L"port"); }, 3)) << "the probe ran over the held script";
  bundle.Release(L"stop");
  ASSERT_TRUE(WaitUntil([&] { return bundle.Holding(L"port"); }));
  const auto log = bundle.Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "stopped");
  EXPECT_EQ(log.back(), "port J_SerVer_Apache J_SerVer_MySQL");
  bundle.Release(L"port");
  EXPECT_TRUE(WaitUntil([&] { return next.Shows(kIdleStart, kStopIdle); }));
}


// Scripts that leave the answer the next probe gives, so the test never writes a file a
// script may be reading.
void UseScriptsWithoutOwnPath(const Bundle &bundle) {
  bundle.Put(L"B_Port.bat", "@echo off\r\necho port>>run.log\r\ntype answer.txt>T_Port.txt\r\n");
  bundle.Put(L"B_Stop.bat", "@echo off\r\necho stop>>run.log\r\necho a0m0>answer.txt\r\n");
  bundle.Put(L"B_Port.ini", "@echo off\r\necho port J_SerVer_Apache>>run.log\r\ntype answer.txt>T_Port.txt\r\n");
  bundle.Put(L"B_Stop.ini", "@echo off\r\necho stop J_SerVer_Apache>>run.log\r\necho a0m0>answer.txt\r\n");
  bundle.Put(L"B_Start.ini", "@echo off\r\necho start J_SerVer_Apache>>run.log\r\necho a1m1>answer.txt\r\n");
}

TEST(Panel, ScriptsRunFromFoldersWithCharactersCmdWouldExpand) {
  for (const wchar_t *folder : {L"!bang! ^caret & (x86) ", L"a'b,c=d+e~f#g@h[i]{j} "}) {
    SCOPED_TRACE(testing::PrintToString(ButtonState{true, folder}));
    Bundle bundle(folder);
    UseScriptsWithoutOwnPath(bundle);
    PanelProcess panel = OpenPanel(bundle);
    WaitForStarted(panel);
    panel.Click(kCommand2Id);
    ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kIdleStart, kStopIdle); }));
    panel.Click(kCommand1Id);
    ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kStarted, kStopIdle); }));
    const auto log = bundle.Log();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[3], "stop");
    EXPECT_EQ(log[4].rfind("start J_Apache_", 0), 0u);
    EXPECT_EQ(log[5], "port " + log[4].substr(6));
    EXPECT_NE(ReadFileBytes(bundle.Path(L"\\MySQL\\my.ini")).find("basedir=\"" + bundle.SlashedDir() + "/MySQL\""),
              std::string::npos);
  }
}

TEST(Panel, StartRewritesATargetThatAnotherProgramHasOpenForReading) {
  Bundle bundle;
  PanelProcess panel = OpenPanel(bundle);
  WaitForIdle(bundle, panel);
  WriteFileBytes(bundle.Path(L"\\apache\\conf\\httpd.conf"), "working config");
  // A viewer, indexer or virus scanner: it shares read, write and delete access.
  const HANDLE reader = CreateFileW(bundle.Path(L"\\apache\\conf\\httpd.conf").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  bundle.SetAnswer("a1m1\r\n");
  panel.Click(kCommand1Id);
  ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kStarted, kStopIdle); }));
  CloseHandle(reader);
  EXPECT_TRUE(panel.Running());
  const std::string number = ServiceNumberIn(ReadFileBytes(bundle.Ext(L"B_Start.bat")));
  ASSERT_FALSE(number.empty());
  for (const wchar_t *script : {L"B_Stop.bat", L"B_Port.bat"})
    EXPECT_EQ(ServiceNumberIn(ReadFileBytes(bundle.Ext(script))), number);
  EXPECT_EQ(ReadFileBytes(bundle.Path(L"\\apache\\conf\\httpd.conf")),
            "ServerRoot \"" + bundle.SlashedDir() + "/apache\"\r\nListen 666\r\nDocumentRoot \"" +
                bundle.SlashedDir() + "/www\"\r\n<Directory \"" + bundle.SlashedDir() + "/www\">\r\n</Directory>\r\n");
  for (const wchar_t *config : {L"\\PHP\\php.ini", L"\\MySQL\\my.ini"})
    EXPECT_EQ(ReadFileBytes(bundle.Path(config)).find("_Path"), std::string::npos);
}

// Apache and PHP would read a folder outside ASCII wrongly; cmd reads a "%" as a variable,
// and a ";" splits the Apache service's PATH. The box says why, naming the character.
TEST(Panel, FolderStartCannotUseFailsBeforeAnyFileIsTouched) {
  const std::pair<const wchar_t *, const wchar_t *> cases[] = {
      {L"\x7F51\x7AD9 ", L"\x975E\x82F1\x6587\x5B57\x7B26"},  // Chinese: "non-English characters"
      {L"\xD55C\xAD6D \x00FC ", L"\x975E\x82F1\x6587\x5B57\x7B26"},  // Korean and a u-umlaut
      {L"50% off ", L"\x201C%\x201D"},
      {L"web;old ", L"\x201C;\x201D"}};
  for (const auto &[folder, why] : cases) {
    SCOPED_TRACE(testing::PrintToString(ButtonState{true, folder}));
    Bundle bundle(folder, "a0m0\r\n");
    UseScriptsWithoutOwnPath(bundle);
    bundle.SetAnswer("a0m0\r\n");
    PanelProcess panel = OpenPanel(bundle);
    ASSERT_NE(panel.WaitForForm(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return panel.Shows(kIdleStart, kStopIdle); }));
    const auto logBefore = bundle.Log();
    panel.Click(kCommand1Id);
    ExpectFailureBoxThenExit(panel, bundle.Dir().substr(bundle.Dir().find(folder)).c_str(), [&] {
      EXPECT_NE(MessageBoxText(panel.WaitForMessageBox()).find(why), std::wstring::npos);
      EXPECT_EQ(bundle.Log(), logBefore);  // not even the stop script ran
      EXPECT_FALSE(Exists(bundle.Ext(L"B_Start.bat")));
      EXPECT_FALSE(Exists(bundle.Path(L"\\PHP\\php.ini")));
    });
  }
}

// Run from inside a zip viewer, the panel finds no Ext beside it: it says the bundle must
// be unzipped whole, and runs nothing.
TEST(Panel, APanelWithoutExtSaysToUnzipTheWholeBundle) {
  const std::wstring dir = MakeFreshDirectory(L"svcpanel alone ");
  CopyFileW((OwnDirectory() + L"\\svcpanel.exe").c_str(), (dir + L"\\svcpanel.exe").c_str(), FALSE);
  {
    PanelProcess panel(dir + L"\\svcpanel.exe", dir);
    ExpectFailureBoxThenExit(panel, dir.c_str(), [&] {
      EXPECT_NE(MessageBoxText(panel.WaitForMessageBox()).find(L"Ext"), std::wstring::npos);
    });
  }
  RemoveTree(dir);
}

// A run record of gigabytes (a disk error, a prank) is no record: the panel neither reads
// it into memory nor fails on it.
TEST(Panel, AHugeRunRecordIsIgnored) {
  Bundle bundle;
  const HANDLE record = CreateFileW(bundle.Ext(L"T_Run.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(record, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  size.QuadPart = 5ll << 30;
  ASSERT_TRUE(SetFilePointerEx(record, size, nullptr, FILE_BEGIN) && SetEndOfFile(record));
  CloseHandle(record);
  PanelProcess panel = OpenPanel(bundle);
  WaitForStarted(panel);
  EXPECT_TRUE(panel.Running());
}

}  // namespace
