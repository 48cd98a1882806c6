/*
 * Gives encounter moves three separate tools: a frame to align the hero to, taken from two bones
 * of the current object; a way out into falling or ground movement; and a clean-up of objects
 * attached to the hero meanwhile. The clean-up works in a pair, Keep before the move and KillNew
 * after it.
 */
#include "Gamelogic/BaseVantor/PC/EncounterHelper.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseVantor/PC/GroundDetectionResult.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/SelfHandle.h"

BXMatrix4 EncounterHelper::FindWantedHeroAlign()
{
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    BUVector3 secondAt(0.0f, 0.0f, 1.0f);
    // Without the 3D object interface the defaults above stand, giving a frame with unturned axes
    // near the origin.
    if (gpAPI3dObj != nullptr) {
        const uint32_t first = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kFirstReferenceBone);
        const uint32_t second = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kSecondReferenceBone);
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, first, nullptr, &up, &at, &pos);
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, second, nullptr, nullptr, &secondAt, nullptr);
    }
    return ComputeAlign(up, at, pos, secondAt);
}

BXMatrix4 EncounterHelper::ComputeAlign(const BXVector3& up, const BXVector3& forward, const BXVector3& position,
                                        const BXVector3& secondForward)
{
    // A forward that points almost straight up has hardly any horizontal direction left to face
    // along, so the bone's reversed up axis replaces it.
    BXVector3 facing = forward.y > kfStraightUp ? up * -1.0f : forward;
    // The second bone settles which way round: facing (0, 0, 1) against (0, 0, -1) gives -1, so
    // the facing is reversed.
    if (facing * secondForward < 0.0f)
        facing = facing * -1.0f;
    BXMatrix3 ori;
    ori.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), facing);
    BXMatrix4 frame;
    frame.SetRotation(ori);
    // The drop runs along the first bone's up axis, while the rotation is built from world up.
    frame.SetTranslation(position - up * kfDrop);
    return frame;
}

void EncounterHelper::LeaveToGroundOrFall(VantorModule& module, Vantor& hero, const VantorFall::EntryParams& entry)
{
    GroundDetectionResult ground;
    module.UpdateGroundDetection(ground, kfGroundProbe);
    if (ground.mfDistance > kfInAirDistance) {
        VantorFall& fall = hero.GetFall();
        // The fall's parameters are filled in before it is queued as the next module. On the
        // ground path entry is not used.
        fall.GetEntryParams() = entry;
        fall.SetDefaultLandAnims();
        hero.SafeSetNextMainModule(&fall);
        return;
    }
    hero.SafeSetNextMainModule(&hero.GetGroundMove());
}

void EncounterHelper::KeptChildren::Keep(GameObjHandle hero)
{
    muiCount = 0;
    mbOverflow = 0;
    for (GameObjHandle child = GLAPIGameObj::GetChild(hero, nullptr); child != kNoGameObjHandle;
         child = GLAPIGameObj::GetSibling(child, nullptr)) {
        // Reached only when one more child follows a full table; exactly kMaxKeptChildren children
        // is no overflow.
        if (muiCount == kMaxKeptChildren) {
            mbOverflow = 1;
            return;
        }
        mahChildren[muiCount++] = child;
    }
}

void EncounterHelper::KeptChildren::KillNew(GameObjHandle hero)
{
    BU_ASSERT(muiCount <= kMaxKeptChildren, "kept children beyond their table");
    // With an incomplete table an old child could pass for a new one, so nothing is killed.
    if (mbOverflow != 0)
        return;
    const GameObjHandle* begin = mahChildren;
    const GameObjHandle* end = begin + muiCount;
    GameObjHandle child = GLAPIGameObj::GetChild(hero, nullptr);
    while (child != kNoGameObjHandle) {
        // The next sibling is fetched first, because the child may be killed before the loop moves
        // on.
        const GameObjHandle next = GLAPIGameObj::GetSibling(child, nullptr);
        if (std::find(begin, end, child) == end && GLAPIGameObj::GetType(child, nullptr) == GAMEOBJ_3DOBJ)
            GLAPIGameObj::Kill(child, nullptr);
        child = next;
    }
    // The table is now empty, so Keep must run again before the next KillNew, or every 3D object
    // child would count as new.
    muiCount = 0;
}
