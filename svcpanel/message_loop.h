// Handing window events to the window: the program's loop, and the waits' pumping.
#pragma once

#include <windows.h>

namespace svcpanel {

// Hands every pending window event of this thread to its window. A quit
// request during a wait ends the program at once: the window is gone and
// nothing after the wait may touch it; the scripts keep running.
void PumpPendingMessages();

// One message to its window, with Tab moving between the buttons.
void DeliverMessage(MSG &msg);

}  // namespace svcpanel
