// The controller rumble manager: six preset vibration sequences read from
// its arguments and a controller player. On this platform vibration has no
// effect: the manager loads its presets, accepts the rumble actions and
// PlayVibration requests, and plays nothing.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/ControllerRumble/ControllerRumble.h"

namespace ParamDescBlocks {

// One preset: the intensities and curve names of its two channels.
struct ControllerRumbleSequenceArgs : BaseArgs {
    static constexpr size_t kChannel1IntensityOffset = 12;
    static constexpr size_t kChannel0IntensityOffset = 16;
    static constexpr size_t kChannel0CurveOffset = 20;
    static constexpr size_t kChannel1CurveOffset = 24;
};

// A rumble parameter block: the names of the source and listener objects.
struct RumbleParamArgs : BaseArgs {
    static constexpr size_t kSourceOffset = 12;
    static constexpr size_t kListenerOffset = 16;
};

} // namespace ParamDescBlocks

namespace Enums {
enum ControllerShake_e : uint32_t {
    CONTROLLERSHAKE_NONE = 0,
    CONTROLLERSHAKE_COUNT = 8,
};
enum ControllerRumblePriority_e : uint32_t {
    CONTROLLERRUMBLEPRIORITY_LOW = 0,
    CONTROLLERRUMBLEPRIORITY_HIGH = 1,
};
} // namespace Enums

struct RumbleSequenceDefinition {
    RumbleChannel maChannels[RumbleSequenceJob::kChannelCount];

    // Intensities copied; each curve found by its name and its length taken from its range.
    void InitFrom(const ParamDescBlocks::ControllerRumbleSequenceArgs& args);
};

class RumbleManager : public BaseLogic {
public:
    static constexpr uint32_t kPresetCount = Enums::CONTROLLERSHAKE_COUNT;
    static constexpr uint32_t kArgPresetCount = 6;
    // The argument arrays of presets 1 to 6, in preset order.
    static constexpr uint32_t kPresetArrayOffsets[kArgPresetCount] = {32, 28, 24, 20, 16, 12};
    static constexpr uint32_t kGroupMask = 1;
    // Plays the sequence of the rumble parameter block named by the u32 hash.
    static constexpr uint32_t kActionPlayRumble = 0x9B6CE0FFu;
    static constexpr uint32_t kActionAcceptedA = 0xF4174471u;
    static constexpr uint32_t kActionAcceptedB = 0x6BE7B6DBu;
    static constexpr uint32_t kActionParameterOffset = 12;
    static constexpr uint32_t kNoObjectName = 0xFFFFFFFFu;

    explicit RumbleManager(const BaseArgs* args);
    ~RumbleManager() override;

    void Init() override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Does nothing on this platform.
    static void PlayVibration(Enums::ControllerShake_e shake, float intensity, unsigned int pad,
                              Enums::ControllerRumblePriority_e priority);

    void InitGameConstants();
    const ControllerRumble& GetPlayer() const { return mPlayer; }

    static RumbleSequenceDefinition smPresetRumbles[kPresetCount];
    static GameObjHandle smhInstance;
    static bool smbVibrationEnabledDefault;

private:
    void ResolveRumble(uint32_t blockName, GameObjHandle sender);

    ControllerRumble mPlayer;
};

BaseObject* GLInstanciateRumbleManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
