#include "templates.h"

#include "file_text.h"
#include "panel_error.h"

namespace svcpanel {
namespace {

// Files copied from a CD, an ISO or a locked-down zip come read-only, and Windows
// refuses to copy over or rewrite a read-only file.
void ClearReadOnly(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

}  // namespace

void InstantiateTemplate(const std::wstring &templatePath, const std::wstring &targetPath,
                         const std::vector<Replacement> &replacements) {
  ClearReadOnly(targetPath);
  if (!CopyFileW(templatePath.c_str(), targetPath.c_str(), FALSE))
    ThrowLastError(L"复制模板", templatePath + L" -> " + targetPath);
  // The copy takes the template's attributes.
  ClearReadOnly(targetPath);
  for (const auto &replacement : replacements)
    ReplaceInFile(targetPath, replacement.token, replacement.value);
}

// On the file's own bytes, so a target equals its template byte for byte but for the
// tokens, also where the template holds bytes the code page cannot decode; no line break is added.
void ReplaceInFile(const std::wstring &targetPath, const std::string &token, const std::string &value) {
  const std::string bytes = ReadWholeFile(targetPath);
  WriteWholeFile(targetPath, ReplaceAll(bytes, token, value, AnsiLeadBytes()));
}

}  // namespace svcpanel
