/*
 * Initialize takes over the object handle and fills the snap helpers, Update runs those helpers
 * and then the switch-off timer, and Release, which the destructor also calls, kills the object.
 * While the object is inactive, Update neither writes bones nor counts the timer down. Flags and
 * timer are left alone by Initialize and Release, so values set earlier carry over to a new
 * object.
 */
#include "Gamelogic/BaseNPC/NPC/BaseHunter/HunterBodyPart.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"

namespace {

constexpr unsigned int kActivateOff = 0;

} // namespace

HunterBodyPart::~HunterBodyPart()
{
    Release();
}

void HunterBodyPart::Release()
{
    if (mhObject != kNoGameObjHandle)
        GLAPIGameObj::Kill(mhObject, nullptr);
    mhObject = kNoGameObjHandle;
    muiSnapCount = 0;
}

// A hunter set up again after a restart makes its parts again: the copies
// of the earlier set-up go.
void HunterBodyPart::Initialize(GameObjHandle object, GameObjHandle source, BonePairs& pairs)
{
    if (object != mhObject)
        Release();
    mhObject = object;
    muiSnapCount = 0;
    for (const auto& pair : pairs) {
        if (muiSnapCount == kMaxBonePairs)
            break;
        SnapBoneHelper& snap = maSnaps[muiSnapCount++];
        snap.mhTarget = object;
        snap.muiTargetBone = pair.first;
        snap.mhReference = source;
        snap.muiReferenceBone = pair.second;
    }
    // The hunter bone of the first pair is also where the object is hung, so the order of the
    // pairs matters; without pairs nothing is attached here.
    if (pairs.GetCount() != 0)
        GLAPI3dObj::AddChild(source, nullptr, object, nullptr, pairs[0].second);
}

void HunterBodyPart::Update(float dt)
{
    if (mhObject == kNoGameObjHandle || !GLAPIGameObj::IsActive(mhObject, nullptr))
        return;
    // The bone writes of one part land together.
    gpAPI3dObj->BeginMultiBoneUpdate(mhObject, nullptr);
    if ((mucFlags & kFlagSnap) != 0) {
        for (uint32_t i = 0; i < muiSnapCount; ++i)
            maSnaps[i].SnapBone();
    }
    gpAPI3dObj->EndMultiBoneUpdate(mhObject, nullptr);
    constexpr uint8_t kTimed = kFlagTimedDeactivate | kFlagTimerArmed;
    if ((mucFlags & kTimed) != kTimed)
        return;
    mfTimer -= dt;
    if (mfTimer >= 0.0f)
        return;
    // Dropping this flag makes the switch-off happen once: flags 0x7 become 0x3, which fails the
    // kTimed test above.
    mucFlags &= ~kFlagTimedDeactivate;
    GLAPIGameObj::Activate(mhObject, nullptr, kActivateOff);
}

const SnapBoneHelper& HunterBodyPart::GetSnap(uint32_t index) const
{
    BU_ASSERT(index < muiSnapCount, "snap helper index past the count");
    return maSnaps[index];
}
