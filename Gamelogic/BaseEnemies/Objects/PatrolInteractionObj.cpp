/*
 * Rations an interaction through a counter and answers other objects by message. A request raises
 * the counter if it is below the limit from the args, and the asker is told either way; an end
 * message lowers it again, so each grant needs a matching end or a respawn to free its place. The
 * animation side is separate: Init sets up the tree, and later messages play cues on it.
 */
#include "Gamelogic/BaseEnemies/Objects/PatrolInteractionObj.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciatePatrolInteractionObj(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PatrolInteractionObj>(args, first, second);
}

PatrolInteractionObj::PatrolInteractionObj(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args), mAnimHelper(AnimTreeHelper::kOwnTree, kSelf)
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

void PatrolInteractionObj::Init()
{
    muiInteractionCount = 0;
    // Read before the type check, so the limit also applies to objects that are not 3D. Without
    // args it is 0 and every request is refused.
    muiMaxInteractions = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgMaxInteractions, 0) : 0;
    if (GLAPIGameObj::GetType(kSelf, nullptr) != GAMEOBJ_3DOBJ || gpAPIResource == nullptr || gpAPIAnimation == nullptr)
        return;
    const ResourceHandle tree = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, kAnimTreeName);
    gpAPIAnimation->TreeInitializeFromResourceID(kSelf, nullptr, tree);
}

uint32_t PatrolInteractionObj::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRequest:
        if (data != nullptr)
            Request(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgEndInteraction:
        // The counter is unsigned: an end message arriving after a respawn reset would otherwise
        // wrap it to a huge value and block all requests.
        if (muiInteractionCount > 0)
            --muiInteractionCount;
        return 1;
    case kMsgLevelRespawn:
        muiInteractionCount = 0;
        return 1;
    case kMsgPlayAnim:
        if (data != nullptr)
            PlayAnim(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgGetBone: {
        const uint32_t bone =
            GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgInteractionBone, kNoBoneName) : kNoBoneName;
        // With no bone named, the caller's value is left as it was.
        if (bone != kNoBoneName && data != nullptr)
            *static_cast<uint32_t*>(data) = GLAPI3dObj::FindBoneIndexFromCRC(kSelf, nullptr, bone);
        return 1;
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// With a limit of 1, the first asker raises the count to 1 and the second is refused until an end
// message. The count is raised before the reply goes out, so it is already right if the asker
// reacts at once.
void PatrolInteractionObj::Request(GameObjHandle asker)
{
    const bool granted = muiInteractionCount < muiMaxInteractions;
    if (granted)
        ++muiInteractionCount;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(asker, nullptr, granted ? kMsgGranted : kMsgRefused, nullptr);
}

void PatrolInteractionObj::PlayAnim(uint32_t name)
{
    if (GLAPIGameObj::GetType(kSelf, nullptr) != GAMEOBJ_3DOBJ || gpAPIResource == nullptr)
        return;
    const ResourceHandle anim = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
    // An unknown name leaves the current animation alone.
    if (anim == kNoResourceHandle)
        return;
    AnimCuePlayParams params;
    params.muiFlags = kAnimFlags;
    params.muiCue = anim;
    params.mucTransition = AnimCueParams::kTransitionFreeze;
    mAnimHelper.Play(kAnimCue, params);
}
