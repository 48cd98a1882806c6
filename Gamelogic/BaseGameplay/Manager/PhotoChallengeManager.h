// The game's table of photo challenges, built from the manager's arguments,
// and the list of those currently active. Challenge objects in the levels
// register their rules; the photo mode reads the active list, judges each
// picture and reports completed challenges. A completion is saved in the
// slot, rewarded through the currency manager and may unlock concept art.
// The manager works by messages only: its object is deactivated.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeData.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

struct PhotoChallengeFull {
    static constexpr uint32_t kDefaultLevel = 54;

    StringHandle mhText = 0xFFFFFFFFu;
    // Enums::PhotoChallengeList_e.
    uint32_t muiId = 0;
    uint32_t muiType = 0;
    // Enums::GameLevels_e.
    uint32_t muiLevel = kDefaultLevel;
    uint8_t mbActive = 0;
    uint8_t mbSeen = 0;
    uint8_t mbCompleted = 0;
    PhotoChallengeData mData;
};

class PhotoChallengeManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxChallenges = 80;
    using ActiveList = StaticArray<PhotoChallengeData*, kMaxChallenges>;

    enum ChallengeType_e : uint32_t {
        CHALLENGE_NONE = 0,
        CHALLENGE_ENEMY = 2,
        CHALLENGE_LEVEL = 3,
        CHALLENGE_SKIPPED = 4,
        // The answer of a type query for an unknown challenge.
        CHALLENGE_UNKNOWN = 6,
    };

    // Description records at byte 12 of the arguments.
    static constexpr size_t kArgDescriptions = 12;
    static constexpr size_t kDescType = 12;
    static constexpr size_t kDescId = 16;
    static constexpr size_t kDescText = 24;
    static constexpr size_t kDescLevel = 28;

    // Levels up to this one activate every registered challenge.
    static constexpr uint32_t kLastOpenLevel = 53;
    static constexpr uint32_t kAlwaysActiveChallenge = 48;

    // Messages the manager answers ({handle} unless said otherwise).
    static constexpr uint32_t kMsgRegisterAndActivate = 0xE337BAC0; // PhotoChallengeData
    static constexpr uint32_t kMsgRegister = 0x6456BFA3;            // PhotoChallengeData
    static constexpr uint32_t kMsgActivate = 0xCE1695AD;
    static constexpr uint32_t kMsgDeactivate = 0x0605BA94;
    static constexpr uint32_t kMsgComplete = 0xBF232D6B;
    static constexpr uint32_t kMsgCompleteById = 0xF369FC83; // {challenge id}
    static constexpr uint32_t kMsgUnregister = 0xF8EC4891;
    static constexpr uint32_t kMsgRaiseFlag = 0x98124784;
    static constexpr uint32_t kMsgLowerFlag = 0x282B8C17;
    static constexpr uint32_t kMsgSeen = 0x07C4C7A9;
    static constexpr uint32_t kMsgGetType = 0x859CF403;       // TypeQuery_MsgData
    static constexpr uint32_t kMsgGetRecord = 0xFB02243F;     // RecordQuery_MsgData
    static constexpr uint32_t kMsgGetText = 0x10E081FB;       // TextQuery_MsgData
    static constexpr uint32_t kMsgGetTable = 0xCB5E99BA;      // PhotoChallengeFull* out
    static constexpr uint32_t kMsgGetActiveList = 0x34DEFF73; // ActiveList* out
    static constexpr uint32_t kMsgLevelCount = 0xCBC76DAB;    // LevelCount_MsgData
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;

    // Sent by the manager.
    static constexpr uint32_t kMsgCompleted = 0x8E314BFA; // to the challenge object
    static constexpr uint32_t kMsgReward = 0xB3614B19;    // Reward_MsgData, to the currency manager
    static constexpr uint32_t kMsgUnlockArt = 0x59EBD795; // {u32 item}, to the unlockables manager
    static constexpr uint32_t kUnlockablesName = 0x7B3687A9;

    static constexpr uint32_t kGroupLevelRespawn = 0x2000;

    struct TypeQuery_MsgData {
        GameObjHandle mhChallenge;
        uint32_t muiType;
    };
    struct RecordQuery_MsgData {
        GameObjHandle mhChallenge;
        PhotoChallengeFull* mpRecord;
    };
    struct TextQuery_MsgData {
        GameObjHandle mhChallenge;
        uint32_t muiUnused;
        StringHandle mhText;
    };
    struct LevelCount_MsgData {
        uint32_t muiLevel;
        uint32_t muiCount;
        uint32_t muiCompleted;
    };
    struct Reward_MsgData {
        uint32_t muiZero;
        uint32_t muiType;
        uint32_t muiNoText;
        uint8_t mbLevelArt;
    };

    explicit PhotoChallengeManager(const BaseArgs* args);
    ~PhotoChallengeManager() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    static ActiveList* GetActiveChallengeList();

    // Index of the challenge whose registered object is handle (-1 never
    // matches), or -1.
    int FindChallenge(GameObjHandle handle) const;
    // Index of the challenge with that id, or -1.
    int FindChallengeById(uint32_t id) const;

    const PhotoChallengeFull* GetTable() const { return maChallenges; }
    uint32_t GetChallengeCount() const { return muiChallengeCount; }
    const ActiveList& GetActiveList() const { return mActive; }

    static inline GameObjHandle smhPhotoChallengeManager = kNoGameObjHandle;

private:
    // The challenge a photo-mode report names: by registered object first,
    // then by challenge id.
    int FindReported(uint32_t handleOrId) const;

    void ReadDescriptions();
    void LoadSaved();
    void ActivationPass();
    void ForceAlwaysActive();
    void Activate(GameObjHandle handle);
    void Deactivate(GameObjHandle handle);
    void AddToActiveList(PhotoChallengeData& data);
    void RemoveFromActiveList(const PhotoChallengeData& data);
    void Register(const PhotoChallengeData& data);
    void Unregister(GameObjHandle handle);
    void Complete(int index);
    void SaveTable() const;
    bool CheckConceptArtDungeon(uint32_t level) const;
    void CheckConceptArtEnnemies(uint32_t id) const;
    void UnlockArt(uint32_t item) const;
    PhotoChallengeFull* At(int index) { return index >= 0 ? &maChallenges[index] : nullptr; }

    GameObjHandle mhSelf = kNoGameObjHandle;
    uint32_t muiChallengeCount = 0;
    PhotoChallengeFull maChallenges[kMaxChallenges];
    ActiveList mActive;
};

BaseObject* GLInstanciatePhotoChallengeManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
