/*
 * Keeps the language state, frame timing and load factor that the main loop works from.
 * UpdateFrameTime measures and paces a frame, ApplyTimeScale derives the step from it, and
 * UpdateLoadFactor judges frame length on a separate timer. StartFrameTimers has to run before the
 * first measurement.
 */
#include "Engine/GEEngineMgrBC.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "nn/os.h"

namespace {
constexpr float kSlowFrameSeconds = 0.032f;
constexpr float kLoadFactorRise = 0.1f;
constexpr float kLoadFactorFall = 0.01f;
// 252 characters, two commas and the NUL take 255 of the filter's 256 bytes.
constexpr size_t kMaxAssertPrefixLength = 252;
} // namespace

GEEngineMgrBC::GEEngineMgrBC() = default;

// Sets both languages, so UpdateLanguageRequest sees no difference and starts no second reload. A
// deferred call is dropped while an earlier change is still flagged.
void GEEngineMgrBC::SetActiveLanguage(Languages_e language, bool deferred)
{
    RZDiscardableDataLoadingThread& loader = gpResourceMgrPtr->GetDiscardableLoader();
    constexpr uint32_t kRequest = RZDiscardableDataLoadingThread::kStateLanguageChange;
    if (deferred && (loader.muiState.load() & kRequest) != 0)
        return;
    meActiveLanguage = language;
    meRequestedLanguage = language;
    if (deferred) {
        if ((loader.muiState.fetch_or(kRequest) & kRequest) == 0)
            loader.Wake();
        return;
    }
    gpPackageMgrPtr->UpdateActiveLanguage(false);
    gpAudioBankMgrPtr->UpdateActiveLanguage();
}

GOGameObj* GEEngineMgrBC::GetLanguageListener() const
{
    return GOGameObjMgrBC::ResolveHandle(mhLanguageListener, false);
}

void GEEngineMgrBC::SetAssertFilterPrefix(const char* prefix)
{
    if (std::strlen(prefix) > kMaxAssertPrefixLength)
        return;
    std::snprintf(mszAssertFilter, sizeof(mszAssertFilter), ",%s,", prefix);
}

void GEEngineMgrBC::SetConsoleHostName(const char* name)
{
    std::snprintf(mszConsoleHostName, sizeof(mszConsoleHostName), "%s", name != nullptr ? name : "");
}

void GEEngineMgrBC::SetGameName(const char* name)
{
    std::snprintf(mszGameName, sizeof(mszGameName), "%s", name);
}

float GEEngineMgrBC::UpdateFrameTime()
{
    float t = BUTimer::TicksToSeconds(mFrameTimer.Lap());
    if (t < 0.0f)
        t = kMinFrameTime;
    // Truncates to whole milliseconds: a 0.010 s frame leaves 6.67 ms, so it sleeps 6 ms, and the
    // second lap adds the time really slept.
    const int waitMs = static_cast<int>((kMinFrameTime - t) * 1000.0f);
    if (waitMs >= 1) {
        nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(waitMs));
        t += BUTimer::TicksToSeconds(mFrameTimer.Lap());
    }
    mfRawFrameTime = t;
    mfScaledFrameTime = t;
    float clamped = t;
    if (clamped < kMinFrameTime)
        clamped = kMinFrameTime;
    if (clamped > kMaxFrameTime)
        clamped = kMaxFrameTime;
    mfClampedFrameTime = clamped;
    return clamped;
}

void GEEngineMgrBC::SetTimeScale(float scale)
{
    // Written as a negation so that NaN, which fails every comparison, is rejected too.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return;
    mfRequestedTimeScale = scale;
}

void GEEngineMgrBC::ApplyTimeScale()
{
    mfTimeScale = mfRequestedTimeScale;
    // A raw frame of 0.2 s at scale 0.5 gives a step of 0.1 * 0.5 = 0.05 s, but a scaled frame
    // time of 0.1 s.
    mfStep = mfClampedFrameTime * mfTimeScale;
    mfScaledFrameTime = mfRawFrameTime * mfTimeScale;
}

void GEEngineMgrBC::UpdateLoadFactor(bool hold)
{
    const float duration = mFrameDurationTimer.GetElapsedSeconds();
    // Rises ten times faster than it falls: about five slow frames go from 1.0 to 1.5, and about
    // fifty others lead back.
    if (!hold && duration > kSlowFrameSeconds)
        mfLoadFactor += kLoadFactorRise;
    else
        mfLoadFactor -= kLoadFactorFall;
    if (mfLoadFactor > kMaxLoadFactor)
        mfLoadFactor = kMaxLoadFactor;
    if (mfLoadFactor <= kMinLoadFactor)
        mfLoadFactor = kMinLoadFactor;
    mFrameDurationTimer.Restart();
}

void GEEngineMgrBC::StartFrameTimers()
{
    mFrameTimer.Start();
    mFrameDurationTimer.Start();
}
