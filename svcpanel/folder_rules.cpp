#include "folder_rules.h"

#include <algorithm>

#include "bundle.h"

namespace svcpanel {

std::optional<std::wstring> FolderCharacterRefusal(const std::wstring &programDir) {
  if (std::any_of(programDir.begin(), programDir.end(), [](wchar_t c) { return c > 0x7F; }))
    return std::wstring(kNonAsciiFolderText);
  const std::size_t bad = programDir.find_first_of(kFolderForbiddenCharacters);
  if (bad == std::wstring::npos) return std::nullopt;
  return kForbiddenCharacterTextHead + programDir.substr(bad, 1) + kForbiddenCharacterTextTail;
}

std::optional<std::wstring> FolderLocationRefusal(const std::wstring &programDir, bool onNetworkDrive,
                                                  bool hasExtFolder) {
  if (programDir.rfind(L"\\\\", 0) == 0 || onNetworkDrive) return std::wstring(kNetworkFolderText);
  if (!hasExtFolder) return std::wstring(kNoExtFolderText);
  return std::nullopt;
}

}  // namespace svcpanel
