/*
 * Keeps two bit sets per upgrade type, unlocked and blocked, where bit n stands for upgrade n.
 * Queries read the static sets directly, while UnlockUpgrade goes through a message to the
 * registered manager object, whose HandleMessage then changes the bit. Messages carry the type and
 * number as data; actions carry only the number, their id implying the type. Both routes for
 * unblocking a single upgrade meet in ApplyUnblockUpgrade, the one place that sends a notice.
 * Saving and loading copy the six sets in a fixed order.
 */
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoStates = 0;
constexpr uint32_t kAllSet = 0xFFFFFFFF;
constexpr uint32_t kNoName = 0;

} // namespace

BaseObject* GLInstanciateUpgradeManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<UpgradeManager>(args, first, second);
}

UpgradeManager::UpgradeManager(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhUpgradeManager = mhSelf;
}

// Clears the shared handle only while it still names this object, so destroying an older manager
// does not unregister one constructed after it.
UpgradeManager::~UpgradeManager()
{
    if (smhUpgradeManager == mhSelf)
        smhUpgradeManager = kNoGameObjHandle;
}

// Returns a pointer to the static itself, so callers can both test and change bits through it.
// Types start at 1, so type 0 gives null just as 4 does.
uint32_t* UpgradeManager::UnlockedSet(uint32_t type)
{
    switch (type) {
    case UPGRADE_COMBAT:
        return &smuiCombatUpgradesUnlocked;
    case UPGRADE_WEBRUSH:
        return &smuiWebRushUpgradesUnlocked;
    case UPGRADE_WEBTECH:
        return &smuiWebTechUpgradesUnlocked;
    default:
        return nullptr;
    }
}

uint32_t* UpgradeManager::BlockedSet(uint32_t type)
{
    switch (type) {
    case UPGRADE_COMBAT:
        return &smuiCombatUpgradesBlocked;
    case UPGRADE_WEBRUSH:
        return &smuiWebRushUpgradesBlocked;
    case UPGRADE_WEBTECH:
        return &smuiWebTechUpgradesBlocked;
    default:
        return nullptr;
    }
}

// The set function must give a non-null pointer for each of the types 1 to 3, because the result
// is written without a check; UnlockedSet and BlockedSet both do.
void UpgradeManager::SetAll(uint32_t* (*set)(uint32_t), uint32_t value)
{
    for (uint32_t type = UPGRADE_COMBAT; type <= UPGRADE_WEBTECH; ++type)
        *set(type) = value;
}

bool UpgradeManager::IsUnlocked(uint32_t type, uint32_t n)
{
    const uint32_t* set = UnlockedSet(type);
    return set != nullptr && (*set & Mask(n)) != 0;
}

bool UpgradeManager::IsUnblocked(uint32_t type, uint32_t n)
{
    // An upgrade past the set does not exist: it is never on offer.
    const uint32_t* set = BlockedSet(type);
    // The range test is needed because Mask gives 0 for n of 32 or more, and a zero mask would
    // otherwise read as a clear blocked bit.
    return set != nullptr && n < kUpgradeCount && (*set & Mask(n)) == 0;
}

void UpgradeManager::UnlockUpgrade(uint32_t type, uint32_t n)
{
    UpgradeData data{type, n};
    gpAPILogic->SendMessage(smhUpgradeManager, nullptr, kMsgUnlock, &data);
}

// Does nothing unless the upgrade is blocked at this moment, so unblocking it twice gives one
// notice. An unknown type fails on the null set and a number past 31 on the zero mask.
void UpgradeManager::ApplyUnblockUpgrade(const UpgradeData& data)
{
    uint32_t* set = BlockedSet(data.muiType);
    const uint32_t mask = Mask(data.muiNumber);
    if (set == nullptr || (*set & mask) == 0)
        return;
    const BaseArgs* args = GetArgs();
    // Without arguments the name falls back to kNoName, and the lookup and send below still run
    // with it.
    const uint32_t name = args != nullptr ? args->ReadField<uint32_t>(kArgNotifiedOffset, kNoName) : kNoName;
    uint32_t kind = data.muiType == UPGRADE_WEBTECH ? kNoticeWebTech : kNoticeCombatOrWebRush;
    gpAPILogic->SendMessage(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name), nullptr, kMsgUpgradeAvailable, &kind);
    *set &= ~mask;
}

