// Moves play from one level section to another. A section is a list of up to
// ten packages; changing section unloads the packages the new one no longer
// uses, deactivates the kept ones it does not activate, loads, prepares and
// activates the new required packages through the level manager, reports the
// section ready and then streams in the deferred packages. It also reloads a
// section from scratch, keeping the permanent packages referenced meanwhile.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

// A section as declared by the global level controller and as stored.
struct StreamedSection {
    static constexpr uint32_t kMaxPackages = 10;
    // Package flags.
    static constexpr uint32_t kFlagDeferred = 0x1;
    static constexpr uint32_t kFlagActivateWithSection = 0x2;
    static constexpr uint32_t kFlagTemporary = 0x4;
    static constexpr uint32_t kFlagActivateOnRequest = 0x8;
    static constexpr uint32_t kUnused = 0xFFFFFFFF;

    struct Package {
        uint32_t muiPackageId;
        uint32_t muiFlags;
    };

    uint32_t muiSectionId = 0;
    GameObjHandle mhDeclaringController = kNoGameObjHandle;
    uint32_t maUnused[4] = {kUnused, kUnused, kUnused, kUnused};
    uint32_t muiControllerHash = 0;
    GameObjHandle mhController = kNoGameObjHandle;
    StaticArray<Package, kMaxPackages> mPackages;

    // Index of the package in the list, -1 when absent.
    int32_t Find(uint32_t package) const;
};

struct LevelStreamingManagerSaveData;

class LevelStreamingManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxSections = 350;
    static constexpr uint32_t kNoSection = kMaxSections;
    // Sections declare at most this many packages: the last place is kept
    // for temporary packages.
    static constexpr uint32_t kMaxDeclaredPackages = StreamedSection::kMaxPackages - 1;
    static constexpr uint32_t kNoPackageId = 0xFFFF;
    static constexpr uint32_t kNoSectionId = 0xFFFFFFFF;
    static constexpr uint32_t kSectionNotStreamed = 1;
    static constexpr uint32_t kSectionPrevious = 3;
    static constexpr uint32_t kSectionSaved = 4;
    static constexpr uint32_t kIgnoredPackageId = 255;
    static constexpr uint8_t kPriorityRequired = 2;
    static constexpr uint8_t kPriorityDeferred = 3;
    // The ready report waits this many frames.
    static constexpr uint32_t kReadyDelayFrames = 2;

    // Package states.
    static constexpr uint32_t kPackageStateNone = 0;
    static constexpr uint32_t kPackageStateNotReady = 1;
    static constexpr uint32_t kPackageStateLoaded = 2;
    static constexpr uint32_t kPackageStateActive = 3;
    static constexpr uint32_t kPackageStatePrepared = 4;

    // SetCurrentSection flags.
    static constexpr uint32_t kSectionFlagReload = 0x1;
    static constexpr uint32_t kSectionFlagQuiet = 0x2;
    static constexpr uint32_t kSectionFlagTellLoadingScreen = 0x4;

    // Messages.
    static constexpr uint32_t kMsgAddSection = 0xC2E35317;        // StreamedSection
    static constexpr uint32_t kMsgSetCurrentSection = 0xA6DDB01D; // SetCurrentSection_MsgData
    static constexpr uint32_t kMsgReadyReport = 0x7EDD0FAF;
    static constexpr uint32_t kMsgIsSectionReadyEx = 0x94FDBC09;     // SectionAnswer_MsgData
    static constexpr uint32_t kMsgIsSectionPrepared = 0xCF00A9DF;    // SectionAnswer_MsgData
    static constexpr uint32_t kMsgGetSection = 0xC911C049;           // SectionPointer_MsgData
    static constexpr uint32_t kMsgGetStreamedSection = 0x567958F0;   // SectionPointerOut_MsgData
    static constexpr uint32_t kMsgGetCurrentSection = 0x538B695C;    // u32 out
    static constexpr uint32_t kMsgActivateOnRequest = 0x4895FC16;    // u32 section
    static constexpr uint32_t kMsgActivatePackage = 0x47F8FEAB;      // u32 package
    static constexpr uint32_t kMsgDeactivatePackage = 0xC38F991D;    // u32 package
    static constexpr uint32_t kMsgPackageActivated = 0x1B9FC49A;     // u32 package
    static constexpr uint32_t kMsgRegisterController = 0xCA7206E0;   // u32 name hash
    static constexpr uint32_t kMsgUnregisterController = 0x3CD237CB; // u32 name hash
    static constexpr uint32_t kMsgForgetSections = 0x185A418C;
    static constexpr uint32_t kMsgIsControllerOfNextCitySection = 0xC7E87476; // NextCitySection_MsgData
    // Asked of section controllers: their player context (0: a city section).
    static constexpr uint32_t kMsgControllerContext = 0x96FDD9B8;
    static constexpr uint32_t kMsgGetDataToSave = 0xCD8E0157; // LevelStreamingManagerSaveData*
    static constexpr uint32_t kMsgSetLoadedData = 0x43896F07; // const LevelStreamingManagerSaveData*
    static constexpr uint32_t kMsgClearAll = 0x4867C220;
    // To the declaring global level controller.
    static constexpr uint32_t kMsgSectionReady = 0x653C50AF;        // StreamedSection
    static constexpr uint32_t kMsgCurrentLevelSection = 0x7B74773D; // StreamedSection
    static constexpr uint32_t kMsgPackageReady = 0x0376710C;        // u32 package
    // To the loading screen, after each unload of a reload.
    static constexpr uint32_t kMsgLoadingScreenUnload = 0x84C6F9F3;
    // Sent by StopCurrentLevel.
    static constexpr uint32_t kMsgSetInactive = 0xF5349B92;
    static constexpr uint32_t kStopPlainObject = 0x05E0F1B0;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kStop3DObject = 0xEB915C0E;
    static constexpr uint32_t kMsgDecalsClear = 0xF53A33FA;
    static constexpr uint32_t kMsgSubtitleStop = 0x82ECFF7A;
    static constexpr uint32_t kSubtitleObject = 0x55D262BB;
    // The ready report also waits for the smallest positive time-scaled delay.
    static constexpr float kSmallestDelay = 1.0e-6f;

    // Actions: value and second value at bytes 12 and 16 of the record.
    static constexpr uint32_t kActionAddTemporary = 0x98C043DC;
    static constexpr uint32_t kActionRemoveTemporary = 0x2F35CEB7;
    static constexpr uint32_t kActionSaveSection = 0x9F883F28;
    static constexpr uint32_t kActionGoToSection = 0xAAED7D92;
    static constexpr uint32_t kActionValueOffset = 12;
    static constexpr uint32_t kActionSecondValueOffset = 16;
    static constexpr uint32_t kNoObjectHash = 0xFFFFFFFF;
    // Player context that enters interiors by their second checkpoint.
    static constexpr uint32_t kInteriorContext = 2;
    static constexpr uint32_t kTemporaryFlags = StreamedSection::kFlagDeferred | StreamedSection::kFlagTemporary;

    struct SetCurrentSection_MsgData {
        uint32_t muiSection;
        uint32_t muiFlags;
    };
    struct SectionAnswer_MsgData {
        uint32_t muiSection;
        uint8_t mucAnswer;
    };
    struct SectionPointer_MsgData {
        uint32_t muiSection;
        const StreamedSection* mpSection;
    };
    struct SectionPointerOut_MsgData {
        const StreamedSection* mpSection;
        uint32_t muiSection;
    };
    struct NextCitySection_MsgData {
        uint8_t mucAnswer;
        GameObjHandle mhObject;
    };
    struct LevelStreamingManagerSaveData {
        uint32_t muiSavedSection;
    };

    // Stand-in for the subsystems not built yet: what StopCurrentLevel
    // resets there (post effects, the effect-decal manager's
    // 0xF53A33FA); the audio cues are reset after them.
    class HooksStandIn {
    public:
        virtual ~HooksStandIn() = default;
        virtual void StopCurrentLevel() {}
    };
    static void SetHooks(HooksStandIn* hooks) { spHooks = hooks; }

    explicit LevelStreamingManager(const BaseArgs* args);
    ~LevelStreamingManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    bool AddSection(const StreamedSection& section);
    // False when the section is unknown: nothing changed, nothing to wait for.
    bool SetCurrentSection(uint32_t section, uint32_t flags);
    bool IsSectionReadyEx(uint32_t section) const;
    bool IsSectionPrepared(uint32_t section) const;
    const StreamedSection* FindSection(uint32_t section) const;
    uint32_t GetCurrentSectionId() const;
    void StopCurrentLevel();
    bool IsControllerOfNextCitySection_Internal(GameObjHandle object) const;
    bool AddTemporaryPackage(uint32_t package);
    bool RemoveTemporaryPackage(uint32_t package);
    uint32_t SaveSection(uint32_t section, uint32_t objectHash);
    uint32_t GoToSection(uint32_t value);
    // The replacement of a mapped section (also setting the restart point),
    // else the section itself.
    static uint32_t ApplyMapping(uint32_t section);

    static uint32_t GetPackageState(uint32_t package);

    uint32_t GetSectionCount() const { return mSections.GetCount(); }
    uint32_t GetPendingLoads() const { return muiPendingLoads; }
    uint32_t GetPendingPrepares() const { return muiPendingPrepares; }
    uint32_t GetPendingActivations() const { return muiPendingActivations; }
    uint32_t GetPendingUnloads() const { return muiPendingUnloads; }

    // The saved section, to and from the save slot's record.
    static void GetDataToSave(::LevelStreamingManagerSaveData& data);
    static void SetLoadedData(const ::LevelStreamingManagerSaveData& data);

    static GameObjHandle smhLevelStreamingManager;
    static inline uint32_t smuiSavedSectionIndex = 0;

