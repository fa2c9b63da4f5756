// What the panel needs of the folder it lies in before any script runs there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace svcpanel {

// Why Start cannot write this folder into the scripts and configs, or nothing: Apache and
// PHP read paths as UTF-8 while cmd and the panel write the code page, so only ASCII reads
// the same both ways; a ";" splits the Apache service's PATH; cmd reads a "%" as the start
// of a variable, again inside an expanded path.
std::optional<std::wstring> FolderCharacterRefusal(const std::wstring &programDir);

// What the drive a folder lies on is, as services see it: they run as the system, which
// sees neither a drive a user mapped nor a letter a user made with subst.
enum class DriveKind { kLocal, kNetwork, kSubst };

// Whether a drive letter's device target (QueryDosDevice) is a subst of a folder: "\??\C:\web",
// or of a share, "\??\UNC\nas\web".
bool IsSubstTarget(std::wstring_view target);

// Why no script of the bundle can run from this folder, or nothing: cmd cannot work in a
// UNC folder, services see no drive a user mapped or substituted, and a panel run from
// inside a zip viewer has no Ext beside it.
std::optional<std::wstring> FolderLocationRefusal(const std::wstring &programDir, DriveKind drive, bool hasExtFolder);

}  // namespace svcpanel
