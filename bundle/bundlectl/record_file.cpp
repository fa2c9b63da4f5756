#include "record_file.h"

#include "bundle_files.h"

namespace bundlectl {

std::optional<std::string> ReadRecord(Platform &platform, const std::wstring &path, const std::wstring &name,
                                      RunLog &log) {
  const std::optional<std::uint64_t> size = platform.SizeOf(path);
  if (!size) return std::nullopt;
  if (*size > kRecordLimit) {
    log.Line(L"warning record: " + name + L" holds " + std::to_wstring(*size) +
             L" bytes, more than any record; it is not read, and counts as none");
    return std::nullopt;
  }
  return platform.ReadFile(path, kRecordLimit);
}

}  // namespace bundlectl
