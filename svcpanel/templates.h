// Template instantiation on disk: copy, then replace the tokens in the copy.
#pragma once

#include <string>
#include <vector>

#include "template_rows.h"

namespace svcpanel {

// Copies the template over the target, then one ReplaceInFile pass per replacement.
void InstantiateTemplate(const std::wstring &templatePath, const std::wstring &targetPath,
                         const std::vector<Replacement> &replacements);
void ReplaceInFile(const std::wstring &targetPath, const std::string &token, const std::string &value);

}  // namespace svcpanel
