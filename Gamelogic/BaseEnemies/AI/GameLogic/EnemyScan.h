// The enemy looking around for a hero who vanished: a scan-in animation,
// a wait until the hero can be seen again, then a scan for the length of the
// scan animation. It may spot the hero after a set time; otherwise it gives up.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

class BaseEnemy;

class EnemyScan : public BaseEnemyModule {
public:
    enum State_e : uint32_t {
        STATE_PLAYING_IN = 0,
        STATE_WAITING_FOR_LAND = 1,
        STATE_SCANNING = 2,
        STATE_COUNT = 3,
    };
    static constexpr uint32_t kAnimKindScanIn = 97;
    static constexpr uint32_t kAnimKindScanLoop = 98;

    EnemyScan();

    void Init() override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    void InitAnimHandle() override;

    void EnterPlayingIn(uint32_t previous);
    void UpdateWaitingForLand(float dt);
    void EnterScanning(uint32_t previous);
    void UpdateScanning(float dt);

    AnimTreeHelper mAnimHelper;
    ResourceHandle mhScanInAnim = kNoResourceHandle;
    ResourceHandle mhScanLoopAnim = kNoResourceHandle;
    float mfScanTimer = 0.0f;
    float mfScanDuration = 0.0f;

private:
    BaseEnemy& Enemy() const;
    bool IsAware() const;
    void EndScan();
};
