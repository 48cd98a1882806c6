// The hero's combat collision volumes: found and flagged once, made active
// for the windows a move's post-events open (and swept along their path so
// that fast swings hit), and the contacts they report turned into hits; and
// the combat child, an enemy hung from a hero bone for grabs and throws.
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Flags of a volume while idle: its own flag, the object collision flag,
// no response with objects, and collisions disabled.
constexpr uint32_t kVolumePrimitiveFlags = 16;
constexpr uint32_t kVolumeObjectCollision = 256;
constexpr uint32_t kVolumeNoResponseObjects = 2;
constexpr uint32_t kVolumeDisabled = 4;
// While a window is open: active, and no response with objects or the
// environment.
constexpr uint32_t kVolumeActive = 1;
constexpr uint32_t kActiveNoResponseObjects = 2;
constexpr uint32_t kActiveNoResponseEnvironment = 1;
// The volume that deals the secondary damage.
constexpr uint32_t kSecondaryVolume = 4;
constexpr uint32_t kDamageMain = 0;
constexpr uint32_t kDamageSecondary = 1;
// A target whose data carries this flag takes no collision hits.
constexpr uint32_t kTargetNoCollisionHits = 0x80;
// Attack type whose collisions hit a main target that is no enemy.
constexpr uint32_t kAttackTypeProps = 20;
// The combat child: no response and no collision while held; the hero's
// body stays clear of it.
constexpr uint32_t kChildFlags = 64;
constexpr uint32_t kHeroClearOfChild = 16;
constexpr uint32_t kAttackTypeInterlude = 12;
constexpr float kfChildFlipped = -1.0f;
constexpr float kfChildUpright = 1.0f;
// Passed as the bone argument of AddCombatChild, this stands for the hero's base bone instead of a
// name to look up.
constexpr uint32_t kBoneBase = 0xFFFFFFFFu;
constexpr uint32_t kHeroBaseBone = 0;

// The receiver answers by writing through the pointer. The preset 0 makes a missing target, a
// missing logic API or a silent receiver read as no.
bool AskByte(GameObjHandle target, uint32_t id)
{
    uint8_t answer = 0;
    if (target != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, id, &answer);
    return answer != 0;
}

// Starts from kNoBone, so an object that does not answer gives a value its callers test for before
// touching any flags.
uint32_t BodyPrimitive(GameObjHandle object)
{
    uint32_t primitive = VantorCombat::kNoBone;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(object, nullptr, VantorCombat::kMsgGetBodyPrimitive, &primitive);
    return primitive;
}

} // namespace

// Looked up once the hero's model is there, as its bones are.
void VantorCombat::InitCombatCollisions()
{
    // A volume keeps the same position here as in kCombatPrimitiveNames; window events name
    // volumes by that position, and contacts are matched back to it.
    for (uint32_t i = 0; i < kCombatPrimitiveCount; ++i) {
        mauiCombatPrims[i] = gpAPIPhysic != nullptr
                                 ? gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, kCombatPrimitiveNames[i])
                                 : kNoBone;
        // A volume that was not found stays in the table as kNoBone, and the other methods skip it
        // by that value.
        if (mauiCombatPrims[i] == kNoBone || gpAPIPhysic == nullptr)
            continue;
        const uint32_t primitive = mauiCombatPrims[i];
        gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, primitive, kVolumePrimitiveFlags);
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, primitive, kVolumeObjectCollision);
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, primitive, kVolumeNoResponseObjects);
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, primitive, kVolumeDisabled);
    }
    ResetCombatCollisions();
}

// Closes the open window: the hit list is emptied, the active flag is taken off the found volumes
// and the sweep is stopped. Besides the setup, a repulsed or evaded hit and the start of a roll or
// whiff call it, so it has to work with no window open.
void VantorCombat::ResetCombatCollisions()
{
    // Objects already struck may be struck again in the next window.
    mHitHelper.Reset();
    if (gpAPIPhysic != nullptr)
        for (uint32_t primitive : mauiCombatPrims)
            if (primitive != kNoBone)
                gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, primitive, kVolumeActive);
    // Without a running sweep there is nothing to reset and no recorded list to clear.
    if (mbInterpolation == 0)
        return;
    mInterpolation.Reset();
    for (uint32_t& primitive : mauiInterpolatedPrims)
        primitive = kNoBone;
    mbInterpolation = 0;
}

