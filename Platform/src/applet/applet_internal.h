// Between the input script and the applet thread.
#pragma once

#include <vector>

#include "host/input_script.h"

namespace host::detail {

// Replaces the scripted events; those due at the current frame run at once.
void SetScriptEvents(std::vector<ScriptEvent> events);

} // namespace host::detail
