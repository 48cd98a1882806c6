/*
 * Keeps a shared, use-counted list of at most five aim targets, seeded with the hero. Registering
 * adds an object or raises its count; unregistering lowers the count, and at zero the combat table
 * is told before the entry goes. Actions switch force-miss or set the mark on an object found by
 * its name hash. The list and the manager's handle are static, so GetTargetInfo needs no instance,
 * but Init must have run first: it stores the handle the query is sent to and resets the list.
 */
#include "Gamelogic/BaseGameplay/Manager/MultiTargetManager.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned kDeactivate = 0;

} // namespace

BaseObject* GLInstanciateMultiTargetManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<MultiTargetManager>(args, first, second);
}

MultiTargetManager::MultiTargetManager(const BaseArgs* args) : BaseLogic(0, args)
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupPostRespawn);
    GLAPIGameObj::Activate(kSelf, nullptr, kDeactivate);
}

MultiTargetManager::~MultiTargetManager()
{
    // Only the handle is cleared; the static list keeps its entries until the next Init resets it.
    smhMyHandle = kNoGameObjHandle;
}

void MultiTargetManager::Init()
{
    smhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    Reset();
}

TargetInfo MultiTargetManager::HeroInfo()
{
    TargetInfo hero;
    hero.mhObject = PlayerData::smPlayerInfo.mhHero;
    hero.muiCentralBone = PlayerData::smPlayerInfo.mauiBoneIndices[kHeroAimBone];
    return hero;
}

void MultiTargetManager::Reset()
{
    mTargets.Clear();
    mTargets.PushBack(HeroInfo());
}

// The handle written here is the key: the kMsgGetTargetInfo case looks it up and overwrites info
// with the entry. Without the logic API nothing answers, and info keeps the requested handle.
void MultiTargetManager::GetTargetInfo(GameObjHandle target, TargetInfo& info)
{
    info.mhObject = target;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(smhMyHandle, nullptr, kMsgGetTargetInfo, &info);
}

TargetInfo* MultiTargetManager::Find(GameObjHandle target)
{
    // Without this check, an entry stored with no handle would match a lookup for a missing
    // object.
    if (target == kNoGameObjHandle)
        return nullptr;
    for (TargetInfo& entry : mTargets)
        if (entry.mhObject == target)
            return &entry;
    return nullptr;
}

// A target already listed only gains a use; its stored record is not refreshed from the
// registration. A new target is dropped when the list is full, and the bank then keeps its old
// target.
void MultiTargetManager::RegisterTarget(const TargetRegistrationInfo& registration)
{
    const GameObjHandle target = registration.mInfo.mhObject;
    TargetInfo* entry = Find(target);
    if (entry == nullptr) {
        if (target == kNoGameObjHandle || mTargets.IsFull())
            return;
        entry = mTargets.PushBack(registration.mInfo);
    }
    // The count starts from the registration's own, 0 by default, so the first user makes it 1 and
    // a second makes it 2.
    ++entry->muiUseCount;
    if (registration.mpBank != nullptr)
        registration.mpBank->mhTarget = target;
}

void MultiTargetManager::UnregisterTarget(GameObjHandle target)
{
    TargetInfo* entry = Find(target);
    if (entry == nullptr)
        return;
    // The hero's entry is held by no user and stays.
    if (entry->muiUseCount == 0)
        return;
    if (--entry->muiUseCount != 0)
        return;
    GameObjHandle released = target;
    gpAPILogic->SendMessage(CombatTableManager::smhCombatTableManager, nullptr, kMsgTargetReleased, &released);
    // The message may have changed the list: look the target up again.
    entry = Find(target);
    if (entry == nullptr)
        return;
    // The last entry fills the gap: removing index 1 of 4 copies entry 3 over it and erases slot
    // 3. Entries therefore change place, and a pointer or index into the list must not be kept
    // across a removal.
    const unsigned index = static_cast<unsigned>(entry - mTargets.GetData());
    const unsigned last = mTargets.GetCount() - 1;
    BU_ASSERT(index <= last, "target entry outside the list");
    if (index != last)
        mTargets[index] = mTargets[last];
    mTargets.Erase(last);
}

void MultiTargetManager::ProcessChangeForceMiss(GameObjHandle target, bool on)
{
    if (target == kNoGameObjHandle)
        return;
    if (TargetInfo* entry = Find(target)) {
        entry->mbForceMiss = on ? 1 : 0;
        return;
    }
    TargetDescription_MsgData description{};
    // Set before asking, so a target that does not answer is stored without a bone.
    description.muiBone = TargetInfo::kNoBone;
    gpAPILogic->SendMessage(target, nullptr, kMsgDescribeTarget, &description);
    TargetRegistrationInfo registration;
    registration.mInfo.mhObject = target;
    registration.mInfo.muiCentralBone = description.muiBone;
    std::memcpy(registration.mInfo.mauiData, description.mauiData, sizeof(description.mauiData));
    registration.mInfo.mbForceMiss = on ? 1 : 0;
    registration.mInfo.muiType = static_cast<uint16_t>(GLAPIGameObj::GetType(target, nullptr));
    // Registering counts as one use, so an object switched before anyone aims at it starts at 1.
    // If the list is full, the switch is lost with the entry.
    RegisterTarget(registration);
}

uint32_t MultiTargetManager::HandleMessage(uint32_t id, void* data)
{
    // Handled before the null check because this message needs no data. Only the hero's handle and
    // bone are renewed; the entry's use count, force-miss switch and mark survive the respawn.
    if (id == kMsgPostRespawn) {
        if (!mTargets.IsEmpty()) {
            const TargetInfo hero = HeroInfo();
            mTargets[0].mhObject = hero.mhObject;
            mTargets[0].muiCentralBone = hero.muiCentralBone;
        }
        return 1;
    }
    if (data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    switch (id) {
    case kMsgRegisterTarget:
        RegisterTarget(*static_cast<const TargetRegistrationInfo*>(data));
        return 1;
    case kMsgUnregisterTarget:
        UnregisterTarget(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgGetTargetInfo: {
        auto& info = *static_cast<TargetInfo*>(data);
        if (const TargetInfo* entry = Find(info.mhObject))
            info = *entry;
        else
            info.mhObject = kNoGameObjHandle;
        return 1;
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t MultiTargetManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    const BaseArgs& action = *context->mpAction;
    switch (action.muiTypeId) {
    case kActionForceMiss: {
        const uint8_t on = action.ReadField<uint8_t>(kForceMissSwitchOffset, 0);
        const uint32_t name = action.ReadField<uint32_t>(kForceMissObjectOffset, 0);
        ProcessChangeForceMiss(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name), on != 0);
        return 1;
    }
    case kActionMark: {
        const uint32_t name = action.ReadField<uint32_t>(kMarkObjectOffset, 0);
        // An object that is not listed is ignored, unlike force-miss, which adds it.
        if (TargetInfo* entry = Find(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name)))
            entry->mbMarked = 1;
        return 1;
    }
    default:
        BaseLogic::HandleAction(context);
        return 1;
    }
}
