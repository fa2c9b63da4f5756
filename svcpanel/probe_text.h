// What the probe's answer file says.
#pragma once

#include <string>
#include <string_view>

namespace svcpanel {

// The file's lines joined with nothing between them; a line ends at CR or CRLF.
std::string JoinProbeLines(std::string_view fileBytes);

bool IsRunningMarker(const std::wstring &probeText);

}  // namespace svcpanel
