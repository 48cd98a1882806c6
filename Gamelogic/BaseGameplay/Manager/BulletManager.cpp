/*
 * Keeps one pool of ready-made bullets per template hash in parallel static tables, where an index
 * below muiBulletTypeCount is a listed type. Register and unregister messages change only the
 * wanted and user counts and wake the manager; copying and killing wait for RunPass, which
 * PostLogic calls while STATE_ACTIVE lasts. A finished pass returns the manager to STATE_IDLE,
 * while one that ends early leaves it active and is tried again. The list stays packed, so an
 * index may mean another type after a pool is destroyed.
 */
#include "Gamelogic/BaseGameplay/Manager/BulletManager.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// Handle tables live as long as their pool, freed in any order: object memory.
constexpr MemAllocType_e kHandleMemory = MEMALLOCTYPE_OBJECT;
constexpr unsigned short kHandleTag = 1;

} // namespace

BaseObject* GLInstanciateBulletManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<BulletManager>(args, first, second);
}

BulletManager::BulletManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_IDLE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, nullptr, nullptr, nullptr, static_cast<StepFn>(&BulletManager::PostLogic), nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    ClearTables();
}

BulletManager::~BulletManager()
{
    // Has to come before the loop: RunPass replaces handle tables and may shorten the list, and
    // the loop then frees the tables of the types still listed.
    RunPass();
    for (uint32_t type = 0; type < muiBulletTypeCount; ++type) {
        AllocUtil::MemFree(mppGameObjHandleList[type], kHandleTag);
        mppGameObjHandleList[type] = nullptr;
    }
    muiBulletTypeCount = 0;
    smhMyHandle = kNoGameObjHandle;
}

void BulletManager::Init()
{
    smhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

void BulletManager::ClearType(uint32_t type)
{
    BU_ASSERT(type < kTypeSlots, "bullet type slot out of range");
    mpuiCRCList[type] = kNoTemplate;
    mppGameObjHandleList[type] = nullptr;
    mpuiBulletCount[type] = 0;
    mpuiWantedBulletCount[type] = 0;
    mpiRefCount[type] = 0;
    mpuiNextBulletIdx[type] = 0;
}

void BulletManager::ClearTables()
{
    // Covers every slot, not just the listed ones, because the tables are static and outlive a
    // single manager object.
    for (uint32_t type = 0; type < kTypeSlots; ++type)
        ClearType(type);
    muiBulletTypeCount = 0;
}

int BulletManager::FindType(uint32_t templateHash)
{
    for (uint32_t type = 0; type < muiBulletTypeCount; ++type)
        if (mpuiCRCList[type] == templateHash)
            return static_cast<int>(type);
    return -1;
}

void BulletManager::InternalRegisterBullet(uint32_t templateHash, uint32_t count)
{
    count = std::min(count, kMaxBulletsPerType);
    if (templateHash == kNoTemplate ||
        gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, templateHash) == kNoGameObjHandle ||
        !gpAPIEngine->IsInSingleThreadedState())
        return;
    gpAPILogic->PostMessage(smhMyHandle, nullptr, kMsgWake, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    const int listed = FindType(templateHash);
    if (listed >= 0) {
        ++mpiRefCount[listed];
        // Users share one pool sized for the largest request, not for the sum: after requests for
        // 10 and 25 the wanted count is 25, with two users.
        mpuiWantedBulletCount[listed] = std::max(mpuiWantedBulletCount[listed], count);
        return;
    }
    if (muiBulletTypeCount >= kMaxBulletTypes)
        return;
    const uint32_t type = muiBulletTypeCount++;
    ClearType(type);
    mpuiCRCList[type] = templateHash;
    mpuiWantedBulletCount[type] = count;
    mpiRefCount[type] = 1;
}

void BulletManager::UnregisterBullet(uint32_t templateHash)
{
    SetNextState(STATE_ACTIVE, 0);
    const int type = FindType(templateHash);
    if (type < 0)
        return;
    // The count stops at zero, so a surplus unregister cannot make it negative and upset later
    // registrations.
    if (mpiRefCount[type] > 0)
        --mpiRefCount[type];
    if (mpiRefCount[type] == 0)
        mpuiWantedBulletCount[type] = 0;
}

bool BulletManager::GrowPool(uint32_t type)
{
    const uint32_t wanted = mpuiWantedBulletCount[type];
    const uint32_t created = mpuiBulletCount[type];
    BU_ASSERT(wanted <= kMaxBulletsPerType && created < wanted, "bullet pool grown without need");
    // The old table is freed only once its handles are carried over, so a failed allocation leaves
    // the pool as it was for the next pass.
    GameObjHandle* handles = AllocUtil::NewTable<GameObjHandle>(wanted, kHandleMemory);
    if (handles == nullptr)
        return false;
    for (uint32_t i = 0; i < wanted; ++i)
        handles[i] = i < created ? mppGameObjHandleList[type][i] : kNoGameObjHandle;
    AllocUtil::MemFree(mppGameObjHandleList[type], kHandleTag);
    mppGameObjHandleList[type] = handles;

    const GameObjHandle bulletTemplate = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, mpuiCRCList[type]);
    const unsigned int package = gpAPIGameObj->GetPackage(bulletTemplate, nullptr);
    // Fills from the top down, so that on a refusal the bullets of this pass are the entries from
    // index to the end. With 2 made and 5 wanted it visits 4, 3 and 2; a refusal at 3 kills 3 and
    // 4, while 0 and 1 stay.
    for (uint32_t index = wanted; index-- > created;) {
        const GameObjHandle bullet = gpAPIGameObj->Copy(bulletTemplate, nullptr, nullptr, 0);
        handles[index] = bullet;
        gpAPIGameObj->SetPackage(bullet, nullptr, package);
        if (gpAPILogic->SendMessage(bullet, nullptr, kMsgBulletReady, nullptr) == kBulletReadyAnswer)
            continue;
        // The pool keeps only what it counts: the copies of this pass go.
        for (uint32_t made = index; made < wanted; ++made) {
            if (handles[made] != kNoGameObjHandle && !gpAPIGameObj->IsKilled(handles[made], nullptr))
                gpAPIGameObj->Kill(handles[made], nullptr);
            handles[made] = kNoGameObjHandle;
        }
        return false;
    }
    // Raised last: after a refusal the count still covers just the older bullets, and DestroyPool,
    // which stops at it, does not reach the emptied entries.
    mpuiBulletCount[type] = wanted;
    return true;
}