// Opens a window: the event's arguments hold a count followed by that many volume positions. The
// named volumes become active and are recorded for the sweep, which runs until
// ResetCombatCollisions.
void VantorCombat::ActivateCombatCollisions(const AnimEvent_MsgData& event)
{
    const BaseArgs* args = event.mpValue != nullptr ? event.mpValue->GetData() : nullptr;
    if (args == nullptr || gpAPIPhysic == nullptr)
        return;
    const uint32_t count = args->ReadField<uint32_t>(kActivateColsCount, 0);
    uint32_t recorded = 0;
    // Positions lie four bytes apart, so the third is read at kActivateColsFirst + 8. The second
    // bound keeps the recorded list inside its array even if the count is larger.
    for (uint32_t i = 0; i < count && recorded < kCombatPrimitiveCount; ++i) {
        const uint32_t index = args->ReadField<uint32_t>(kActivateColsFirst + i * sizeof(uint32_t), kNoBone);
        // Unknown or unfound volumes do not use up a slot. With positions 1, 2 and 4 where volume
        // 2 was not found, volumes 1 and 4 land in slots 0 and 1.
        if (index >= kCombatPrimitiveCount || mauiCombatPrims[index] == kNoBone)
            continue;
        const uint32_t primitive = mauiCombatPrims[index];
        gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, primitive, kVolumeActive);
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, primitive, kActiveNoResponseObjects);
        gpAPIPhysic->ColPrimNoCRFlagsEnvAdd(kSelf, nullptr, primitive, kActiveNoResponseEnvironment);
        mauiInterpolatedPrims[recorded++] = primitive;
    }
    CollisionInterpolationData data;
    data.mhBody = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    data.mpUser = this;
    // The sweep is given the member array itself and no count, so the list has to be written
    // before Initialize.
    data.mpPrimitives = mauiInterpolatedPrims;
    mInterpolation.Initialize(data);
    mbInterpolation = 1;
}

// Filters a contact step by step and returns 1 only when it became a hit. Order matters: the vault
// and body contacts are reported before the test that asks for a combat volume, since the body is
// looked up separately from those volumes.
uint32_t VantorCombat::HandlePhysicPrimCol(void* data)
{
    if (data == nullptr)
        return 0;
    const auto& contact = *static_cast<const PhysicPrimCollision_MsgData*>(data);
    const GameObjHandle object = contact.otherObject;
    const uint32_t state = GetCurrentState(0);
    // Contacts with the hero itself, contacts during a whiff or roll and objects outside the
    // hittable groups are dropped before any message is sent.
    if (object == kNoGameObjHandle || object == GLAPIGameObj::GetGameObj(kSelf, nullptr) ||
        state == VNCOMBAT_DODGEATTACKWHIFF || state == VNCOMBAT_DODGEROLL ||
        (GLAPIGameObj::GetGroupMask(object, nullptr) & HitData::kGroupCanBeHit) == 0)
        return 0;
    const bool enemy = IsEnemy(object);
    bool immune = false;
    bool hitByCollision = false;
    // Only enemies are asked; for other objects both answers stay false.
    if (enemy) {
        if ((mMainTargetData.muiTargetStateFlags & kTargetNoCollisionHits) != 0)
            return 0;
        immune = AskByte(object, kMsgIsImmune);
        hitByCollision = AskByte(object, kMsgHitByCollision);
    }
    // The main target takes its hits from the move's hit events.
    const bool main = object == mhMainTarget;
    // The exceptions in which a volume may hit the main target after all: a standalone attack, a
    // vault, a prop attack on something that is no enemy, or an immune enemy.
    const bool mainHittable = state == VNCOMBAT_STANDALONEATTACK || state == VNCOMBAT_VAULTOVER ||
                              (mCurrentMove.muiAttackType == kAttackTypeProps && !enemy) || immune;
    if (main && !mainHittable)
        return 0;
    const Vantor* hero = GetVantor();
    const uint32_t body = hero != nullptr ? hero->GetMainColPrim() : Vantor::kNoIndex;
    // Two cases become a message to the hero instead of damage: vaulting over the main target, and
    // the hero's body touching another object that did not answer yes to being hit by collision.
    if ((main && state == VNCOMBAT_VAULTOVER) || (!main && !hitByCollision && contact.receiverPrimitive == body)) {
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgCollidedWithEnemy, &object, sizeof(object),
                                    ENGINE_STATE_CURRENT_PHASE);
        return 0;
    }
    // The count itself means no match. The kNoBone test keeps a volume that was not found from
    // matching a contact that carries the same value.
    uint32_t volume = kCombatPrimitiveCount;
    for (uint32_t i = 0; i < kCombatPrimitiveCount; ++i)
        if (mauiCombatPrims[i] != kNoBone && mauiCombatPrims[i] == contact.receiverPrimitive)
            volume = i;
    const BXVector3 point = contact.pointOnOther;
    // Drops contacts that came from no combat volume, that have the environment in between, or
    // whose object is already on this window's hit list.
    if (volume == kCombatPrimitiveCount || CheckEnvironnementRayCastToTarget(point) || mHitHelper.Contains(object))
        return 0;
    // Volume 4 selects the secondary damage and the others the main damage, so the order of the
    // names table decides which volume is which.
    ApplyDamageToTarget(object, point, volume == kSecondaryVolume ? kDamageSecondary : kDamageMain, false, enemy,
                        state == VNCOMBAT_STANDALONEATTACK);
    SpawnHitFXOnContact(point, kHitFXContact);
    return 1;
}

