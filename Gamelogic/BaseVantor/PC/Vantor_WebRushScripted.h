// The hero module a scripted web-rush object hands the hero when a rush
// lands on it: it picks the animation sequence by the direction the hero
// came from, plays it at the object's frame with the object and camera
// animations, keeps the hero linked to the frame, fires the object's action
// lists, tells the object's listener, and at the end hands the hero to the
// traversal module the object names.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/BaseVantor/PC/WebRushModule.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class Vantor_WebRushScripted : public WebRushModule<WebRushScripted> {
public:
    enum States_e : uint32_t {
        STATE_LINK = 0,
        STATE_SWAPMODULE = 1,
        STATE_COUNT = 2,
    };
    // The object's NextModule; 7 and above count as none.
    enum NextModule_e : uint32_t {
        NEXTMODULE_NONE = 0,
        NEXTMODULE_WALLIDLE = 1,
        NEXTMODULE_PERCH = 2,
        NEXTMODULE_VERTICALPERCH = 3,
        NEXTMODULE_FALL = 4,
        NEXTMODULE_AERIALFALL = 5,
        NEXTMODULE_GROUNDMOVE = 6,
        NEXTMODULE_COUNT = 7,
    };

    static constexpr uint32_t kModuleType = 35;
    static constexpr int32_t kRandomSequence = -1;
    static constexpr uint32_t kRushCameraName = 0xE63392C4;

    // To the listener, payload a pointer to the owner's handle.
    static constexpr uint32_t kListenerActivated = 0xA6DEF1A4;
    static constexpr uint32_t kListenerDeactivated = 0x35B35BA2;
    static constexpr uint32_t kListenerGhostUnloaded = 0xDF2A21BD;
    static constexpr uint32_t kListenerGhostRegistered = 0x4E6F957E;

    static constexpr uint32_t kEventActions = 0x934C96E7;
    static constexpr uint32_t kMsgForceLink = 0x1FD8A38D;
    static constexpr uint32_t kMsgSyncObjAnim = 0x03D2B5A5;
    static constexpr uint32_t kMsgMayRegenerate = 0x6C67B59E;
    // To the objects of the sequence.
    static constexpr uint32_t kMsgObjectsStart = 0xFBE71C37;
    static constexpr uint32_t kMsgObjectsEnd = 0xF9BE0CFA;

    static constexpr uint32_t kHeroCue = 0xB37092DC;
    static constexpr uint32_t kDefaultObjectCue = 0x5E26D394;
    static constexpr uint32_t kHeroPlayFlags = 24;
    static constexpr uint8_t kMainTransition = 2;
    static constexpr uint32_t kObjectPlayFlags = 16;
    static constexpr uint32_t kObjectFlagsGroupBit = 0x20000000;
    static constexpr uint32_t kCameraPriority = 7;
    static constexpr uint32_t kCameraLayer = 0;
    static constexpr uint32_t kCameraUnregisterPriority = 14;
    static constexpr uint32_t kCameraUnregisterLayer = 3;
    static constexpr uint32_t kCameraTransition = 3;
    static constexpr float kfGravity = -30.0f;
    static constexpr float kfExitDrop = 1.3f;
    // The hero's bone-table entry whose velocity the exit keeps.
    static constexpr uint32_t kTrackedBone = 1;

    // One animation step: the hero's and the camera's (-1: none).
    struct Step {
        ResourceHandle mhHero = kNoResourceHandle;
        ResourceHandle mhCamera = kNoResourceHandle;
    };
    // A sector of arrival directions, in degrees as authored.
    struct Sector {
        float mfYawMin;
        float mfPitchMin;
        float mfYawMax;
        float mfPitchMax;
    };

    Vantor_WebRushScripted();

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* event) override;
    void DestroyAllWepRopes(LogicModuleDisabled_MsgData* data) override;

    void SetArrivalPos(const BXVector3& pos) { mvArrivalPos = pos; }
    // Where the rush lands: +infinity with NoMovePos.
    BXVector3 GetMovePos();
    void SelectSequence(const BXVector3& heroPos);
    // Whether a sector is ever a candidate, and whether it takes the
    // direction (radians); from straight above or below only the pitch
    // counts.
    static bool IsSectorUsed(const Sector& sector);
    static bool IsInSector(const Sector& sector, float yaw, float pitch, bool pitchOnly);
    static bool AcceptsArrival(const Sector& sector, float yaw, float pitch, bool pitchOnly);
    void ForceLink();
    void ChangeToNextModule();

    int32_t GetSequence() const { return miSequence; }
    uint32_t GetStep() const { return muiStep; }
    ResourceHandle GetMainAnim() const { return mhMainAnim; }
    ResourceHandle GetCameraAnim() const { return mhCameraAnim; }
    BaseObject* GetNextModule() const { return mpNextModule; }
    bool IsChanging() const { return mbChanging; }
    bool IsFinished() const { return mbFinished; }
    GameObjHandle GetRushCamera() const { return mhRushCamera; }
    const BXVector3& GetBoneVelocity() const { return mvVelocity; }

private:
    void UpdateLink(float dt);
    void UpdateSwapModule(float dt);
    void GetAnimPos(BXVector3& pos, BXMatrix3& ori);
    void PlayMainAnim();
    bool PlayNextMainAnim();
    void PlaySubAnim();
    void SyncObjAnim();
    void SendCameraAnim(uint8_t transition, float blend);
    void PauseAndMoveAnim();
    void InternalDeactivate();
    void NotifyListener(uint32_t id);
    void NotifyObjects(uint32_t id);
    void KeepWebRushOpen();
    void HandOverMoving(BaseObject* module);
    GameObjHandle ResolveObject(GameObjHandle object) const;
    BXVector3 GetTrackedBonePos() const;
    // The element lists of the owner's record; 0 when the record lacks them.
    uint32_t CountRandomAnims() const;
    uint32_t CountSequences() const;
    uint32_t CountSteps(uint32_t sequence) const;
    Step ReadRandomAnim(uint32_t index) const;
    Step ReadStep(uint32_t sequence, uint32_t step) const;
    Sector ReadSector(uint32_t sequence) const;
    void UseStep(const Step& step);

    BaseObject* mpNextModule = nullptr;
    GameObjHandle mhRushCamera = kNoGameObjHandle;
    BXVector3 mvArrivalPos;
    int32_t miSequence = kRandomSequence;
    uint32_t muiStep = 0;
    // Unset until a sequence is chosen: nothing is played for an object
    // without animations.
    ResourceHandle mhMainAnim = kNoResourceHandle;
    ResourceHandle mhCameraAnim = kNoResourceHandle;
    PositionHelper mAnimFrame;
    BXVector3 mvLastBonePos;
    BXVector3 mvVelocity;
    bool mbChanging = false;
    bool mbFinished = false;
};
