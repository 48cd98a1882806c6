// Stand-in: see GOEmitterStandIn.h.
#include "Engine/Graphics/GOEmitterStandIn.h"

#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/GRFrameTraceStandIn.h"

BUPool<GOEmitter, 32> GOEmitter::sPool;

namespace {

constexpr uint32_t kActiveNotRemovedMask = GOGameObj::kFlagKilled | GOGameObj::kFlagsFullyActive;

} // namespace

GOEmitter::~GOEmitter()
{
    // The clip box is a member and dies with the emitter, so the manager must drop it first.
    if (gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableObjBox*>(&clipBox));
}

bool GOEmitter::CanRender(unsigned int) const
{
    for (const GOEmitter* emitter = this; emitter != nullptr; emitter = emitter->parentEmitter) {
        // Equality needs every fully-active bit set, not just one of them, and the killed bit
        // clear.
        if ((emitter->flags & kActiveNotRemovedMask) != GOGameObj::kFlagsFullyActive)
            return false;
    }
    return true;
}

void GOEmitter::Render(GRCamera*, float distance)
{
    // The distance is cut to a whole number: 12.9 is recorded as 12.
    GRFrameTraceStandIn::Record("RenderEmitter", this, static_cast<unsigned>(distance));
}
