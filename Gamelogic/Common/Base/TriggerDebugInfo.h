// What the firing code tells about an action list for debugging; the
// release build keeps nothing in it.
#pragma once

struct TriggerDebugInfo {};
