// Decisions of the Start that need no system: how a tool ended, which ports the configs
// ask for, which help lines belong to a failed step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bundlectl {

// "exited with code 1", or the NTSTATUS codes a program that Windows cannot load ends
// with, named: compared exactly, never as "at least 1".
std::string ExitWords(std::uint32_t code);

// The ports the generated configs give the servers: Apache's last "Listen [address:]N",
// MySQL's last "port=N" (its [client] and [mysqld] carry the same).
struct ServerPorts {
  std::uint16_t apache = 666, mysql = 667;
};
ServerPorts PortsOf(std::string_view httpdConf, std::string_view myIni);

// The lines of the help whose leading tags, "[step]" or "[a][b]", name the step; each ends in CRLF.
std::string HelpLines(std::string_view help, std::string_view step);

}  // namespace bundlectl
