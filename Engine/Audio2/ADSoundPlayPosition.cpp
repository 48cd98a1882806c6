#include "Engine/Audio2/ADSoundPlayPosition.h"

#include "nn/os.h"
#include "nn/svc.h"

namespace ADSoundPlayPosition {

namespace {

// 0.0001 s in system ticks.
constexpr int64_t kPositionWaitTicks = nn::os::kTickFrequency / 10000;
constexpr unsigned int kMaxPositionAsks = 64;

bool HasEnded(const ADAudioHandleStandIn::HandleRecord& sound)
{
    ADAudioHandleStandIn::HandleRecord now;
    return !ADAudioHandleStandIn::FindHandle(sound.mhHandle, now) ||
           (now.muiFlags & ADAudioHandleStandIn::kHandleEnded) != 0;
}

} // namespace

bool AskExtrapolated(const ADAudioHandleStandIn::HandleRecord& sound, SESoundEngineStandIn::SeTimeMs& ms)
{
    const int64_t start = nn::svc::GetSystemTick();
    for (unsigned int ask = 1;; ++ask) {
        if (SESoundEngineStandIn::GetSourcePlayPosition(sound.muiPlayingId, &ms, true) ==
            SESoundEngineStandIn::kResultSuccess)
            break;
        if (ask >= kMaxPositionAsks || nn::svc::GetSystemTick() - start >= kPositionWaitTicks || HasEnded(sound))
            return false;
        nn::svc::SleepThread(0);
    }
    SESoundEngineStandIn::SeTimeMs played = 0;
    if (SESoundEngineStandIn::GetSourcePlayPosition(sound.muiPlayingId, &played, false) ==
            SESoundEngineStandIn::kResultSuccess &&
        ms > played + kMaxExtrapolationMs)
        ms = played + kMaxExtrapolationMs;
    return true;
}

} // namespace ADSoundPlayPosition