// Hangs the main target from a hero bone. It is first placed on the hero and its collisions are
// relaxed, and only then is it attached.
void VantorCombat::AddCombatChild(uint32_t bone)
{
    // Mini bosses are not hung, except during attack type 12.
    if (IsArchetypeMiniBoss(mMainTargetData.muiArchetype) && mCurrentMove.muiAttackType != kAttackTypeInterlude)
        return;
    if (mhMainTarget == kNoGameObjHandle)
        return;
    mhCombatChild = mhMainTarget;
    // Some nodes need the enemy to face the hero's way and others the opposite: with the hero
    // facing (0, 0, 1), a flipped child faces (0, 0, -1). The up vector is the same in both cases.
    const float factor = kVNCombatChildFlipOri.Has(mCurrentMove.muiCombatNode) ? kfChildFlipped : kfChildUpright;
    BXMatrix3 rotation;
    PlayerData::smHeroPos.GetRotation(rotation);
    const BUVector3 up = rotation.GetUp();
    const BUVector3 at = rotation.GetAt() * factor;
    const BUVector3 position = PlayerData::smHeroPos.GetTranslation();
    GLAPIGameObj::SafeSetPos(mhCombatChild, nullptr, &up, &at, &position);
    const uint32_t primitive = BodyPrimitive(mhCombatChild);
    if (primitive != kNoBone && gpAPIPhysic != nullptr) {
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(mhCombatChild, nullptr, primitive, kChildFlags);
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(mhCombatChild, nullptr, primitive, kChildFlags);
    }
    const Vantor* hero = GetVantor();
    if (hero != nullptr && hero->GetMainColPrim() != Vantor::kNoIndex && gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, hero->GetMainColPrim(), kHeroClearOfChild);
    uint32_t boneIndex = hero != nullptr ? hero->GetBone(kHeroBaseBone) : Vantor::kNoIndex;
    // The base bone chosen above is the default; another value is taken as the CRC of a bone name
    // and looked up on the hero.
    if (bone != kBoneBase)
        boneIndex = GLAPI3dObj::FindBoneIndexFromCRC(kSelf, nullptr, bone);
    GLAPI3dObj::AddChild(kSelf, nullptr, mhCombatChild, nullptr, boneIndex);
}

// Detaches the child and takes off the two flags that AddCombatChild put on its body volume.
// Without a child it does nothing, so it can be called again.
void VantorCombat::RemoveCombatChild()
{
    if (mhCombatChild == kNoGameObjHandle)
        return;
    GLAPIGameObj::LeaveParent(mhCombatChild, nullptr);
    const uint32_t primitive = BodyPrimitive(mhCombatChild);
    if (primitive != kNoBone && gpAPIPhysic != nullptr) {
        gpAPIPhysic->ColPrimNoCRFlagsObjRemove(mhCombatChild, nullptr, primitive, kChildFlags);
        gpAPIPhysic->ColPrimDisableCollisionFlagsRemove(mhCombatChild, nullptr, primitive, kChildFlags);
    }
    // Cleared last, because the detaching and the flag calls above still need the handle.
    mhCombatChild = kNoGameObjHandle;
}
