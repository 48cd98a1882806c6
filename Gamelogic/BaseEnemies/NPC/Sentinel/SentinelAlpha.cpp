/*
 * Creates the two level sentinels and gives them the ranged main tree with an idle module as its
 * last choice.
 */
#include "Gamelogic/BaseEnemies/NPC/Sentinel/SentinelAlpha.h"

#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateSentinelAlpha(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SentinelAlpha>(args, first, second);
}

BaseObject* GLInstanciateSentinelBeta(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SentinelBeta>(args, first, second);
}

SentinelAlpha::SentinelAlpha(const BaseArgs* args) : BaseSentinel(args), mTree(*this) {}

void SentinelAlpha::Init()
{
    BaseSentinel::Init();
    mIdle.RegisterOwner(this, nullptr, GOGameObjMgrBC::kHandleCurrentLogic);
}

void SentinelAlpha::Reset()
{
    BaseSentinel::Reset();
    // InitParams sets this flag too; setting it again after the base reset makes sure it holds
    // whatever that reset did.
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagRanged;
}

void SentinelAlpha::InitBehavior()
{
    mTree.BuildRanged(*this, mIdleNode);
}

bool SentinelAlpha::ModuleNeedsDetection(BaseModule* module)
{
    if (module != &mIdle)
        return BaseSentinel::ModuleNeedsDetection(module);
    // The idle module asks for detection as well, with the special vision state in place of the
    // base's choice.
    mDetection.SetCurrentVisionState(Enums::VISIONSTATE_SPECIAL);
    return true;
}
