// Which services are this bundle's: a J_Apache_* service whose program lies in the
// bundle's apache\bin, or a J_Mysql_* one whose program lies in its MySQL\bin. Only
// the program's own folder counts, compared as Windows compares paths; its arguments never do.
#pragma once

#include <string>
#include <string_view>

namespace bundlectl {

enum class ServerKind { kNone, kApache, kMysql };

// By the name's prefix, as every Start names them; service names ignore letter case.
ServerKind KindOfService(std::wstring_view name);

// The program a command line starts: its first token, quoted or not.
std::wstring ProgramOf(std::wstring_view commandLine);

// A full path as the system resolves it: "/" read as "\", doubled separators folded,
// "." and ".." resolved (never above the drive's root or the share), and a segment's
// one trailing period dropped. A path that is not full comes back empty.
std::wstring ResolvedPath(std::wstring_view path);

// Equal as file names compare: ASCII letters in either case. The bundle's own folder is
// ASCII (the panel refuses any other), and ASCII letters fold alike in every case table.
bool SamePath(std::wstring_view a, std::wstring_view b);

// The bundle's folder for a helper that lies in <bundle>\Ext: no final separator.
std::wstring BundleOfHelper(std::wstring_view helperPath);

// Whether the service, by its name and command line, is one of this bundle's servers.
bool IsBundleService(std::wstring_view name, std::wstring_view commandLine, std::wstring_view bundle);

}  // namespace bundlectl
