#include "script_runner.h"

#include <windows.h>

#include <algorithm>

#include "bundle.h"
#include "file_text.h"
#include "message_loop.h"
#include "panel_error.h"
#include "run_record.h"
#include "service_names.h"
#include "win_handles.h"

namespace svcpanel {
namespace {

std::wstring CommandInterpreter() {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) ThrowLastError(L"查找命令解释器", L"cmd.exe");
  return std::wstring(system, length) + L"\\cmd.exe";
}

// cmd expands %...% in its own command line, so the folder, which may hold "%", "!", "^",
// "&" or parentheses, never goes there: cmd starts in the script's folder and is given the
// file name alone. /d skips any AutoRun, /v:off keeps "!" literal, /e:on gives %~dp0.
std::wstring CommandLineFor(const std::wstring &interpreter, const std::wstring &scriptName) {
  return L"\"" + interpreter + L"\" /d /e:on /v:off /c \"\"" + scriptName + L"\"\"";
}

// A hidden script gets no console window at all; only a visible one gets a console of its own.
DWORD CreationFlagsFor(short windowStyle) {
  return windowStyle == SW_HIDE ? CREATE_NO_WINDOW : CREATE_NEW_CONSOLE;
}

UniqueHandle StartScript(const std::wstring &scriptPath, short windowStyle) {
  // cmd.exe would start and fail quietly on a missing script; the panel must not.
  if (GetFileAttributesW(scriptPath.c_str()) == INVALID_FILE_ATTRIBUTES)
    ThrowLastError(L"运行脚本", scriptPath);
  const std::size_t slash = scriptPath.find_last_of(L'\\');
  const std::wstring folder = scriptPath.substr(0, slash + 1);
  const std::wstring interpreter = CommandInterpreter();
  std::wstring commandLine = CommandLineFor(interpreter, scriptPath.substr(slash + 1));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(windowStyle);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CreationFlagsFor(windowStyle), nullptr, folder.c_str(), &startup, &process))
    ThrowLastError(L"运行脚本", scriptPath);
  CloseHandle(process.hThread);
  return UniqueHandle(process.hProcess);
}

// Sleeps until the process ends, the time is up or an event arrives: no polling, and an
// exit code that happens to equal STILL_ACTIVE cannot keep us here. False when the time is up.
bool WaitForProcess(HANDLE process, const std::wstring &scriptPath, DWORD milliseconds = INFINITE) {
  const DWORD started = GetTickCount();  // differences stay right across its wrap
  for (;;) {
    const DWORD elapsed = GetTickCount() - started;
    const DWORD left = milliseconds == INFINITE ? INFINITE : milliseconds - std::min(elapsed, milliseconds);
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &process, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_FAILED) ThrowLastError(L"等待脚本", scriptPath);
    PumpPendingMessages();
    if (woke == WAIT_OBJECT_0) return true;
    if (woke == WAIT_TIMEOUT) return false;
  }
}

// Zero where the system will not say, as Wine does for another process.
unsigned long long StartTimeOf(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::wstring RunRecordPath(const std::wstring &scriptPath) {
  return DirectoryOf(scriptPath) + L"\\" + kRunRecordName;
}

// A script a closed panel left running, or another panel's: this bundle's scripts must
// not run over it, so wait for it, as long as a Start or Stop may take.
void WaitForEarlierScript(const std::wstring &recordPath) {
  if (GetFileAttributesW(recordPath.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  // A file larger than any record is none, and is not read.
  const std::optional<std::string> text = ReadFileOfAtMost(recordPath, kRunRecordMaxBytes);
  const std::optional<RunRecord> record = text ? ParseRunRecord(*text) : std::nullopt;
  if (!record) return;
  UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, record->processId));
  if (!process || StartTimeOf(process.get()) != record->startTime) return;
  if (!WaitForProcess(process.get(), recordPath, kEarlierScriptWaitMilliseconds))
    throw PanelError(kWaitEarlierScriptOperation, recordPath, kEarlierScriptStillRunningText);
}

}  // namespace

void RunAndWait(const std::wstring &scriptPath, short windowStyle) {
  const std::wstring recordPath = RunRecordPath(scriptPath);
  WaitForEarlierScript(recordPath);
  UniqueHandle process = StartScript(scriptPath, windowStyle);
  WriteWholeFile(recordPath, FormatRunRecord({GetProcessId(process.get()), StartTimeOf(process.get())}));
  WaitForProcess(process.get(), scriptPath);
  process.reset();
  DeleteFileW(recordPath.c_str());
  PumpPendingMessages();
}

}  // namespace svcpanel
