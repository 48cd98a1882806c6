// The pad of the hero's fixture level, which carries none of the game's
// front end or its input setup: on Init it becomes the engine's logic-input
// receiver, opens every input mask, and then each frame copies the circle
// pad, the A, X, Y, R and L buttons and a touch of the lower screen into the logic inputs
// the hero reads (jump, interaction, attack, web swing, web rush, dodge), and the +Control Pad into the
// camera stick's. It fills the menu inputs the pause screens read too: the
// +Control Pad moves, A chooses, B goes back and START pauses; the touch
// point the touch buttons follow (a touch on one is not a dodge, and the
// inputs they force reach the logic inputs); and the hub's city map's: the circle pad
// scrolls it and the +Control Pad picks its places. Its end
// gives the logic inputs back to the game's input manager.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct INInputMsgData;

class SampleHeroPad : public BaseLogic {
public:
    // The hero's logic inputs: the stick's two axes, jump, web swing,
    // interaction and web rush; the camera stick's two axes, which the
    // game's cameras read; attack, which his combat reads.
    static constexpr uint32_t kInputMoveX = 51;
    static constexpr uint32_t kInputMoveY = 52;
    static constexpr uint32_t kInputJump = 53;
    static constexpr uint32_t kInputWebSwing = 54;
    static constexpr uint32_t kInputInteract = 57;
    static constexpr uint32_t kInputWebRush = 60;
    static constexpr uint32_t kInputCameraX = 67;
    static constexpr uint32_t kInputCameraY = 68;
    static constexpr uint32_t kInputAttack = 79;
    // Dodge: the rush selector's dodge, the drop off a perch, a boss's
    // finisher (B goes back in menus and plays a course's own scenes).
    static constexpr uint32_t kInputDodge = 80;
    // The touch point: down, and where (pixels of the lower screen).
    static constexpr uint32_t kInputTouch = 2;
    static constexpr uint32_t kInputTouchX = 3;
    static constexpr uint32_t kInputTouchY = 4;
    // The city map's scroll and its pick between places.
    static constexpr uint32_t kInputMapScrollX = 30;
    static constexpr uint32_t kInputMapScrollY = 31;
    static constexpr uint32_t kInputMapPickX = 33;
    static constexpr uint32_t kInputMapPickY = 34;
    static constexpr uint32_t kInputCount = kInputDodge + 1;
    static constexpr uint32_t kAllMasks = 0xFFFFFFFFu;

    explicit SampleHeroPad(const BaseArgs* args);
    ~SampleHeroPad() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Pad 0's stick, A, X, Y, R, L, touch and +Control Pad into the logic inputs, and
    // its +Control Pad, A, B and START into the menu inputs; nothing without
    // a pad or with too few logic inputs.
    static void FillLogicInputs(const INInputMsgData& input);
    // The inputs the game's input manager holds forced for one update.
    static void ApplyForcedInputs(const INInputMsgData& input);
};
