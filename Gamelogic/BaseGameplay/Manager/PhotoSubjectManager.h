// The list of photo subjects of the loaded levels. It is rebuilt from the
// parameter blocks of a level package's objects when the package has loaded,
// loses a package's subjects when the package is unloaded, and takes the
// subjects other code registers while the game runs (spawned enemies,
// hunters, a boss). The photo mode fetches the list for every picture it
// analyses.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoSubjectBaseData.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

class PhotoSubjectManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxSubjects = 100;
    using SubjectList = StaticArray<PhotoSubjectBaseData, kMaxSubjects>;

    // The manager's group id: the name hash of its class.
    static constexpr uint32_t kGroupId = 0x81DCA2E4;

    // Subject description block (PhotoSubjectArgs).
    static constexpr uint32_t kBlockSubject = 0xC270E7C1;
    static constexpr size_t kArgZones = 12;  // GLArgArray<u32> zone name hashes
    static constexpr size_t kArgFrames = 16; // GLArgBlockArray of frame elements
    static constexpr size_t kArgKind = 20;
    static constexpr size_t kArgBone = 24; // bone name hash, -1 none
    // Fields of the first frame element.
    static constexpr size_t kFrameRatioX = 12;
    static constexpr size_t kFrameRatioY = 16;
    static constexpr size_t kFrameValueB = 20;
    static constexpr size_t kFrameValueA = 24;
    // Reference block: a shared parameter resource whose block 0 describes
    // the subject.
    static constexpr uint32_t kBlockReference = 0x46AF30E4;
    static constexpr size_t kRefResource = 12;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    static constexpr float kMinRatio = 0.3f;
    static constexpr float kMaxRatioX = 0.8f;
    static constexpr float kMaxRatioY = 0.9f;
    static constexpr uint32_t kMaxBoneIndex = 255;
    static constexpr uint32_t kFlagBox1 = 0x200000;
    static constexpr uint32_t kFlagBox2 = 0x400000;
    static constexpr uint32_t kMaxZoneNames = PhotoSubjectBaseData::kMaxZones;
    static constexpr uint32_t kPackageMask = 0xFFFF;

    // Messages the manager answers.
    static constexpr uint32_t kMsgLevelLoaded = 0x97BF009A;    // u32 package id first
    static constexpr uint32_t kMsgKillLevel = 0xDCB17C16;      // u32 package id first
    static constexpr uint32_t kMsgGetSubjectList = 0x9D3DE517; // SubjectList* out
    static constexpr uint32_t kMsgRegisterObject = 0xD8C20B48; // GameObjHandle
    static constexpr uint32_t kMsgAddRecord = 0x5B2EDE95;      // PhotoSubjectBaseData
    static constexpr uint32_t kMsgRemoveRecord = 0x5B3301CA;   // PhotoSubjectBaseData, subject read
    // To the level manager: listen to, stop listening to its notices.
    static constexpr uint32_t kMsgAddListener = 0xD471D89E;
    static constexpr uint32_t kMsgRemoveListener = 0xB4B91449;
    static constexpr uint32_t kLevelManagerName = 0xC90D06A3;

    // The removal record's kind and values.
    static constexpr uint8_t kRemovalKind = 11;
    static constexpr float kRemovalValue = -1.0f;

    explicit PhotoSubjectManager(const BaseArgs* args);
    ~PhotoSubjectManager() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // The object's subject, from its own parameter blocks, at the next
    // flush point.
    static void RegisterSubjectData(GameObjHandle* handle);
    // Removes the object's subject; posted while objects are being built
    // or logic runs on several threads.
    static void UnregisterSubjectData(GameObjHandle* handle);
    // The manager's list, its killed subjects dropped; null without one.
    static SubjectList* GetSubjectList();

    const SubjectList& GetList() const { return mList; }

    static inline GameObjHandle shPhotoSubjectManager = kNoGameObjHandle;

private:
    void RegisterFromBlocks(GameObjHandle object, uint32_t package);
    // True when the block describes a subject (registered or refused): the
    // scan ends there.
    bool TryBlock(const BaseArgs* block, GameObjHandle object, uint32_t package);
    void RegisterFromArgs(const BaseArgs& args, GameObjHandle object, uint32_t package);
    static bool FindZones(const BaseArgs& args, PhotoSubjectBaseData& record);
    static bool FindBoxes(GameObjHandle object, PhotoSubjectBaseData& record);
    void Add(const PhotoSubjectBaseData& record);
    void Remove(GameObjHandle subject);
    void DeletePackage(uint32_t package);
    void RegisterPackage(uint32_t package);
    void DropKilled();
    void SendToLevelManager(uint32_t id);

    GameObjHandle mhSelf = kNoGameObjHandle;
    SubjectList mList;
};

BaseObject* GLInstanciatePhotoSubjectManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
