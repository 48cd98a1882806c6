#include "Engine/GameObj/3ds/GOEmitterImp.h"

#include "Engine/Graphics/GRFrameTraceStandIn.h"

void GOEmitterImp::Render(GRCamera*, float distance)
{
    GRFrameTraceStandIn::Record("RenderEmitter", this, static_cast<unsigned>(distance));
}