private:
    int32_t FindIndex(uint32_t section) const;
    void ManageLoadedPackage(uint32_t package);
    void ManagePreparedPackage(uint32_t package);
    void OnActivated();
    void OnUnloaded(uint32_t package);
    void ActivatePackages(uint32_t row, bool deferred);
    void LoadPackages(uint32_t row, bool deferred);
    bool CheckRequiredLoad(uint32_t flags);
    bool CheckRequiredPrepare();
    void CheckRequiredReload(uint32_t flags);
    uint32_t KillUnusedPackages(uint32_t previous, uint32_t current);
    void DeactivateActivatedPackages(uint32_t previous, uint32_t current);
    void AddReferenceToPermanentInGameLevels();
    static bool IsPackageInParentOfPackage(uint32_t package, uint32_t parent, uint32_t depth);
    void SectionReady();
    void ReadyReport();
    void RaiseBusy();
    void LowerBusy();
    void SendToController(uint32_t row, uint32_t id, uint32_t value);
    void SendSectionToController(uint32_t row, uint32_t id);
    static void Decrement(uint32_t& counter);

    StaticArray<StreamedSection, kMaxSections> mSections;
    uint32_t muiCurrent = kNoSection;
    uint32_t muiPrevious = kNoSection;
    uint32_t muiPendingLoads = 0;
    uint32_t muiPendingPrepares = 0;
    uint32_t muiPendingActivations = 0;
    uint32_t muiPendingUnloads = 0;
    unsigned int muiBusyKey = 0;
    bool mbBusy = false;
    GameObjHandle mhSelf = kNoGameObjHandle;

    static inline HooksStandIn* spHooks = nullptr;
};

BaseObject* GLInstanciateLevelStreamingManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
