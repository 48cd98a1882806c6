// Collision materials of the level environment that hurt what touches them
// (an electrified floor, a burning patch): the object marks each material
// damaging for the physics and registers it, with its damage settings, with
// the damage-surface manager, which does the rest. It switches on through an
// anticipation phase and off on an action, keeps whether it is on across
// checkpoints, and fires its lists when the manager reports it damaged the
// hero or another object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class DamageSurface : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_ENABLED = 0, STATE_ANTICIPATION = 1, STATE_DISABLED = 2, STATE_COUNT = 3 };

    // Argument record.
    static constexpr size_t kSurfacesOffset = 12;            // sub-records, below
    static constexpr size_t kOnEnabledOffset = 16;           // action list
    static constexpr size_t kOnDisabledOffset = 20;          // action list
    static constexpr size_t kStartEnabledOffset = 24;        // u32
    static constexpr size_t kOnOtherDamagedOffset = 32;      // action list
    static constexpr size_t kOnHeroDamagedOffset = 36;       // action list
    static constexpr size_t kOnAnticipationStartOffset = 40; // action list
    static constexpr size_t kOnAnticipationEndOffset = 44;   // action list
    static constexpr size_t kAnticipationTimeOffset = 48;    // f32 seconds
    // A surface sub-record: the collision material's name hash, its
    // environment's, and the damage resource's (a parameter block whose first
    // block holds the damage settings; -1 none).
    static constexpr size_t kMaterialOffset = 12;
    static constexpr size_t kEnvironmentOffset = 20;
    static constexpr size_t kDamageOffset = 24;

    static constexpr uint32_t kActionSwitchOn = 0x98669EF1;
    static constexpr uint32_t kActionSwitchOff = 0xA2F8BE06;
    // The argument record was replaced: the surfaces register anew.
    static constexpr uint32_t kMsgArgsReplaced = 18;
    // The material flag the physics reports damaging contacts by, and the
    // one a damaging material loses.
    static constexpr uint32_t kCollisionFlagDamaging = 0x10000;
    static constexpr uint32_t kCollisionFlagCleared = 0x80000;
    // Saved at checkpoints: this word when registered, else 0.
    static constexpr uint32_t kSavedOn = 0xFFFFFFFFu;

    explicit DamageSurface(const BaseArgs* args);
    ~DamageSurface() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    bool IsRegistered() const { return mbRegistered; }

private:
    void EnterEnabled(uint32_t previous);
    void EnterAnticipation(uint32_t previous);
    void UpdateAnticipation(float dt);
    void ExitAnticipation(uint32_t next);
    void EnterDisabled(uint32_t previous);

    void RegisterAllSurfaces();
    void UnregisterAllSurfaces();
    void SwitchOn();
    void Save() const;

    bool mbRegistered = false;
    float mfAnticipationTimer = 0.0f;
};

BaseObject* GLInstanciateDamageSurface(const BaseArgs* args, uint32_t* first, uint32_t* second);