// The index order, three unlocked sets and then three blocked ones, must stay the same as in
// SetLoadedData, or loaded bits land in the wrong set.
void UpgradeManager::GetDataToSave(UpgradeManagerSaveData& data)
{
    data.muiSets[0] = smuiCombatUpgradesUnlocked;
    data.muiSets[1] = smuiWebRushUpgradesUnlocked;
    data.muiSets[2] = smuiWebTechUpgradesUnlocked;
    data.muiSets[3] = smuiCombatUpgradesBlocked;
    data.muiSets[4] = smuiWebRushUpgradesBlocked;
    data.muiSets[5] = smuiWebTechUpgradesBlocked;
}

// Overwrites all six sets outright instead of merging them, and sends no notice for upgrades that
// the loaded data has unblocked.
void UpgradeManager::SetLoadedData(const UpgradeManagerSaveData& data)
{
    smuiCombatUpgradesUnlocked = data.muiSets[0];
    smuiWebRushUpgradesUnlocked = data.muiSets[1];
    smuiWebTechUpgradesUnlocked = data.muiSets[2];
    smuiCombatUpgradesBlocked = data.muiSets[3];
    smuiWebRushUpgradesBlocked = data.muiSets[4];
    smuiWebTechUpgradesBlocked = data.muiSets[5];
}

uint32_t UpgradeManager::HandleMessage(uint32_t id, void* data)
{
    const auto* upgrade = static_cast<const UpgradeData*>(data);
    switch (id) {
    case kMsgUnlock:
    case kMsgLock:
    case kMsgBlock: {
        uint32_t* set = upgrade == nullptr ? nullptr
                        : id == kMsgBlock  ? BlockedSet(upgrade->muiType)
                                           : UnlockedSet(upgrade->muiType);
        // Missing data or an unknown type changes nothing, yet the message still counts as
        // handled.
        if (set == nullptr)
            return 1;
        // For upgrade 5 the mask is 0x20: locking clears that bit, unlocking or blocking sets it.
        // A number past 31 has mask 0, which leaves the set as it was either way.
        if (id == kMsgLock)
            *set &= ~Mask(upgrade->muiNumber);
        else
            *set |= Mask(upgrade->muiNumber);
        return 1;
    }
    case kMsgUnlockAll:
    case kMsgLockAll:
        SetAll(&UnlockedSet, id == kMsgUnlockAll ? kAllSet : 0);
        return 1;
    case kMsgBlockAll:
    case kMsgUnblockAll:
        // Unblocking everything writes the sets directly, so unlike kMsgUnblock it sends no
        // notices.
        SetAll(&BlockedSet, id == kMsgBlockAll ? kAllSet : 0);
        return 1;
    case kMsgUnblock:
        if (upgrade != nullptr)
            ApplyUnblockUpgrade(*upgrade);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t UpgradeManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs* action = context->mpAction;
    // The fallback number, 32, lies just past the last valid upgrade, so its mask is 0 and an
    // action that ends up with it changes no set.
    const uint32_t n = action->ReadField<uint32_t>(kActionValueOffset, kUpgradeCount);
    switch (action->muiTypeId) {
    case kActionBlockCombat:
    case kActionBlockWebRush:
    case kActionBlockWebTech: {
        // The enclosing cases allow only three ids, so the last branch can only be web tech and
        // BlockedSet below cannot return null.
        const uint32_t type = action->muiTypeId == kActionBlockCombat    ? UPGRADE_COMBAT
                              : action->muiTypeId == kActionBlockWebRush ? UPGRADE_WEBRUSH
                                                                         : UPGRADE_WEBTECH;
        *BlockedSet(type) |= Mask(n);
        return 1;
    }
    case kActionUnblockCombat:
        ApplyUnblockUpgrade({UPGRADE_COMBAT, n});
        return 1;
    case kActionUnblockWebRush:
        ApplyUnblockUpgrade({UPGRADE_WEBRUSH, n});
        return 1;
    case kActionUnblockWebTech:
        ApplyUnblockUpgrade({UPGRADE_WEBTECH, n});
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
