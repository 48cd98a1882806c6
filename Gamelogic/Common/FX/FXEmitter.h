// The game logic of an engine particle emitter placed in a level or copied
// at run time: its life cycle (start delay, emission periods with fade-in
// and fade-out, repeats, deactivation or removal), a random orientation and
// an offset per period, a one-time scaling of the emissions, a looping
// sound played while the listener is near, and the optional modules that
// the object's parameter blocks select.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/FX/FXEmitterArgs.h"
#include "Gamelogic/Common/FX/FXEmitterModuleLifeTime.h"
#include "Gamelogic/Common/FX/MovingObject/FXModuleWorldOrientation.h"

class FXEmitterModuleEvents;
class FXEmitterModuleFields;
class FXEmitterModuleSplineParticleUpdate;
class FXEmitterModuleTrailParticleUpdate;
class FXEmitterModuleSpawn;
class FXEmitterModuleLight;
class FXEmitterModuleCopyKiller;
class FXEmitterModuleVisibilityQuery;
class FXEmitterModulePhysics;
class FXModuleWorldOrientation;

class FXEmitter : public BaseLogic {
public:
    // Posted to itself by PostInit: the set-up once every object exists.
    static constexpr uint32_t kMsgSetUp = 0x0FD4B3F6;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgRestart = 0xACD3BB77;
    static constexpr uint32_t kMsgActivateResetPhysics = 0x84E50D85;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgKillIfBuiltInactive = 0xC48EE08E;
    static constexpr uint32_t kMsgKillWithPayload = 0x5CC2F746;
    static constexpr uint32_t kMsgKillFaded = 0x7058A819;
    static constexpr uint32_t kMsgReInit = 0x74578081;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgStop = 0x84016984;
    static constexpr uint32_t kActionKill = 0x9D49FBCA;
    static constexpr uint32_t kActionRestart = 0xEB52E7B8;
    static constexpr uint32_t kActionStop = 0x2336BB15;

    // Parameter-block types of the optional modules.
    static constexpr uint32_t kBlockEvents = 0x877C35DE;
    static constexpr uint32_t kBlockFields = 0xAA1E811C;
    static constexpr uint32_t kBlockSpawn = 0xD05CB9A4;
    static constexpr uint32_t kBlockLight = 0x2B482AB4;
    static constexpr uint32_t kBlockCopyKiller = 0xD69F2802;
    static constexpr uint32_t kBlockVisibility = 0x4BB482A6;
    static constexpr uint32_t kBlockPhysics = 0x14E96B14;
    static constexpr uint32_t kBlockWorldOrientation = FXModuleWorldOrientation::kBlockType;
    static constexpr uint32_t kBlockSpline = 0xE5A90828;
    static constexpr uint32_t kBlockTrail = 0xDAF8E163;

    // State slots: the life cycle, the modules, the looping sound.
    static constexpr uint32_t kSlotLifeTime = 1;
    static constexpr uint32_t kSlotEvents = 2;
    static constexpr uint32_t kSlotFields = 3;
    static constexpr uint32_t kSlotSpawn = 4;
    static constexpr uint32_t kSlotLight = 5;
    static constexpr uint32_t kSlotCopyKiller = 6;
    static constexpr uint32_t kSlotVisibility = 7;
    static constexpr uint32_t kSlotPhysics = 8;
    static constexpr uint32_t kSlotWorldOrientation = 9;
    static constexpr uint32_t kSlotSpline = 10;
    static constexpr uint32_t kSlotTrail = 11;
    static constexpr uint32_t kSlotSound = 12;
    static constexpr uint32_t kSlotCount = 13;

    // The object group of emitters that copy-kill broadcasts look for.
    static constexpr uint32_t kCopyKillerGroupId = 44;
    // Emitter flag: no new particles.
    static constexpr uint32_t kEmitterFlagStopped = 0x1;
    static constexpr uint32_t kMaskEffect = 0x2000;
    static constexpr uint32_t kMaskVariant = 0x08000000;

    static constexpr uint32_t kFlagPositioned = 0x1;
    static constexpr uint32_t kFlagActiveWhenBuilt = 0x2;
    static constexpr uint32_t kFlagScaled = 0x4;
    // Emitters spread their listener-distance checks over this many updates.
    static constexpr int32_t kSoundCheckSpread = 10;
    // Pre-simulation runs steps of 1/30 s.
    static constexpr float kPreSimulationStep = 0.033333335f;

