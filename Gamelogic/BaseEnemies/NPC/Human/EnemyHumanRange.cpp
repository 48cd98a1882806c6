/*
 * Sets up a ranged human that raises its web-shot priority only while it attacks the hero. The
 * ranged flag is set once the parameters pass and again after the base Reset. The idle module gets
 * its owner in Init, and ModuleNeedsDetection later recognises it by address to give detection a
 * vision state of its own.
 */
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanRange.h"

#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

// The vision state the detection module takes while the enemy idles.
constexpr Enums::VisionState_e kVisionIdle = Enums::VISIONSTATE_SPECIAL;
constexpr uint32_t kResultPassedOn = 2;

} // namespace

BaseObject* GLInstanciateEnemyHumanRange(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<EnemyHumanRange>(args, first, second);
}

EnemyHumanRange::EnemyHumanRange(const BaseArgs* args) : EnemyHuman(args, kLayerCount), mTree(*this) {}

void EnemyHumanRange::Init()
{
    EnemyHuman::Init();
    mIdle.RegisterOwner(this, nullptr, GOGameObjMgrBC::kHandleCurrentLogic);
}

bool EnemyHumanRange::InitParams()
{
    if (!EnemyHuman::InitParams())
        return false;
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagRanged;
    return true;
}

void EnemyHumanRange::Reset()
{
    EnemyHuman::Reset();
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagRanged;
}

uint32_t EnemyHumanRange::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgWebShotPriority)
        return EnemyHuman::HandleMessage(id, data);
    // An enemy not attacking the hero answers 0 and leaves data alone, so the asker's own value
    // stands.
    if ((mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAttackingHero) == 0)
        return 0;
    if (data != nullptr)
        *static_cast<uint32_t*>(data) = kWebShotPriority;
    return kResultPassedOn;
}

void EnemyHumanRange::InitBehavior()
{
    mTree.BuildRanged(*this, mIdleNode);
}

bool EnemyHumanRange::ModuleNeedsDetection(BaseModule* module)
{
    if (module != &mIdle)
        return EnemyHuman::ModuleNeedsDetection(module);
    // Asking has a side effect here: the vision state changes with the call.
    mDetection.SetCurrentVisionState(kVisionIdle);
    return true;
}
