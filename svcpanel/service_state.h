// The state refresh: runs the probe script and reads its answer.
#pragma once

namespace svcpanel {

struct BundleFolder;
// Runs the probe and says whether its answer is that the servers are running.
bool RefreshServiceState(const BundleFolder &bundle);

}  // namespace svcpanel
