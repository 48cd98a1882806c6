/*
 * Queues voice-over lines by speaker and decides when each may start. A scheduled line first
 * clears what its property record tells it to, then joins its speaker's waiting list; the line of
 * highest priority is taken from there once the speaker is silent and a place is free. A sound's
 * end message frees the place and starts the search again. smPlayingVOs and the counts per class
 * and type belong together, so code that adds or removes a playing line must also adjust its
 * count. HandleMessage runs posted requests through the same Imp methods as direct calls.
 */
#include "Gamelogic/Common/Audio/VO/VOManager.h"

#include <cstring>

#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Audio/VO/VOClassAndTypeMapper.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoStates = 0;
// Stands in for a field the record lacks. As a type or class it is out of range, so a property
// record without either one ends the table.
constexpr uint32_t kNone = 0xFFFFFFFFu;

} // namespace

BaseObject* GLInstanciateVOManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<VOManager>(args, first, second);
}

// The newest manager takes the handle, so that requests posted from the
// constructors of its level reach it.
VOManager::VOManager(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhMyHandle = mhSelf;
}

VOManager::~VOManager()
{
    // A newer manager may already hold the handle; clearing it then would cut that manager off
    // from posted requests and sound ends.
    if (smhMyHandle == mhSelf)
        smhMyHandle = kNoGameObjHandle;
}

void VOManager::Init()
{
    // Taken again here, so the manager initialised last holds the handle even if another was
    // constructed after it.
    smhMyHandle = mhSelf;
    for (const VOProperties*& record : smCombinationsProperties)
        record = nullptr;
    // The bus mapping is the level's: an earlier level's manager must not
    // keep its buses (the map keeps a bus's first mapping).
    VOClassAndTypeMapper::Clear();
    const BaseArgs* args = GetArgs();
    const BaseArgs* block =
        args != nullptr ? LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgPropertiesBlock, kNone)) : nullptr;
    if (block != nullptr)
        ReadProperties(*block);
    // Lines still in smPlayingVOs lose their count here; when they end later, CountEnded leaves
    // the zero alone.
    for (uint32_t& count : smNbrPlayingVOsForClassType)
        count = 0;
}

// A record naming a type or class out of range ends the table.
void VOManager::ReadProperties(const BaseArgs& block)
{
    // A block too short to hold the array leaves the table empty, and ScheduleVOImp then drops
    // every line.
    if (!block.Covers(kBlockRecords, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto* records =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&block) + kBlockRecords);
    const unsigned count = records->GetCount(block);
    for (unsigned i = 0; i < count && i < kMaxCombinations; ++i) {
        const BaseArgs* record = records->Get(i);
        const uint32_t type = record->ReadField<uint32_t>(kRecordType, kNone);
        const uint32_t priorityClass = record->ReadField<uint32_t>(kRecordClass, kNone);
        if (type >= Enums::VOPRIORITYTYPE_COUNT || priorityClass >= Enums::VOPRIORITYCLASS_COUNT)
            return;
        // The buses are optional: a record too short for them still sets its properties but maps
        // no bus.
        if (record->Covers(kRecordBuses, sizeof(GLArgArray<uint32_t>))) {
            const auto* buses =
                reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(record) + kRecordBuses);
            const unsigned busCount = buses->GetCount(*record);
            for (unsigned b = 0; b < busCount; ++b)
                VOClassAndTypeMapper::AddBusClassAndTypeMapping(static_cast<Enums::VOPriorityClass_e>(priorityClass),
                                                                static_cast<Enums::VOPriorityType_e>(type),
                                                                buses->Get(b));
        }
        // Each combination has its own slot: type 2 with class 3 gives 2 + 3 * 8 = 26, and the
        // highest, type 7 with class 4, gives 39, the last of the 40.
        const uint32_t index = Index(type, priorityClass);
        // The values must stand in the member order of VOProperties. A later record for the same
        // type and class replaces an earlier one, while its buses are added to those already
        // mapped.
        smPropertyRecords[index] = {type,
                                    record->ReadField<float>(kRecordPriority, 0.0f),
                                    priorityClass,
                                    record->ReadField<float>(kRecordMaxWait, 0.0f),
                                    record->ReadField<uint32_t>(kRecordMaxPlaying, 0),
                                    record->ReadField<uint32_t>(kRecordClearLower, 0),
                                    record->ReadField<uint32_t>(kRecordClearSame, 0),
                                    record->ReadField<uint32_t>(kRecordAllOwners, 0)};
        smCombinationsProperties[index] = &smPropertyRecords[index];
    }
}

