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

bool IsSubstTarget(std::wstring_view target) {
  if (target.substr(0, 4) != L"\\??\\") return false;
  target.remove_prefix(4);
  const bool drive = target.size() >= 2 && target[1] == L':' &&
                     ((target[0] >= L'A' && target[0] <= L'Z') || (target[0] >= L'a' && target[0] <= L'z'));
  return drive || target.substr(0, 4) == L"UNC\\";
}

std::optional<std::wstring> FolderLocationRefusal(const std::wstring &programDir, DriveKind drive, bool hasExtFolder) {
  if (programDir.rfind(L"\\\\", 0) == 0 || drive == DriveKind::kNetwork) return std::wstring(kNetworkFolderText);
  if (drive == DriveKind::kSubst) return std::wstring(kSubstFolderText);
  if (!hasExtFolder) return std::wstring(kNoExtFolderText);
  return std::nullopt;
}

}  // namespace svcpanel
