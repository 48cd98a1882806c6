// The camera channels a keyframe animation carries beside its bones: a field
// of view, six further scalar channels and two switches, sent to the object
// as message 136 after every read job.
#pragma once

#include <cstdint>

class RZHAnim;
struct ANJobReadKF_OUT;

struct ANCameraKFParams {
    float mfStart = 0.0f;
    float mfEnd = 0.0f;
    float mfStartTime = 0.0f;
    float mfEndTime = 0.0f;
};

struct CameraAnimUpdate_MsgData {
    uint32_t muiFlags;
    // Radians, converted for the screen's aspect.
    float mfFov;
    // Channels 1 to 6.
    float mafChannels[6];
    uint8_t mucSwitchA;
    uint8_t mucSwitchB;
};

class ANCamera {
public:
    static constexpr unsigned int kMsgCameraAnimUpdate = 136;
    // Channels, in the order they are kept.
    enum Channel : unsigned int {
        kFov,
        kChannel5,
        kChannel6,
        kChannel1,
        kChannel2,
        kChannel3,
        kChannel4,
        kChannelCount
    };
    // Flags: bits 0-2 from the animation, then what is active or changed.
    static constexpr uint32_t kFlagsFromAnim = 0x7;
    static constexpr uint32_t kActiveMask = 0xFF8;
    static constexpr uint32_t kSwitchAChanged = 0x400;
    static constexpr uint32_t kSwitchBChanged = 0x800;
    // The animation's flag bits copied into bits 0-2.
    static constexpr unsigned int kAnimFlagsShift = 3;

    // Adds the played animation's camera bits.
    void Initialize(const RZHAnim& animation);
    void Terminate() { muiFlags = 0; }
    // Takes the keys and switches one read job found, then sends the
    // channels' values at the job's time.
    void JobReadKFTerminate(RZHAnim* animation, ANJobReadKF_OUT& out);
    // The channel's active flag.
    static uint32_t ActiveFlag(unsigned int channel);
    // The read job's flag for a key of the channel (0: never read).
    static uint32_t JobFlag(unsigned int channel);

    uint32_t muiFlags = 0;
    ANCameraKFParams maChannels[kChannelCount];
    uint8_t mucSwitchA = 0;
    uint8_t mucSwitchB = 0;

private:
    void ApplySwitches(uint32_t jobFlags);
    void ApplySwitch(uint32_t jobFlags, uint32_t on, uint32_t off, uint8_t& value, uint32_t changed);
    void Send(const ANJobReadKF_OUT& out) const;
};
