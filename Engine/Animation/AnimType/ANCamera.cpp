/*
 * Carries keys from a read job to a camera message. The job's flags select which channels are
 * copied into the kept state, the switches are folded in next, and the state is then sampled at
 * the job's time and sent through the job's handler. Keys and active bits stay between jobs, so a
 * segment read once goes on giving values until a newer key replaces it; Terminate clears the
 * flags but leaves the keys.
 */
#include "Engine/Animation/AnimType/ANCamera.h"

#include <cmath>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/Jobs/ANJobReadKF.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/Resources/RZHAnim.h"

namespace {

// The field of view is converted for a 3:4 screen.
constexpr float kFovAspect = 0.75f;

struct ChannelFlags {
    uint32_t active;
    uint32_t job;
};
// In channel order: field of view, channels 5, 6, 1, 2, 3, 4. Channel 5
// never comes from the stream.
constexpr ChannelFlags kChannelFlags[ANCamera::kChannelCount] = {
    {0x8, 0x40}, {0x100, 0}, {0x200, 0x20}, {0x10, 0x1}, {0x20, 0x2}, {0x40, 0x4}, {0x80, 0x8}};

// Message order of channels 1 to 6.
constexpr unsigned int kMessageChannels[6] = {ANCamera::kChannel1, ANCamera::kChannel2, ANCamera::kChannel3,
                                              ANCamera::kChannel4, ANCamera::kChannel5, ANCamera::kChannel6};

float Value(const ANCameraKFParams& channel, float time)
{
    // An end time of 0 is the state of a channel that has had no key yet, so it yields 0 without
    // interpolating.
    if (channel.mfEndTime <= 0.0f)
        return 0.0f;
    return ANJobsKF::Interpolate(time, channel.mfStartTime, channel.mfEndTime, channel.mfStart, channel.mfEnd);
}

} // namespace

uint32_t ANCamera::ActiveFlag(unsigned int channel)
{
    return kChannelFlags[channel].active;
}

uint32_t ANCamera::JobFlag(unsigned int channel)
{
    return kChannelFlags[channel].job;
}

void ANCamera::Initialize(const RZHAnim& animation)
{
    // Header bits 3 to 5 land on bits 0 to 2: 0x28 gives 5.
    muiFlags |= (animation.GetHeaderFlags() >> kAnimFlagsShift) & kFlagsFromAnim;
}

void ANCamera::ApplySwitches(uint32_t jobFlags)
{
    ApplySwitch(jobFlags, ANJobReadKF_OUT::kSwitchAOn, ANJobReadKF_OUT::kSwitchAOff, mucSwitchA, kSwitchAChanged);
    ApplySwitch(jobFlags, ANJobReadKF_OUT::kSwitchBOn, ANJobReadKF_OUT::kSwitchBOff, mucSwitchB, kSwitchBChanged);
}

// A switch turned on, or off while it was on, raises its changed flag.
void ANCamera::ApplySwitch(uint32_t jobFlags, uint32_t on, uint32_t off, uint8_t& value, uint32_t changed)
{
    // On wins when a job carries both bits, and raises the changed flag even if the switch is
    // already 1.
    if (jobFlags & on) {
        value = 1;
        muiFlags |= changed;
    } else if (jobFlags & off) {
        if (value == 1)
            muiFlags |= changed;
        value = 0;
    }
}

void ANCamera::JobReadKFTerminate(RZHAnim*, ANJobReadKF_OUT& out)
{
    const uint32_t jobFlags = out.muiFlags & (ANJobReadKF_OUT::kCameraKeys | ANJobReadKF_OUT::kSwitches);
    // Once an active or changed bit is up, a job without new keys still sends, because the values
    // move with time.
    if (jobFlags == 0 && (muiFlags & kActiveMask) == 0)
        return;
    for (unsigned int channel = 0; channel < kChannelCount; ++channel) {
        const uint32_t flag = JobFlag(channel);
        if (flag == 0 || (jobFlags & flag) == 0)
            continue;
        maChannels[channel] = out.maCamera[channel];
        muiFlags |= ActiveFlag(channel);
    }
    ApplySwitches(jobFlags);
    Send(out);
}

void ANCamera::Send(const ANJobReadKF_OUT& out) const
{
    CameraAnimUpdate_MsgData message{};
    message.muiFlags = muiFlags;
    const ANCameraKFParams& fov = maChannels[kFov];
    // The tangent needs the half angle: 1.571 in gives about 1.287 out. Without a key the field
    // stays 0 from the initialiser.
    if (fov.mfEndTime > 0.0f)
        message.mfFov = 2.0f * std::atan(kFovAspect * std::tan(Value(fov, out.mfTime) / 2.0f));
    for (unsigned int i = 0; i < 6; ++i)
        message.mafChannels[i] = Value(maChannels[kMessageChannels[i]], out.mfTime);
    message.mucSwitchA = mucSwitchA;
    message.mucSwitchB = mucSwitchB;
    if (out.mpHandler != nullptr)
        out.mpHandler->SendMessage(kMsgCameraAnimUpdate, &message);
}
