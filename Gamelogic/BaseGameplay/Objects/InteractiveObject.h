// A level object the hero can use: it carries one interactive-object module
// (a web sensor for the web-sensor interaction block) and keeps whether it
// was used across checkpoints.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

class InteractiveObjectModule;
struct BaseArgs;

class InteractiveObject : public BaseLogic {
public:
    // Group bits of the checkpoint and after-respawn notices.
    static constexpr uint32_t kGroupBits = 0x108000;
    static constexpr uint32_t kModuleSlot = 0;
    // Bytes of the record kept across checkpoints: the module's done word.
    static constexpr uint32_t kSavedSize = 4;
    // A first auto-deactivation distance above this means "unlimited".
    static constexpr float kfUnlimitedDeactivation = 100000.0f;
    // Added to the interaction radius for the deactivation distance.
    static constexpr float kfRadiusMargin = 5.0f;

    explicit InteractiveObject(const BaseArgs* args);
    ~InteractiveObject() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    InteractiveObjectModule* GetModule() const { return mpModule; }
    bool IsWebSensor() const { return mbWebSensor; }

private:
    void InitAutoDeactivate();
    void SaveCheckpoint();

    InteractiveObjectModule* mpModule = nullptr;
    const uint8_t* mpSaved = nullptr;
    bool mbWebSensor = false;
};

BaseObject* GLInstanciateInteractiveObject(const BaseArgs* args, uint32_t* first, uint32_t* second);
