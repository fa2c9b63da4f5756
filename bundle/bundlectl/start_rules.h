// Decisions of the Start that need no system: how a tool ended, which ports the configs
// ask for, which help lines belong to a failed step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bundlectl {

// "exited with code 1", or the NTSTATUS codes a program that Windows cannot load ends
// with, named: compared exactly, never as "at least 1".
std::string ExitWords(std::uint32_t code);

// The ports the configs give the servers: Apache's last "Listen [address:]N" or "Listen
// ${NAME}", with NAME as its Defines leave it over the Apache files in the order Apache
// reads them (a user's conf\apache\*.define before httpd.conf's default under <IfDefine
// !NAME>); MySQL's last "port=N" of a server group over my.ini and then the option files of
// conf\mysql, read after it.
struct ServerPorts {
  std::uint16_t apache = 666, mysql = 667;
};
ServerPorts PortsOf(const std::vector<std::string> &apacheFiles, const std::vector<std::string> &mysqlOptionFiles,
                    std::string_view mysqlSeries = {});

// The lines of the help whose leading tags, "[step]" or "[a][b]", name the step; each ends in CRLF.
std::string HelpLines(std::string_view help, std::string_view step);

}  // namespace bundlectl
