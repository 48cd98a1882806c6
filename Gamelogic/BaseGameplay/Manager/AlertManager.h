// The level's alert bookkeeping: counts the raised alerts of the alert
// graphs and fires the start and end actions, turns the nearest point where
// an enemy is about to notice the hero into the hero's danger signal, and
// tells the combat table whether any alert is raised.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

class AlertManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxGraphs = 32;

    static constexpr uint32_t kMsgRegisterGraph = 0x6D8327A2;   // handle
    static constexpr uint32_t kMsgUnregisterGraph = 0x2E719EDD; // handle
    static constexpr uint32_t kMsgRaiseAlert = 0x01DF5FC9;
    static constexpr uint32_t kMsgLowerAlert = 0x48E6B32D;
    static constexpr uint32_t kMsgIsAlertRaised = 0xB371914C; // bool out
    static constexpr uint32_t kMsgOfferWarning = 0x0F922AB8;  // BXVector3
    static constexpr uint32_t kMsgHeroWebRushAway = 0xD01163FB;
    static constexpr uint32_t kMsgSuppress = 0x88E4E550;
    static constexpr uint32_t kMsgUnsuppress = 0x9CB02308;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgGetValue = 0x5E09DC90; // f32 out

    // Sent by this manager.
    static constexpr uint32_t kMsgGraphWebRushAway = 0xB660EF3D;
    static constexpr uint32_t kMsgHeroDanger = 0xDBA25C5F;    // f32
    static constexpr uint32_t kMsgHeroWarning = 0x0A2468E0;   // f32
    static constexpr uint32_t kMsgHeroDangerDir = 0x568E450B; // BXVector3

    static constexpr uint32_t kGroupLevelRespawn = 0x2000;
    static constexpr uint16_t kGraphType = 264;

    // Construction arguments.
    static constexpr size_t kStartListOffset = 12;
    static constexpr size_t kEndListOffset = 16;
    static constexpr size_t kValueOffset = 20;

    // The danger signal: within this distance, fading to 0 at it.
    static constexpr float kfWarningDist = 6.0f;
    static constexpr float kfWarningSqDist = kfWarningDist * kfWarningDist;
    static constexpr float kfStrengthPerUnit = 0.33333334f;

    explicit AlertManager(const BaseArgs* args);
    ~AlertManager() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    bool HasWarning() const;
    uint32_t GetAlertCount() const { return muiAlertCount; }
    bool IsSuppressed() const { return mbSuppress != 0; }

    static inline GameObjHandle smhAlertManager = kNoGameObjHandle;
    // How far the hero moved in his last web rush away, squared (written by
    // the hero's web rush).
    static inline float smfSqrDistMovedInLastWRAway = 0.0f;

private:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 1,
    };

    void Update(float dt);
    void ClearWarning();
    void OfferWarning(const BXVector3& pos);
    void RegisterGraph(GameObjHandle graph);
    void UnregisterGraph(GameObjHandle graph);
    void RaiseAlert();
    void LowerAlert();

    StaticArray<GameObjHandle, kMaxGraphs> mGraphs;
    BXVector3 mvWarningPos;
    uint8_t mbSuppress = 1;
    uint32_t muiAlertCount = 0;
    GameObjHandle mhMyHandle = kNoGameObjHandle;
};

BaseObject* GLInstanciateAlertManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
