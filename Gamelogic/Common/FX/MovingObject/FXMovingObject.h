// A level effect object that travels: it carries one move module, chosen
// by the type of the first parameter block of its game object (or of the
// object it was copied from), and a material-animation chaining module.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/FX/Material/FXMatAnimChainingModule.h"

class FXModule;

class FXMovingObject : public BaseLogic {
public:
    // First parameter-block types and the module each selects.
    static constexpr uint32_t kBlockSpline = 0xFD2F3B8B;
    static constexpr uint32_t kBlockBoneToBone = 0x16C8EC67;
    static constexpr uint32_t kBlockPhysics = 0x402B1E31;

    static constexpr uint32_t kSlotMove = 0;
    static constexpr uint32_t kSlotMaterial = 1;
    static constexpr uint32_t kSlotCount = 2;
    static constexpr uint32_t kMaskEffect = 0x2000;

    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgReset = 0xA7C97DFD;

    explicit FXMovingObject(const BaseArgs* args);
    ~FXMovingObject() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void StartModule();
    FXModule* GetModule() const { return mpModule; }
    FXMatAnimChainingModule& GetMaterialModule() { return mMatAnim; }

private:
    enum State_e : uint32_t { STATE_UNREGISTER = 0, STATE_COUNT = 1 };

    void UpdateUnregister(float dt);
    void OnActivate();
    void Stop();
    void DropModule(uint32_t next);
    void FreeModule();
    void SetTrails(bool enable, bool pause) const;
    template <class Module>
    FXModule* NewModule();

    FXModule* mpModule = nullptr;
    // The spawner that made this object, kept for each new physics module.
    GameObjHandle mhOwner = kNoGameObjHandle;
    FXMatAnimChainingModule mMatAnim;
};

BaseObject* GLInstanciateFXMovingObject(const BaseArgs* args, uint32_t* first, uint32_t* second);