void BulletManager::DestroyPool(uint32_t type)
{
    GameObjHandle* handles = mppGameObjHandleList[type];
    for (uint32_t i = 0; handles != nullptr && i < mpuiBulletCount[type]; ++i)
        if (!gpAPIGameObj->IsKilled(handles[i], nullptr))
            gpAPIGameObj->Kill(handles[i], nullptr);
    AllocUtil::MemFree(handles, kHandleTag);
    BU_ASSERT(muiBulletTypeCount > 0, "bullet type count underflow");
    const uint32_t last = muiBulletTypeCount - 1;
    // The last listed type moves into the freed slot in every table, which keeps the list packed:
    // destroying A in A, B, C leaves C, B. If the slot is itself the last, the copies change
    // nothing and ClearType empties it.
    mpuiCRCList[type] = mpuiCRCList[last];
    mppGameObjHandleList[type] = mppGameObjHandleList[last];
    mpuiBulletCount[type] = mpuiBulletCount[last];
    mpuiWantedBulletCount[type] = mpuiWantedBulletCount[last];
    mpiRefCount[type] = mpiRefCount[last];
    mpuiNextBulletIdx[type] = mpuiNextBulletIdx[last];
    ClearType(last);
    muiBulletTypeCount = last;
}

bool BulletManager::RunPass()
{
    uint32_t type = 0;
    while (type < muiBulletTypeCount) {
        // A failed growth ends the whole pass, so later types wait for the next one.
        if (mpuiWantedBulletCount[type] > mpuiBulletCount[type] && !GrowPool(type))
            return false;
        if (mpuiWantedBulletCount[type] < mpuiBulletCount[type]) {
            // The last type moves into this slot: look at it again.
            DestroyPool(type);
            continue;
        }
        ++type;
    }
    return true;
}

void BulletManager::PostLogic(float)
{
    if (RunPass())
        SetNextState(STATE_IDLE, 0);
}

uint32_t BulletManager::HandleMessage(uint32_t id, void* data)
{
    // Comes before the null check because the wake message is posted without data.
    if (id == kMsgWake) {
        SetNextState(STATE_ACTIVE, 0);
        return 1;
    }
    if (data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    switch (id) {
    case kMsgRegisterBullet: {
        const auto& request = *static_cast<const RegisterBullet_MsgData*>(data);
        InternalRegisterBullet(request.muiTemplateHash, request.muiCount);
        return 1;
    }
    case kMsgUnregisterBullet:
        UnregisterBullet(*static_cast<const uint32_t*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
