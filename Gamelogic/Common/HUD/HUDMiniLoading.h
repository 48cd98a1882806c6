// The small blocking-load indicator: a text and a 3D emblem turning about
// the vertical axis, shown while the game pauses for a short load.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUD.h"

struct BaseArgs;

class HUDMiniLoading : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        // The only state with functions attached; STATE_IDLE does nothing, and the hiding is done
        // on leaving this one.
        STATE_ENABLED = 1,
        STATE_COUNT = 2,
    };

    static constexpr uint32_t kRootName = 0x8C821C88u;
    static constexpr uint32_t kEmblemName = 0x3C1A70B8u;
    static constexpr uint32_t kTextName = 0x2880F8D8u;
    static constexpr uint32_t kStringName = 0xC2D35336u;
    // Argument offset of the turn rate in turns per second.
    static constexpr uint32_t kArgTurnRate = 12;
    static constexpr uint32_t kEmblemRenderCamMask = 15;

    static constexpr uint32_t kMsgActivate = 0x705598E1u;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6Cu;
    static constexpr uint32_t kMsgIsEnabled = 0x4BE96FA2u; // bool out
    static constexpr uint32_t kActionEnable = 0x5D1D4B4Bu;
    static constexpr uint32_t kActionDisable = 0x950CC8CCu;
    // Marks that no pause flag is held; EnterEnabled and ExitEnabled both test for it.
    static constexpr unsigned int kNotHeld = 0xFFFFFFFFu;

    explicit HUDMiniLoading(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void EnterEnabled(uint32_t other);
    void UpdateEnabled(float dt);
    void ExitEnabled(uint32_t other);

    float GetAngle() const { return mfAngle; }
    float GetTurnRate() const { return mfTurnRate; }
    unsigned int GetPauseFlag() const { return muiPauseFlag; }

private:
    // Shared by the activate message and the enable action, so both switch the object on before
    // changing state.
    void Enable();

    HUD mRoot;
    HUD mEmblemWindow;
    HUD mText;
    StringHandle mhText = 0;
    // Stays kNoGameObjHandle when the window has no 3D object; the state functions then skip the
    // emblem work.
    GameObjHandle mhEmblem = kNoGameObjHandle;
    BUVector3 mBaseX{1.0f, 0.0f, 0.0f};
    BUVector3 mBaseY{0.0f, 1.0f, 0.0f};
    // With mBaseY, the axis that UpdateEnabled turns; mBaseX is only filled by GetPos, and SetPos
    // is given just the other two.
    BUVector3 mBaseZ{0.0f, 0.0f, 1.0f};
    // Radians since the enabled state was entered, set back to 0 there when an emblem exists.
    float mfAngle = 0.0f;
    float mfTurnRate = 0.0f;
    unsigned int muiPauseFlag = kNotHeld;
};

BaseObject* GLInstanciateHUDMiniLoading(const BaseArgs* args, uint32_t* first, uint32_t* second);
