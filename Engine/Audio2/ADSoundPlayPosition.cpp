/*
 * Polls for an extrapolated play position, yielding between tries, then caps it against the plain
 * one.
 */
#include "Engine/Audio2/ADSoundPlayPosition.h"

#include "Engine/Audio2/ADAudioHandle.h"
#include "nn/os.h"
#include "nn/svc.h"

namespace ADSoundPlayPosition {

namespace {

// 0.0001 s in system ticks.
constexpr int64_t kPositionWaitTicks = nn::os::kTickFrequency / 10000;
constexpr unsigned int kMaxPositionAsks = 64;

} // namespace

bool AskExtrapolated(const ADAudioHandle& sound, ADSoundEngine::SeTimeMs& ms)
{
    const int64_t start = nn::svc::GetSystemTick();
    for (unsigned int ask = 1;; ++ask) {
        if (ADSoundEngine::GetSourcePlayPosition(sound.GetPlayingId(), &ms, true) == ADSoundEngine::kResultSuccess)
            break;
        // Tested only after a failed ask, so even an ended sound is asked once.
        if (ask >= kMaxPositionAsks || nn::svc::GetSystemTick() - start >= kPositionWaitTicks || sound.HasEnded())
            return false;
        nn::svc::SleepThread(0);
    }
    ADSoundEngine::SeTimeMs played = 0;
    // With played at 1000, an ms of 1700 becomes 1500; if the plain ask fails, ms stays uncapped.
    if (ADSoundEngine::GetSourcePlayPosition(sound.GetPlayingId(), &played, false) == ADSoundEngine::kResultSuccess &&
        ms > played + kMaxExtrapolationMs)
        ms = played + kMaxExtrapolationMs;
    return true;
}

} // namespace ADSoundPlayPosition