    explicit FXEmitter(const BaseArgs* args);
    ~FXEmitter() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void ActivateEmission();
    void DeactivateEmission();
    void PositionEmitter();
    void ResetPos();
    void ScaleEmissions();
    void InitEmitterFromParamBlocks(bool allocate);
    // The bytes the module of the block needs (0 for an unknown type).
    // With place, the module is built there; a module already built is
    // initialised from the block.
    uint32_t InitModuleFromArgs(unsigned char* place, const BaseArgs* block);

    void UpdateSound(float dt);
    // The looping sound of an emitter, kept only while the listener is
    // within the cut-off; the check runs once every kSoundCheckSpread + 1
    // calls, counted down in countdown.
    static void UpdateLoopingSound(int32_t& countdown, float cutOffSq, ResourceHandle event, GameObjHandle self,
                                   AudioHandle& sound);

    uint32_t GetEmitterFlags() const { return muiFlags; }
    AudioHandle GetSoundHandle() const { return mhSound; }
    const FXEmitterArgs& GetEmitterArgs() const { return mArgs; }
    FXEmitterModuleLifeTime& GetLifeTime() { return mLifeTime; }
    FXEmitterModuleEvents* GetEvents() const { return mpEvents; }
    FXEmitterModuleFields* GetFields() const { return mpFields; }
    FXEmitterModuleSplineParticleUpdate* GetSpline() const { return mpSpline; }
    FXEmitterModuleTrailParticleUpdate* GetTrail() const { return mpTrail; }
    FXEmitterModuleSpawn* GetSpawn() const { return mpSpawn; }
    FXEmitterModuleVisibilityQuery* GetVisibility() const { return mpVisibility; }
    FXEmitterModuleLight* GetLight() const { return mpLight; }
    FXEmitterModuleCopyKiller* GetCopyKiller() const { return mpCopyKiller; }
    FXEmitterModulePhysics* GetPhysics() const { return mpPhysics; }
    FXModuleWorldOrientation* GetWorldOrientation() const { return mpWorldOrientation; }

private:
    enum State_e : uint32_t { STATE_SOUND = 0, STATE_COUNT = 1 };

    template <class Module>
    static void DestroyModule(Module*& module);
    template <class Module>
    uint32_t BuildModule(unsigned char* place, Module*& module, const BaseArgs* block, uint32_t slot);
    void SaveTransform();
    void Restart();
    void StopAll();
    void TriggerSound();
    bool HasName() const;
    void DestroyModules();

    // Set-up transform: parent-relative with a parent, else world.
    BUVector3 mSavedPos;
    BUVector3 mSavedUp;
    BUVector3 mSavedRight;
    BUVector3 mSavedAt;
    float mfSoundCutOffSq = 0.0f;
    AudioHandle mhSound = kInvalidAudioHandle;
    uint32_t muiFlags = 0;
    FXEmitterModuleLifeTime mLifeTime;
    FXEmitterModuleEvents* mpEvents = nullptr;
    FXEmitterModuleFields* mpFields = nullptr;
    FXEmitterModuleSplineParticleUpdate* mpSpline = nullptr;
    FXEmitterModuleTrailParticleUpdate* mpTrail = nullptr;
    FXEmitterModuleSpawn* mpSpawn = nullptr;
    FXEmitterModuleLight* mpLight = nullptr;
    FXEmitterModuleCopyKiller* mpCopyKiller = nullptr;
    FXEmitterModuleVisibilityQuery* mpVisibility = nullptr;
    FXEmitterModulePhysics* mpPhysics = nullptr;
    FXModuleWorldOrientation* mpWorldOrientation = nullptr;
    // One allocation holds every optional module; mpModuleBlock is its
    // aligned start.
    void* mpModuleMemory = nullptr;
    unsigned char* mpModuleBlock = nullptr;
    uint32_t muiModuleBlockSize = 0;
    int32_t miSoundCountdown = 0;
    GameObjHandle mhSelf = kNoGameObjHandle;
    FXEmitterArgs mArgs;
};

BaseObject* GLInstanciateFXEmitter(const BaseArgs* args, uint32_t* first, uint32_t* second);
