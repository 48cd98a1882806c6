// Stand-in: the web-shot target list's withdrawal of an object, until the
// web-shot target module lands. Nothing is listed yet, so there is nothing
// to withdraw.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

class WebshotTargetModuleStandIn {
public:
    static void UnregisterTarget(GameObjHandle) {}
};
