/*
 * Swaps level music as the hero moves nearer to or farther from this object. UpdateCheck collects
 * time and calls Check, which picks an entry from the argument record and enables its state
 * through MusicManager before withdrawing the previous one. muiEntry remembers the entry in
 * effect, so that a change of entry, a disable message or the destructor can take its state back.
 * A message posted from Init registers the range of the last entry for auto-deactivation.
 */
#include "Gamelogic/Common/Audio/Music/DistanceMusicPlayer.h"

#include <cmath>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/BaseObjectStateEntry.h"
#include "Gamelogic/Common/Audio/Music/MusicManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Null when the record does not cover the array. EntryCount turns that into 0, while
// EntrySquaredDistance and EntryState dereference the result untested, so their index must lie
// below EntryCount.
const GLArgBlockArray<BaseArgs>* Entries(const BaseArgs* args)
{
    if (args == nullptr || !args->Covers(DistanceMusicPlayer::kArgEntries, sizeof(GLArgBlockArray<BaseArgs>)))
        return nullptr;
    return reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) +
                                                              DistanceMusicPlayer::kArgEntries);
}

BUVector3 Position(GameObjHandle object)
{
    BUVector3 right, up, at, position;
    GLAPIGameObj::GetPos(object, nullptr, &right, &up, &at, &position);
    return position;
}

} // namespace

BaseObject* GLInstanciateDistanceMusicPlayer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DistanceMusicPlayer>(args, first, second);
}

DistanceMusicPlayer::DistanceMusicPlayer(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_CHECK, static_cast<StepFn>(&DistanceMusicPlayer::UpdateCheck), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    // Resolves kSelf once; positions, messages and the deactivation calls use the stored handle.
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

DistanceMusicPlayer::~DistanceMusicPlayer()
{
    DisableInEffect();
    GLAPIGameObj::AutoDeactivationRemoveDeactivableObjects(mhSelf, nullptr);
}

void DistanceMusicPlayer::Init()
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgSetUp, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    SetNextState(STATE_CHECK, kExecutingSlot);
}

uint32_t DistanceMusicPlayer::EntryCount() const
{
    const GLArgBlockArray<BaseArgs>* entries = Entries(GetArgs());
    return entries != nullptr ? entries->GetCount(*GetArgs()) : 0;
}

float DistanceMusicPlayer::EntrySquaredDistance(uint32_t entry) const
{
    return Entries(GetArgs())->Get(entry)->ReadField<float>(kEntrySquaredDistance, 0.0f);
}

uint32_t DistanceMusicPlayer::EntryState(uint32_t entry) const
{
    return Entries(GetArgs())->Get(entry)->ReadField<uint32_t>(kEntryState, MusicManager::kNoState);
}

void DistanceMusicPlayer::UpdateCheck(float step)
{
    mfTimer += step;
    if (mfTimer < kCheckInterval)
        return;
    // Time beyond the interval is dropped, not carried over: steps of 0.1 s lead to a check every
    // 0.3 s.
    mfTimer = 0.0f;
    Check();
}

void DistanceMusicPlayer::Check()
{
    const BUVector3 offset = Position(PlayerData::smPlayerInfo.mhHero) - Position(mhSelf);
    const float squared = offset.LengthSq();
    const uint32_t count = EntryCount();
    uint32_t entry = 0;
    // With squared distances 100, 400 and 900, a hero 15 away (225) gets entry 1; exactly 10 away
    // also gives entry 1, since equality skips. This relies on the nearest-first order.
    while (entry < count && EntrySquaredDistance(entry) <= squared)
        ++entry;
    // Beyond the last entry the state in effect stays as it is.
    if (entry == count || entry == muiEntry)
        return;
    MusicManager::EnableMusic(EntryState(entry));
    // On a shared layer the new state has already replaced the old one, so this leaves it alone;
    // on another layer it empties the old slot. It also resets muiEntry, so the new entry is
    // stored afterwards.
    DisableInEffect();
    muiEntry = entry;
}

void DistanceMusicPlayer::DisableInEffect()
{
    if (muiEntry != kNoEntry && muiEntry < EntryCount())
        MusicManager::DisableMusic(EntryState(muiEntry));
    // Makes a second call harmless and lets a later Check enable the same entry again.
    muiEntry = kNoEntry;
}

uint32_t DistanceMusicPlayer::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetUp: {
        const uint32_t count = EntryCount();
        if (count == 0)
            return 1;
        // The last entry is the farthest. The registration takes plain distances, so a squared 900
        // becomes 30 for both.
        const float distance = std::sqrt(EntrySquaredDistance(count - 1));
        GLAPIGameObj::AutoDeactivationAddDeactivableObjects(mhSelf, nullptr,
                                                            GODeactivableDistances{distance, distance});
        return 1;
    }
    case kMsgEnable:
        // A message without data counts as handled and changes nothing.
        if (data == nullptr)
            return 1;
        if (*static_cast<const uint8_t*>(data) == 0)
            DisableInEffect();
        else
            SetNextState(STATE_CHECK, kExecutingSlot);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
