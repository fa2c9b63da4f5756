// Whole-file reads and writes, and the ANSI code page both ways.
#pragma once

#include <optional>
#include <string>

#include "template_rows.h"

namespace svcpanel {

std::string ReadWholeFile(const std::wstring &path);
// The file's bytes, or nothing when it holds more than the limit.
std::optional<std::string> ReadFileOfAtMost(const std::wstring &path, unsigned long long limit);
// Empties the file (creating it if need be) and writes the bytes. Like the copy before it,
// it shares the file with readers, writers and deleters, so a viewer or scanner that has
// the file open does not make it fail.
void WriteWholeFile(const std::wstring &path, const std::string &bytes);

std::wstring DecodeAnsi(const std::string &bytes);
LeadBytes AnsiLeadBytes();

}  // namespace svcpanel