const VOManager::VOProperties* VOManager::GetProperties(uint32_t type, uint32_t priorityClass)
{
    if (type >= Enums::VOPRIORITYTYPE_COUNT || priorityClass >= Enums::VOPRIORITYCLASS_COUNT)
        return nullptr;
    return smCombinationsProperties[Index(type, priorityClass)];
}

float VOManager::PriorityOf(const VO& vo)
{
    const VOProperties* properties = GetProperties(vo.meType, vo.meClass);
    // A line whose combination has no record counts as priority 0, so a clear of lower priorities
    // can still stop it while it plays.
    return properties != nullptr ? properties->mfPriority : 0.0f;
}

// --- Calling context ---------------------------------------------------------

bool VOManager::CanActNow()
{
    // Without the logic API nothing could be posted, so the call is then run directly.
    return gpAPILogic == nullptr ||
           (!gpAPILogic->IsInConstructor() && !gpAPILogic->IsInitializing() && gpAPIEngine->IsInSingleThreadedState());
}

void VOManager::PostToSelf(uint32_t id, const void* data, uint32_t size)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(smhMyHandle, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

// The skip of a line taken off a list runs when the manager receives it.
void VOManager::PostSkip(const VO& vo)
{
    PostToSelf(kMsgSkipVO, &vo, sizeof(VO));
}

// --- Public calls ------------------------------------------------------------

void VOManager::ScheduleVO(const VO& vo)
{
    // The line was stamped when it was built, so time spent in a posted message counts towards its
    // longest wait.
    if (CanActNow())
        ScheduleVOImp(vo);
    else
        PostToSelf(kMsgScheduleVO, &vo, sizeof(VO));
}

void VOManager::ScheduleVO(uint32_t event, GameObjHandle speaker, uint32_t value, GameObjHandle second,
                           const BaseArgs* record, const GLArgBlockArray<GLActionArgs>* start,
                           const GLArgBlockArray<GLActionArgs>* end)
{
    ScheduleVO(VO(event, speaker, value, second, record, start, end));
}

void VOManager::ScheduleVO(const GLArgArray<uint32_t>& variations, const BaseArgs& variationRecord,
                           GameObjHandle speaker, uint32_t value, GameObjHandle second, const BaseArgs* record,
                           const GLArgBlockArray<GLActionArgs>* start, const GLArgBlockArray<GLActionArgs>* end)
{
    ScheduleVO(VO(variations, variationRecord, speaker, value, second, record, start, end));
}

void VOManager::ClearVOs(GameObjHandle owner, Enums::VOPriorityType_e type, Enums::VOPriorityClass_e priorityClass,
                         bool allOwners, bool sameClassType, bool lowerPriority)
{
    const VOClearParams params{owner,
                               type,
                               priorityClass,
                               static_cast<uint8_t>(allOwners),
                               static_cast<uint8_t>(sameClassType),
                               static_cast<uint8_t>(lowerPriority),
                               0};
    if (CanActNow())
        ClearVOsImp(params);
    else
        PostToSelf(kMsgClearVOs, &params, sizeof(params));
}

void VOManager::ClearAllVOs(bool all)
{
    const uint8_t payload = all ? 1 : 0;
    if (CanActNow())
        ClearAllVOsImp();
    else
        PostToSelf(kMsgClearAllVOs, &payload, sizeof(payload));
}

void VOManager::RetainActivities()
{
    // Only the first of several nested retains clears the lines; the later ones just add to the
    // count, which keeps new lines from starting.
    if (smiRetainCount == 0)
        ClearAllVOs(true);
    ++smiRetainCount;
}

void VOManager::ReleaseActivities()
{
    // The count stops at 0, so a surplus release cannot cancel a later retain. After two retains,
    // the first release leaves 1 and starts nothing; the second gives 0 and lets waiting lines
    // play.
    if (smiRetainCount > 0)
        --smiRetainCount;
    if (smiRetainCount <= 0)
        KickstartVOs();
}

bool VOManager::IsVOPlaying(uint32_t event)
{
    for (const VO& vo : smPlayingVOs) {
        if (vo.muiEvent == event)
            return true;
    }
    return false;
}

// Stops the first matching playing line and removes the first matching waiting line. Both are
// skipped at once rather than by message.
void VOManager::ClearVO(const VO& line)
{
    for (auto it = smPlayingVOs.begin(); it != smPlayingVOs.end(); ++it) {
        if (it->IsSameLine(line)) {
            // The copy outlives the erase. The line is off the list and its count lowered before
            // Skip fires the end actions, so these see the place as free.
            VO copy = *it;
            smPlayingVOs.Erase(it);
            CountEnded(copy);
            copy.Skip();
            break;
        }
    }
    auto list = smWaitingVOs.Find(line.mhSpeaker);
    if (list == smWaitingVOs.end())
        return;
    for (auto it = list->mValue.begin(); it != list->mValue.end(); ++it) {
        if (it->IsSameLine(line)) {
            VO copy = *it;
            list->mValue.Erase(it);
            copy.Skip();
            break;
        }
    }
    if (list->mValue.IsEmpty())
        smWaitingVOs.Remove(list);
}

// Speakers are taken first: starting a line may drop lists.
void VOManager::KickstartVOs()
{
    GameObjHandle speakers[kMaxSpeakers];
    uint32_t count = 0;
    for (const auto& entry : smWaitingVOs) {
        if (count < kMaxSpeakers)
            speakers[count++] = entry.muiKey;
    }
    // Trying every speaker is cheap when nothing may start, as each call returns at its first
    // test.
    for (uint32_t i = 0; i < count; ++i)
        PlayNextVOIfPossibleRecursive(speakers[i]);
}

// --- Scheduling --------------------------------------------------------------

void VOManager::ScheduleVOImp(const VO& vo)
{
    // A line without an event or a property record is dropped here without a skip, so neither its
    // actions nor its second object hear of it.
    if (vo.muiEvent == VO::kNoEvent)
        return;
    const VOProperties* properties = GetProperties(vo.meType, vo.meClass);
    if (properties == nullptr)
        return;
    // Clearing comes before adding; the other way round, a record that clears its own class and
    // type would remove the very line being scheduled.
    ClearVOs(vo.mhSpeaker, vo.meType, vo.meClass, properties->muiAllOwners != 0, properties->muiClearSame != 0,
             properties->muiClearLower != 0);
    AddVOToWaitingList(vo);
    PlayNextVOIfPossibleRecursive(vo.mhSpeaker);
}

void VOManager::DropEmptyLists()
{
    for (auto it = smWaitingVOs.begin(); it != smWaitingVOs.end();) {
        // The next position is taken first, because removing an entry ends the use of its
        // iterator.
        auto next = it;
        ++next;
        if (it->mValue.IsEmpty())
            smWaitingVOs.Remove(it);
        it = next;
    }
}

void VOManager::AddVOToWaitingList(const VO& vo)
{
    // Empty lists would count against the 32 speakers and could keep a new speaker out.
    DropEmptyLists();
    auto list = smWaitingVOs.Find(vo.mhSpeaker);
    if (list == smWaitingVOs.end()) {
        if (smWaitingVOs.GetCount() >= kMaxSpeakers)
            return;
        list = smWaitingVOs.Insert(vo.mhSpeaker);
        if (list == smWaitingVOs.end())
            return;
    }
    // A ninth line for the same speaker is dropped without a skip; the eight already waiting are
    // kept.
    if (list->mValue.IsFull())
        return;
    list->mValue.PushBack(vo);
}

void VOManager::RemoveVOFromWaitingList(const VO& vo)
{
    auto list = smWaitingVOs.Find(vo.mhSpeaker);
    if (list == smWaitingVOs.end())
        return;
    // Takes out every entry with this event and speaker, so a line scheduled twice while its
    // speaker was busy plays once, not twice.
    for (auto it = list->mValue.begin(); it != list->mValue.end();) {
        if (it->IsSameLine(vo))
            it = list->mValue.Erase(it);
        else
            ++it;
    }
    if (list->mValue.IsEmpty())
        smWaitingVOs.Remove(list);
}

// --- Clearing ----------------------------------------------------------------

void VOManager::ClearClassTypeVOsOf(WaitingList& list, uint32_t type, uint32_t priorityClass)
{
    for (auto it = list.begin(); it != list.end();) {
        if (it->meType == type && it->meClass == priorityClass) {
            // Posted before the erase, while the entry still exists. The end actions run when the
            // message arrives, not in the middle of this loop.
            PostSkip(*it);
            it = list.Erase(it);
        } else {
            ++it;
        }
    }
}

void VOManager::ClearClassTypeVOs(GameObjHandle owner, bool allOwners, uint32_t type, uint32_t priorityClass)
{
    if (allOwners) {
        for (auto& entry : smWaitingVOs)
            ClearClassTypeVOsOf(entry.mValue, type, priorityClass);
    } else {
        auto list = smWaitingVOs.Find(owner);
        if (list != smWaitingVOs.end())
            ClearClassTypeVOsOf(list->mValue, type, priorityClass);
    }
    // Emptied lists are dropped only now, so the map does not change while the loop above walks
    // it.
    DropEmptyLists();
}

void VOManager::ClearVOsImp(const VOClearParams& params)
{
    const GameObjHandle owner = params.muiOwner;
    const bool allOwners = params.mbAllOwners != 0;
    const VOProperties* reference = GetProperties(params.muiType, params.muiClass);
    // With no record for the given class and type there is no priority to compare with, so the
    // lower-priority clear is left out.
    const bool lower = params.mbLowerPriority != 0 && reference != nullptr;
    if (params.mbSameClassType != 0)
        ClearClassTypeVOs(owner, allOwners, params.muiType, params.muiClass);
    if (lower) {
        for (const VOProperties* record : smCombinationsProperties) {
            // Waiting lines of equal priority go too, including those of the reference's own class
            // and type. With a reference of 5, waiting lines at 5 and 3 are cleared and those at 6
            // stay.
            if (record != nullptr && record->mfPriority <= reference->mfPriority)
                ClearClassTypeVOs(owner, allOwners, record->muiType, record->muiClass);
        }
    }
    for (auto it = smPlayingVOs.begin(); it != smPlayingVOs.end();) {
        const bool mine = allOwners || it->mhSpeaker == owner;
        const bool same = params.mbSameClassType != 0 && it->meType == params.muiType && it->meClass == params.muiClass;
        // Strictly lower here, unlike the waiting lines: with a reference of 5, a playing line at
        // 3 is stopped, but one at 5 goes on unless its class and type are to be cleared.
        const bool below = lower && PriorityOf(*it) < reference->mfPriority;
        if (mine && (same || below)) {
            // The posted copy carries the audio handle, so the sound is stopped when the manager
            // receives the skip, although the place is freed now.
            PostSkip(*it);
            CountEnded(*it);
            it = smPlayingVOs.Erase(it);
        } else {
            ++it;
        }
    }
    KickstartVOs();
}

void VOManager::ClearAllVOsImp()
{
    // Each line leaves the list before its Skip fires the end actions, and the list is tested
    // afresh each round instead of being walked with an iterator.
    while (!smPlayingVOs.IsEmpty()) {
        VO copy = smPlayingVOs.Front();
        smPlayingVOs.Erase(smPlayingVOs.begin());
        copy.Skip();
    }
    for (auto& entry : smWaitingVOs) {
        // Waiting lines are skipped by message, unlike the playing ones, so their end actions run
        // after the lists have been cleared.
        for (const VO& vo : entry.mValue)
            PostSkip(vo);
    }
    smWaitingVOs.Clear();
    for (uint32_t& count : smNbrPlayingVOsForClassType)
        count = 0;
}

// --- Playing -----------------------------------------------------------------

bool VOManager::IsSpeakerPlaying(GameObjHandle speaker)
{
    for (const VO& vo : smPlayingVOs) {
        if (vo.mhSpeaker == speaker)
            return true;
    }
    return false;
}

// List order; a later line wins only with a strictly higher priority. Lines
// whose class and type already play their most are passed over.
const VO* VOManager::FindOwnerHighestPriorityVO(GameObjHandle speaker)
{
    auto list = smWaitingVOs.Find(speaker);
    if (list == smWaitingVOs.end())
        return nullptr;
    // The result points into the waiting list and holds only until that list changes, so the
    // caller copies the line before removing it.
    const VO* best = nullptr;
    float bestPriority = 0.0f;
    for (const VO& vo : list->mValue) {
        const VOProperties* properties = GetProperties(vo.meType, vo.meClass);
        // A record without a value for the most playing has 0, so its lines are passed over every
        // time and stay in the list.
        if (properties == nullptr ||
            smNbrPlayingVOsForClassType[Index(vo.meType, vo.meClass)] >= properties->muiMaxPlaying)
            continue;
        // With priorities 2, 5 and 5 in list order the second line wins: 5 beats 2, but the last 5
        // does not beat an equal one.
        if (best == nullptr || properties->mfPriority > bestPriority) {
            best = &vo;
            bestPriority = properties->mfPriority;
        }
    }
    return best;
}

void VOManager::PlayNextVOIfPossibleRecursive(GameObjHandle speaker)
{
    // Each round takes its chosen line off the list, so a run of lines that cannot play is used up
    // one by one until one starts or none is left.
    for (;;) {
        // While paused or retained, lines stay in their lists; they are tried again on resume or
        // on the last release.
        if (smbPauseAllLife || smiRetainCount > 0 || smPlayingVOs.GetCount() >= kMaxPlaying ||
            IsSpeakerPlaying(speaker))
            return;
        const VO* next = FindOwnerHighestPriorityVO(speaker);
        if (next == nullptr)
            return;
        VO copy = *next;
        // Removal looks the line up by its speaker, so it must come before a missing speaker is
        // replaced by the manager's object.
        RemoveVOFromWaitingList(copy);
        if (copy.mhSpeaker == kNoGameObjHandle)
            copy.mhSpeaker = smhMyHandle;
        if (PlayVO(copy))
            return;
        // A line that was too late or failed to play still ends properly: the skip tells its
        // second object and fires its end actions.
        PostSkip(copy);
    }
}

bool VOManager::PlayVO(VO& vo)
{
    const VOProperties* properties = GetProperties(vo.meType, vo.meClass);
    // A wait equal to the limit still plays: with a limit of 2 seconds, a line scheduled at 10 may
    // start at 12 but is refused at 12.5. Refused lines do not fire their start actions.
    if (properties == nullptr || VO::LevelTime() - vo.mfScheduledTime > properties->mfMaxWait)
        return false;
    // The manager is passed as owner so that the sound's end message comes back to HandleVOEnd.
    // Play also stores the audio handle in vo, which the list entry needs to be matched then.
    if (!vo.Play(smhMyHandle))
        return false;
    // Count and list grow together, and only after the sound has started; the caller has already
    // tested that the list has room.
    ++smNbrPlayingVOsForClassType[Index(vo.meType, vo.meClass)];
    smPlayingVOs.PushBack(vo);
    return true;
}

// A count reset by a new level's manager stays at 0.
void VOManager::CountEnded(const VO& vo)
{
    uint32_t& count = smNbrPlayingVOsForClassType[Index(vo.meType, vo.meClass)];
    if (count > 0)
        --count;
}

void VOManager::HandleVOEnd(const void* payload)
{
    ADSoundEnded_MsgData ended;
    std::memcpy(&ended, payload, sizeof(ended));
    for (auto it = smPlayingVOs.begin(); it != smPlayingVOs.end(); ++it) {
        // Lines are matched by audio handle alone. A line cleared earlier is no longer in the
        // list, so the end of its sound finds no match and its end actions do not fire again from
        // here.
        if (it->mhAudio != ended.mhAudio)
            continue;
        // Copied because the count and the search for the next line still need it after the erase.
        const VO vo = *it;
        if (gpAPILogic != nullptr && vo.mhSecond != kNoGameObjHandle)
            gpAPILogic->PostMessage(vo.mhSecond, nullptr, kMsgSoundEnded, &ended, sizeof(ended),
                                    ENGINE_STATE_CURRENT_PHASE);
        vo.FireEndActions();
        smPlayingVOs.Erase(it);
        CountEnded(vo);
        // The speaker that just finished gets the first chance at the free place.
        PlayNextVOIfPossibleRecursive(vo.mhSpeaker);
        // The place it frees may be the one another speaker waits for.
        KickstartVOs();
        return;
    }
}

uint32_t VOManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSoundEnded:
        if (data != nullptr)
            HandleVOEnd(data);
        return 1;
    case kMsgClearAllVOs:
        ClearAllVOsImp();
        return 1;
    case kMsgScheduleVO:
        if (data != nullptr) {
            VO vo;
            // The payload is the raw bytes of a VO, so the class must stay plain data. Its record
            // and action lists travel as pointers and must still exist when the message arrives.
            std::memcpy(static_cast<void*>(&vo), data, sizeof(VO));
            ScheduleVOImp(vo);
        }
        return 1;
    case kMsgResumeAllLife:
        // Cleared before the kickstart, which would start nothing while the flag is set.
        smbPauseAllLife = false;
        KickstartVOs();
        return 1;
    case kMsgSkipVO:
        if (data != nullptr) {
            VO copy;
            std::memcpy(static_cast<void*>(&copy), data, sizeof(VO));
            copy.Skip();
        }
        return 1;
    case kMsgClearVOs:
        if (data != nullptr) {
            VOClearParams params;
            std::memcpy(&params, data, sizeof(params));
            ClearVOsImp(params);
        }
        return 1;
    case kMsgPauseAllLife:
        // Only new starts are held back: lines already playing go on, and new ones can still be
        // scheduled to wait.
        smbPauseAllLife = true;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
