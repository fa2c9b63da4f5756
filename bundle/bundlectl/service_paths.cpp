#include "service_paths.h"

#include <vector>

namespace bundlectl {
namespace {

wchar_t FoldAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool StartsWithFolded(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && SamePath(text.substr(0, prefix.size()), prefix);
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The part no ".." climbs above: "C:\" or "\\server\share\"; empty when the path is not full.
std::wstring RootOf(const std::wstring &path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\') return path.substr(0, 3);
  if (path.rfind(L"\\\\", 0) != 0) return {};
  const std::size_t serverEnd = path.find(L'\\', 2);
  if (serverEnd == std::wstring::npos || serverEnd == 2) return {};
  const std::size_t shareEnd = path.find(L'\\', serverEnd + 1);
  const std::wstring share = path.substr(serverEnd + 1, shareEnd == std::wstring::npos ? shareEnd : shareEnd - serverEnd - 1);
  if (share.empty()) return {};
  return path.substr(0, serverEnd + 1) + share + L"\\";
}

std::wstring ParentOf(const std::wstring &resolved) {
  const std::size_t slash = resolved.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : resolved.substr(0, slash);
}

}  // namespace

ServerKind KindOfService(std::wstring_view name) {
  if (StartsWithFolded(name, L"J_Apache_")) return ServerKind::kApache;
  if (StartsWithFolded(name, L"J_Mysql_")) return ServerKind::kMysql;
  return ServerKind::kNone;
}

std::wstring ProgramOf(std::wstring_view commandLine) {
  const std::size_t start = commandLine.find_first_not_of(L" \t");
  if (start == std::wstring_view::npos) return {};
  if (commandLine[start] == L'"') {
    const std::size_t close = commandLine.find(L'"', start + 1);
    return std::wstring(commandLine.substr(start + 1, close == std::wstring_view::npos ? close : close - start - 1));
  }
  const std::size_t end = commandLine.find_first_of(L" \t", start);
  return std::wstring(commandLine.substr(start, end == std::wstring_view::npos ? end : end - start));
}

std::wstring ResolvedPath(std::wstring_view path) {
  std::wstring text(path);
  for (auto &c : text)
    if (c == L'/') c = L'\\';
  const std::wstring root = RootOf(text);
  if (root.empty()) return {};
  std::vector<std::wstring> segments;
  std::size_t at = root.size();
  while (at <= text.size()) {
    std::size_t end = text.find(L'\\', at);
    if (end == std::wstring::npos) end = text.size();
    std::wstring segment = text.substr(at, end - at);
    if (segment == L"..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != L".") {
      if (segment.back() == L'.' && segment[segment.size() - 2] != L'.') segment.pop_back();
      segments.push_back(segment);
    }
    at = end + 1;
  }
  std::wstring resolved = root;
  for (const auto &segment : segments) resolved += segment + L"\\";
  if (!segments.empty()) resolved.pop_back();
  return resolved;
}

bool SamePath(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

std::wstring BundleOfHelper(std::wstring_view helperPath) {
  return ParentOf(ParentOf(ResolvedPath(helperPath)));
}

bool IsBundleService(std::wstring_view name, std::wstring_view commandLine, std::wstring_view bundle) {
  const ServerKind kind = KindOfService(name);
  if (kind == ServerKind::kNone) return false;
  const std::wstring program = ResolvedPath(ProgramOf(commandLine));
  const std::wstring folder = ResolvedPath(std::wstring(bundle) + (kind == ServerKind::kApache ? L"\\apache\\bin" : L"\\MySQL\\bin"));
  return !program.empty() && !folder.empty() && SamePath(ParentOf(program), folder);
}

}  // namespace bundlectl
