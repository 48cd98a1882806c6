// The level's voice-over scheduler. Every line has a priority class and type
// (from its event's mixing bus) whose property record says how important it
// is, how long it may wait, how many may play at once and what it clears.
// At most one line plays per speaker and four in all; each speaker keeps a
// waiting list of eight, for at most 32 speakers. The state is static so
// that any code can schedule lines; calls made from a constructor, an
// initialisation or outside the single-threaded part of the frame are
// posted to the manager object and run when it receives them.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Audio/VO/VO.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticHashMap.h"
#include "Gamelogic/Main/Util/StaticList.h"

struct BaseArgs;

class VOManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxCombinations =
        uint32_t{Enums::VOPRIORITYTYPE_COUNT} * uint32_t{Enums::VOPRIORITYCLASS_COUNT};
    static constexpr uint32_t kMaxPlaying = 4;
    static constexpr uint32_t kMaxWaitingPerSpeaker = 8;
    static constexpr uint32_t kMaxSpeakers = 32;
    static constexpr uint32_t kSpeakerBuckets = 43;

    // Argument record: word 3 names the parameter block of property records.
    static constexpr uint32_t kArgPropertiesBlock = 12;
    // The block: a block array of property records.
    static constexpr uint32_t kBlockRecords = 12;
    // A property record after its header.
    static constexpr uint32_t kRecordType = 12;
    static constexpr uint32_t kRecordPriority = 16;
    static constexpr uint32_t kRecordClass = 20;
    static constexpr uint32_t kRecordMaxWait = 24;
    static constexpr uint32_t kRecordMaxPlaying = 28;
    static constexpr uint32_t kRecordClearLower = 32;
    static constexpr uint32_t kRecordClearSame = 36;
    static constexpr uint32_t kRecordBuses = 40;
    static constexpr uint32_t kRecordAllOwners = 44;

    static constexpr uint32_t kMsgSoundEnded = 153;
    static constexpr uint32_t kMsgClearAllVOs = 0x138CABD3;   // u8
    static constexpr uint32_t kMsgScheduleVO = 0x373A61DD;    // VO
    static constexpr uint32_t kMsgResumeAllLife = 0x5B6D37F4; // none
    static constexpr uint32_t kMsgSkipVO = 0x65F56804;        // VO
    static constexpr uint32_t kMsgClearVOs = 0xEC9476A4;      // VOClearParams
    static constexpr uint32_t kMsgPauseAllLife = 0xF2692016;  // none

    // One class and type's properties, as read from its record.
    struct VOProperties {
        uint32_t muiType;
        float mfPriority;
        uint32_t muiClass;
        float mfMaxWait; // seconds between scheduling and playing
        uint32_t muiMaxPlaying;
        uint32_t muiClearLower;
        uint32_t muiClearSame;
        uint32_t muiAllOwners;
    };

    struct VOClearParams {
        uint32_t muiOwner;
        uint32_t muiType;
        uint32_t muiClass;
        uint8_t mbAllOwners;
        uint8_t mbSameClassType;
        uint8_t mbLowerPriority;
        uint8_t mucUnused;
    };

    using WaitingList = StaticList<VO, kMaxWaitingPerSpeaker>;

    explicit VOManager(const BaseArgs* args);
    ~VOManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    static void ScheduleVO(const VO& vo);
    static void ScheduleVO(uint32_t event, GameObjHandle speaker, uint32_t value, GameObjHandle second,
                           const BaseArgs* record, const GLArgBlockArray<GLActionArgs>* start,
                           const GLArgBlockArray<GLActionArgs>* end);
    static void ScheduleVO(const GLArgArray<uint32_t>& variations, const BaseArgs& variationRecord,
                           GameObjHandle speaker, uint32_t value, GameObjHandle second, const BaseArgs* record,
                           const GLArgBlockArray<GLActionArgs>* start, const GLArgBlockArray<GLActionArgs>* end);
    static void ClearVOs(GameObjHandle owner, Enums::VOPriorityType_e type, Enums::VOPriorityClass_e priorityClass,
                         bool allOwners, bool sameClassType, bool lowerPriority);
    static void ClearAllVOs(bool all);
    static void RetainActivities();
    static void ReleaseActivities();
    static bool IsVOPlaying(uint32_t event);
    static void ClearVO(const VO& vo);
    static void KickstartVOs();

    // The property record of a class and type, null when there is none.
    static const VOProperties* GetProperties(uint32_t type, uint32_t priorityClass);

    static inline const VOProperties* smCombinationsProperties[kMaxCombinations] = {};
    static inline uint32_t smNbrPlayingVOsForClassType[kMaxCombinations] = {};
    static inline StaticList<VO, kMaxPlaying> smPlayingVOs;
    static inline StaticHashMap<WaitingList, kSpeakerBuckets, kMaxSpeakers> smWaitingVOs;
    static inline bool smbPauseAllLife = false;
    static inline int smiRetainCount = 0;
    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

private:
    static bool CanActNow();
    static void PostToSelf(uint32_t id, const void* data, uint32_t size);
    static void PostSkip(const VO& vo);
    static uint32_t Index(uint32_t type, uint32_t priorityClass) { return type + priorityClass * 8; }
    static float PriorityOf(const VO& vo);

    static void ScheduleVOImp(const VO& vo);
    static void ClearVOsImp(const VOClearParams& params);
    static void ClearAllVOsImp();
    static void ClearClassTypeVOs(GameObjHandle owner, bool allOwners, uint32_t type, uint32_t priorityClass);
    static void ClearClassTypeVOsOf(WaitingList& list, uint32_t type, uint32_t priorityClass);
    static void DropEmptyLists();
    static void AddVOToWaitingList(const VO& vo);
    static void RemoveVOFromWaitingList(const VO& vo);
    static const VO* FindOwnerHighestPriorityVO(GameObjHandle speaker);
    static void PlayNextVOIfPossibleRecursive(GameObjHandle speaker);
    static bool PlayVO(VO& vo);
    static bool IsSpeakerPlaying(GameObjHandle speaker);
    static void CountEnded(const VO& vo);
    static void HandleVOEnd(const void* payload);
    void ReadProperties(const BaseArgs& block);

    // Copies of the property records that smCombinationsProperties points at.
    static inline VOProperties smPropertyRecords[kMaxCombinations] = {};
    GameObjHandle mhSelf = kNoGameObjHandle;
};

static_assert(sizeof(VOManager::VOClearParams) == 16, "the clear message payload is 16 bytes");

BaseObject* GLInstanciateVOManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
