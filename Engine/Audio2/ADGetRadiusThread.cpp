/*
 * Polls the sound engine in a loop and keeps the latest answer in a list guarded by mLock. Query
 * replaces the list, Take hands out a copy, and the loop empties it after a stop request.
 */
#include "Engine/Audio2/ADGetRadiusThread.h"

#include <nn/os.h>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Audio2/ADSoundEngine.h"

namespace {

// The second between two queries is slept in slices, so a stop is seen soon.
constexpr int64_t kSliceMs = 10;

} // namespace

int ADGetRadiusThread::MainThreadEntryFn()
{
    while (!IsStopRequested()) {
        Query();
        for (int64_t slept = 0; slept < kPeriodMs && !IsStopRequested(); slept += kSliceMs)
            nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(kSliceMs));
    }
    BUScopedLock guard(mLock);
    // Swapping with an empty vector gives the memory back, which clear() would keep.
    std::vector<Radius>().swap(mRadii);
    return 0;
}

void ADGetRadiusThread::Query()
{
    // Asked before the lock is taken, so Take does not wait for the engine's answer.
    const std::vector<ADSoundEngine::SeRadius> answer = ADSoundEngine::GetMaxRadius();
    BUScopedLock guard(mLock);
    mRadii.clear();
    for (const ADSoundEngine::SeRadius& entry : answer)
        mRadii.push_back(Radius{entry.object, entry.radius == 0.0f ? kNoRadius : entry.radius});
}

std::vector<ADGetRadiusThread::Radius> ADGetRadiusThread::Take()
{
    BUScopedLock guard(mLock);
    return mRadii;
}
