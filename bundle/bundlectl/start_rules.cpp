#include "start_rules.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace bundlectl {
namespace {

// Calls `use` with each line, its terminator dropped.
template <typename Use>
void ForEachLine(std::string_view text, Use use) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    use(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// A whole port number 1-65535, or 0.
std::uint16_t PortNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return 0;
  unsigned long value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value <= 65535 ? static_cast<std::uint16_t>(value) : 0;
}

}  // namespace

std::string ExitWords(std::uint32_t code) {
  switch (code) {
    case 0xC0000135u: return "exited 0xC0000135: a DLL it needs is missing, usually the Visual C++ runtime";
    case 0xC0000139u:
      return "exited 0xC0000139: an entry point is missing: a Visual C++ runtime, or a Windows, older than the program needs";
    case 0xC000007Bu: return "exited 0xC000007B: x86 and x64 files are mixed";
    default: break;
  }
  char text[48];
  if (code >= 0x80000000u) std::snprintf(text, sizeof text, "exited with code 0x%08X", static_cast<unsigned>(code));
  else std::snprintf(text, sizeof text, "exited with code %u", static_cast<unsigned>(code));
  return text;
}

// The first word of a directive's value, and what follows it.
std::string_view FirstWord(std::string_view text) {
  text = Trimmed(text);
  return text.substr(0, text.find_first_of(" \t"));
}

// A value without the quotes around it.
std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

// The option groups a MySQL or MariaDB server reads: [mysqld], [server], [mariadb], and
// those of its own release series, [mysqld-8.0] say (`series`, "8.0"; none when unknown).
bool IsServerGroup(std::string_view group, std::string_view series) {
  for (const std::string_view name : {"mysqld", "server", "mariadb", "mariadbd"}) {
    if (group == name) return true;
    if (!series.empty() && group.size() == name.size() + 1 + series.size() && group.substr(0, name.size()) == name &&
        group[name.size()] == '-' && group.substr(name.size() + 1) == series)
      return true;
  }
  return false;
}

ServerPorts PortsOf(const std::vector<std::string> &apacheFiles, const std::vector<std::string> &mysqlOptionFiles,
                    std::string_view mysqlSeries) {
  ServerPorts ports;
  // Apache reads its files in order: a Define takes effect where it stands, a later one
  // replaces an earlier, and <IfDefine> sections count only when their condition holds.
  std::map<std::string, std::string, std::less<>> defines;
  std::vector<bool> active;
  std::string listen;
  for (const std::string &file : apacheFiles)
    ForEachLine(file, [&](std::string_view line) {
      line = Trimmed(line);
      if (line.substr(0, 10) == "<IfDefine ") {
        std::string_view name = Trimmed(line.substr(10, line.find('>') - 10));
        const bool negated = !name.empty() && name.front() == '!';
        if (negated) name.remove_prefix(1);
        active.push_back((defines.count(name) > 0) != negated);
        return;
      }
      if (line.substr(0, 11) == "</IfDefine>") {
        if (!active.empty()) active.pop_back();
        return;
      }
      for (const bool holds : active)
        if (!holds) return;
      const std::string_view directive = FirstWord(line);
      const std::string_view rest = Trimmed(line.substr(directive.size()));
      if (directive == "Define") {
        const std::string_view name = FirstWord(rest);
        defines.insert_or_assign(std::string(name), std::string(Unquoted(FirstWord(rest.substr(name.size())))));
      } else if (directive == "Listen") {
        listen = std::string(FirstWord(rest));
      }
    });
  std::string_view value = listen;
  if (value.size() > 3 && value.substr(0, 2) == "${" && value.back() == '}') {
    const auto found = defines.find(value.substr(2, value.size() - 3));
    value = found == defines.end() ? std::string_view() : std::string_view(found->second);
  }
  if (const std::uint16_t port = PortNumber(value.substr(value.rfind(':') + 1))) ports.apache = port;
  for (const std::string &options : mysqlOptionFiles) {
    bool server = false;
    ForEachLine(options, [&](std::string_view line) {
      line = Trimmed(line.substr(0, line.find('#')));
      if (!line.empty() && line.front() == '[') {
        server = IsServerGroup(Trimmed(line.substr(1, line.find(']') - 1)), mysqlSeries);
        return;
      }
      const std::size_t equals = line.find('=');
      if (!server || equals == std::string_view::npos) return;
      std::string_view option = Trimmed(line.substr(0, equals));
      if (option.substr(0, 6) == "loose-") option.remove_prefix(6);
      if (option != "port") return;
      if (const std::uint16_t port = PortNumber(Unquoted(Trimmed(line.substr(equals + 1))))) ports.mysql = port;
    });
  }
  return ports;
}

std::string HelpLines(std::string_view help, std::string_view step) {
  std::string lines;
  ForEachLine(help, [&](std::string_view line) {
    // A line may serve several steps: "[apache-missing][mysql-missing] ...".
    for (std::string_view tags = line; !tags.empty() && tags.front() == '[';) {
      const std::size_t close = tags.find(']');
      if (close == std::string_view::npos) break;
      if (tags.substr(1, close - 1) == step) {
        lines += std::string(line) + "\r\n";
        break;
      }
      tags.remove_prefix(close + 1);
    }
  });
  return lines;
}

}  // namespace bundlectl
