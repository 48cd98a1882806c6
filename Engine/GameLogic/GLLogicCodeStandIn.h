// Stand-in: how the logic runtime and its tests reach logic-code resources
// until they call the resource manager directly. Acquire resolves a handle
// in the resource handle table; Add and Remove let a test enter a logic-code
// resource it made by class name, and take it out again.
#pragma once

#include "Engine/Resources/RZLogicCode.h"
#include "Engine/Resources/ResourceHandle.h"

class GLLogicCodeStandIn {
public:
    static constexpr ResourceHandle kNoHandle = kNoResourceHandle;

    // The handle the resource took when it was made (kNoHandle when the
    // table was full).
    static ResourceHandle Add(RZLogicCode* code);
    // Takes it out of the table; the handle stops resolving.
    static void Remove(ResourceHandle handle);
    // The logic-code resource of a live handle with one more reference, or null.
    static RZLogicCode* Acquire(ResourceHandle handle);
};
