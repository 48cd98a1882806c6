// The passes of one camera that draw effects: particle emitters and motion
// trails queued for the transparent draws, webs drawn in one run.
#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/Graphics/3ds/GRGraphicsMgrImp.h"
#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/Clipping/GRClipCamWorkData.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/FX/GRMotionTrail.h"
#include "Engine/Graphics/3ds/Render/Effects/GRRenderWeb.h"
#include "Engine/Graphics/GRTransparencyList.h"
#include "Engine/Graphics/FX/GRWebBC.h"
#include "Engine/Graphics/FX/GRWebMgrBC.h"

namespace {

// Particles are queued fully opaque; their own fades apply as they draw.
constexpr float kParticleFade = 1.0f;

GRObjClipResult* Visible(GRClipObjType_e kind, const GRCamera* camera, uint32_t& count)
{
    // Zeroed first, so that without a clipping manager the callers' loops run no rounds; they rely
    // on the count and never test the pointer.
    count = 0;
    if (gpClippingMgrPtr == nullptr)
        return nullptr;
    return gpClippingMgrPtr->GetVisibleClippableObjs(kind, camera->muiClipCamHandle, &count);
}

bool IsEmitterDrawn(const GOEmitter& emitter, float distance)
{
    if ((emitter.emitterFlags & GOEmitter::kRenderFlagsNotDrawn) != 0)
        return false;
    if ((emitter.flags & GOGameObj::kActiveNotRemovedMask) != GOGameObj::kFlagsFullyActive)
        return false;
    if (emitter.sourceEmitter != nullptr && !emitter.sourceEmitter->CanRender(0))
        return false;
    // A clip distance of zero or less means no limit. Otherwise the limit itself is still inside:
    // with 50, an emitter at 50 is drawn.
    return emitter.clipDistance <= 0.0f || distance <= emitter.clipDistance;
}

} // namespace

void GRGraphicsMgrImp::RenderEmitters(GRCamera* camera, GRTransparencyList* listA)
{
    uint32_t count = 0;
    GRObjClipResult* visible = Visible(GOEmitter::kClipKind, camera, count);
    const BUVector3 forward = camera->mWorld.GetRow(BUMatrix::kForwardRow);
    for (uint32_t i = 0; i < count; ++i) {
        GOEmitter* emitter = static_cast<GOEmitter*>(static_cast<GOEmitterClipBox*>(visible[i].mpClippable)->mpEmitter);
        if (!IsEmitterDrawn(*emitter, visible[i].mfDistance))
            continue;
        TransSortEntry entry;
        entry.mucKind = TransSortEntry::kParticles;
        entry.mpObject = emitter;
        // Depth along the camera's forward axis, measured from the world origin. Leaving out the
        // camera position shifts all of this camera's keys by the same amount, so their order
        // holds; RenderObject computes its keys the same way.
        entry.mfKey = emitter->clipBox.GetBoundingVolume().mCenter.Dot(forward);
        entry.mfValue1 = kParticleFade;
        // Holds the distance for particles, while RenderObject stores a LOD number in this field,
        // so a reader must look at mucKind first.
        entry.mValue2.mf = visible[i].mfDistance;
        listA->Add(entry);
    }
}

void GRGraphicsMgrImp::PreRenderMotionTrails(GRCamera* camera, GRTransparencyList* listA)
{
    uint32_t count = 0;
    GRObjClipResult* visible = Visible(GRMotionTrail::kClipKind, camera, count);
    for (uint32_t i = 0; i < count; ++i) {
        GRMotionTrail* trail = static_cast<GRMotionTrail*>(static_cast<GRMotionTrailClipBox*>(visible[i].mpClippable)->mpTrail);
        // The trail is given the list itself, so no entry is built here.
        trail->PreRender(camera, listA, visible[i].mfDistance);
    }
}

void GRGraphicsMgrImp::RenderWebs(GRCamera* camera)
{
    uint32_t count = 0;
    GRObjClipResult* visible = Visible(GRWebBC::kClipKind, camera, count);
    if (count == 0)
        return;
    GRRenderWeb::Begin(camera);
    for (uint32_t i = 0; i < count; ++i) {
        // Webs are drawn at once instead of queued. The slot of each one drawn is marked with the
        // web manager, if there is one; webs outside this camera's visible list get no mark from
        // this pass.
        const GRWebBC* web = static_cast<GRWebClipBox*>(visible[i].mpClippable)->mpWeb;
        GRRenderWeb::Render(web, camera, visible[i].mfDistance);
        if (gpWebMgrPtr != nullptr)
            gpWebMgrPtr->SetNeedUpdate(web->GetSlot());
    }
    GRRenderWeb::End();
}
