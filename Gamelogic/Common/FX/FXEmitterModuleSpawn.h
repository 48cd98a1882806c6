// Makes game objects ride the particles of an effect emitter: one copy of
// an emission's template object per particle slot, switched on and off as
// its particle lives and dies, and optionally one more copy carried with
// the emitter itself.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GOEmitterMessages.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/FX/FXEmitterModule.h"

class FXEmitterModuleSpawn : public FXEmitterModule {
public:
    // Per emission index: the template copied for each particle, -1 none.
    static constexpr uint32_t kArgTemplates = 12;
    static constexpr uint32_t kArgCarried = 16;
    static constexpr uint32_t kArgCarriedAsChild = 20;
    static constexpr uint32_t kArgOrient = 24;
    // Posted to itself with a copy of the particle update.
    static constexpr uint32_t kMsgSpawnUpdate = 0xA2E24BE0;
    static constexpr uint32_t kMsgObjectOn = 0x8CA7BC03;
    static constexpr uint32_t kMsgObjectOff = 0xCD0A3F05;
    static constexpr uint32_t kEmissionFlagUserUpdate = 0x200;
    static constexpr uint32_t kEmissionFlagLocal = 0x40;
    static constexpr uint32_t kListCount = 8;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    struct EmissionSpawnedObjects {
        uint32_t muiCount = 0;
        GameObjHandle* mphObjects = nullptr;
    };

    FXEmitterModuleSpawn();
    ~FXEmitterModuleSpawn() override;

    void InitWithParamBlock(BaseObject* owner, const BaseArgs& args);
    void Start();
    void Stop();
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void UpdateEmissionsSpawnedObjects(EmitterUserUpdate_MsgData* update);
    void UpdateObjectsPositions(EmitterUserUpdate_MsgData* update);

    const EmissionSpawnedObjects& GetSpawnedObjects(uint32_t emission) const { return maSpawned[emission]; }
    GameObjHandle GetCarried() const { return mhCarried; }

private:
    enum State_e : uint32_t { STATE_COUNT = 1 };
    static constexpr unsigned short kListTag = 1;

    void ReleaseObjects();
    void MakeCarried();
    // Whether the posted copy still describes the emission's ring.
    bool UpdateStillValid(const EmitterUserUpdate_MsgData& update) const;

    const BaseArgs* mpArgs = nullptr;
    EmissionSpawnedObjects maSpawned[kListCount];
    GameObjHandle mhCarried = kNoGameObjHandle;
};
