#include "commands.h"

#include <random>

#include "bundle.h"
#include "bundle_folder.h"
#include "config_prints.h"
#include "file_text.h"
#include "folder_rules.h"
#include "panel_error.h"
#include "script_runner.h"
#include "service_names.h"
#include "service_state.h"
#include "templates.h"

namespace svcpanel {
namespace {

// A generator reseeded from the time of day, drawing 0 <= r < 1 in single precision.
float DrawFromTimeOfDay() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const unsigned seed = ((now.wHour * 60u + now.wMinute) * 60u + now.wSecond) * 1000u +
                        now.wMilliseconds;
  std::mt19937 generator(seed);
  // 24 random bits are exactly representable, so r never rounds up to 1.
  return static_cast<float>(generator() >> 8) / 16777216.0f;
}

DriveKind DriveOf(const std::wstring &dir) {
  if (dir.size() < 2 || dir[1] != L':') return DriveKind::kLocal;
  if (GetDriveTypeW((dir.substr(0, 2) + L"\\").c_str()) == DRIVE_REMOTE) return DriveKind::kNetwork;
  wchar_t target[1024] = {};
  const bool known = QueryDosDeviceW(dir.substr(0, 2).c_str(), target, 1024) != 0;
  return known && IsSubstTarget(target) ? DriveKind::kSubst : DriveKind::kLocal;
}

bool Exists(const std::wstring &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

constexpr const wchar_t *kConfigTargets[] = {kPhpConfig, kApacheConfig, kMysqlConfig};

// "PHP\php.ini", as the record names a config.
std::string RecordedName(const wchar_t *config) { return AsciiBytes(config + 1); }

// A config edited since the panel wrote it, which the Stop could not keep aside (a full
// disk), is never written over: the Start ends before any file is touched. Without a record
// (a bundle from before records) the Stop has kept every config it found.
void RefuseUnkeptEdits(const std::wstring &programDir) {
  const std::wstring recordPath = programDir + kConfigRecord;
  if (!Exists(recordPath)) return;
  // A record grown past any the panel writes cannot vouch for the configs.
  const std::optional<std::string> record = ReadFileOfAtMost(recordPath, kConfigRecordLimit);
  if (!record) throw PanelError(kKeepEditedConfigOperation, recordPath, kEditedConfigNotKeptText);
  const std::vector<bundlectl::ConfigPrint> prints = bundlectl::ParseConfigPrints(*record);
  for (const wchar_t *config : kConfigTargets) {
    const std::wstring path = programDir + config;
    if (Exists(path) && !bundlectl::IsRecorded(prints, RecordedName(config), ReadWholeFile(path)))
      throw PanelError(kKeepEditedConfigOperation, path, kEditedConfigNotKeptText);
  }
}

// What the panel has just written into the configs, for the Stop to tell an edit made since.
void RecordConfigs(const std::wstring &programDir) {
  std::vector<bundlectl::ConfigPrint> prints;
  for (const wchar_t *config : kConfigTargets)
    prints.push_back({RecordedName(config), bundlectl::Fingerprint(ReadWholeFile(programDir + config))});
  WriteWholeFile(programDir + kConfigRecord, bundlectl::FormatConfigPrints(prints));
}

bool IsFolder(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool StartCommand(const BundleFolder &bundle) {
  const std::wstring SlashedProgramDir = SlashedDir(bundle.ProgramDir);
  // Refused before anything runs, so a failed Start leaves every file as it was.
  if (const auto refusal = FolderCharacterRefusal(bundle.ProgramDir))
    throw PanelError(kCheckFolderOperation, bundle.ProgramDir, *refusal);
  RunAndWait(bundle.ProgramDir + kStopScript, bundle.ScriptWindowStyle);
  RefuseUnkeptEdits(bundle.ProgramDir);

  const int ServiceSuffix = ServiceSuffixFromDraw(DrawFromTimeOfDay());
  const ServiceNames names = ServiceNamesFor(ServiceSuffix);
  for (const TemplateRow &row : TemplateRows(names.ApacheServiceName, names.MysqlServiceName,
                                             AsciiBytes(SlashedDirForConfigs(SlashedProgramDir))))
    InstantiateTemplate(SlashedProgramDir + row.templatePath, SlashedProgramDir + row.targetPath,
                        row.replacements);
  RecordConfigs(bundle.ProgramDir);

  RunAndWait(bundle.ProgramDir + kStartScript, bundle.ScriptWindowStyle);
  return RefreshServiceState(bundle);
}

bool StartUpCommand(const BundleFolder &bundle) {
  if (const auto refusal = FolderLocationRefusal(bundle.ProgramDir, DriveOf(bundle.ProgramDir),
                                                 IsFolder(bundle.ProgramDir + L"\\Ext")))
    throw PanelError(kCheckFolderOperation, bundle.ProgramDir, *refusal);
  return RefreshServiceState(bundle);
}

bool StopCommand(const BundleFolder &bundle) {
  RunAndWait(bundle.ProgramDir + kStopScript, bundle.ScriptWindowStyle);
  return RefreshServiceState(bundle);
}

bool RunGuarded(Command command, const BundleFolder &bundle) {
  try {
    return command(bundle);
  } catch (const std::exception &failure) {
    ReportFailureAndExit(failure);
  }
}

}  // namespace svcpanel
