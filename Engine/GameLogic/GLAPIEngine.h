// The Engine family of the engine API (25 slots on this platform): the
// engine manager's clock and frame data, the time scale, the language,
// quitting, the object told of file errors and a few flags. Slots that
// belong to other platforms answer constants.
#pragma once

#include <cstdint>

#include "Engine/GELanguages.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"

class GEEngineMgrImp;
struct GetObjParams;
struct SysTime;

// The frame time GetDeltaTime answers.
enum DeltaTypes_e : unsigned int {
    DELTA_STEP = 0,    // the clamped frame time times the time scale
    DELTA_SCALED = 1,  // the measured frame time times the time scale
    DELTA_CLAMPED = 2, // the clamped frame time
    DELTA_REAL = 3,    // the measured frame time
};

// What the game logic runs for; the engine only keeps it.
enum GameLogicTargets_e : uint8_t {
    GAMELOGIC_TARGET_DEFAULT = 1,
};

// clang-format off
#define APIEngine_SLOTS(S)                                                                                            \
    S(void, Quit, ())                                                                                               \
    S(uint32_t, GetFrameCount, ())                                                                                  \
    S(void, SetFileIOErrorHandler, (GameObjHandle, GetObjParams*))                                                  \
    S(void, GetSysClock, (SysTime*))                                                                                \
    S(uint32_t, DemoGetTimeoutValue, ())                                                                            \
    S(void, DemoGetLaunchData, (unsigned char*&, uint32_t&))                                                        \
    S(Languages_e, GetActiveLanguage, ())                                                                           \
    S(float, GetDeltaTime, (DeltaTypes_e))                                                                          \
    S(void, QuitAndLaunch, (const char*, const unsigned char*, uint32_t))                                           \
    S(void, QuitAndLaunchEx, (const char*, uint32_t, const char**))                                                 \
    S(void, SetGameName, (const char*))                                                                             \
    S(uint32_t, GetTVMode, ())                                                                                      \
    S(void, SetActiveLanguage, (Languages_e, GameObjHandle, GetObjParams*))                                         \
    S(uint32_t, GetLocale, ())                                                                                      \
    S(void, SetTimeScale, (float))                                                                                  \
    S(float, GetTimeScale, ())                                                                                      \
    S(bool, IsDemo, ())                                                                                             \
    S(void, SetGameLogicTarget, (GameLogicTargets_e))                                                               \
    S(bool, IsInSingleThreadedState, ())                                                                            \
    S(uint64_t, GetCurrentHardwareTime, ())                                                                         \
    S(float, ConvertHardwareTimeToSeconds, (uint64_t))                                                              \
    S(void, SetIsInBlockingLoadingScreen, (bool))                                                                   \
    S(uint32_t, GetWorkerThreadCount, ())                                                                           \
    S(uint32_t, GetCurrentWorkerThreadIndex, ())                                                                    \
    S(bool, IsRunningOnEmulation, ())
// clang-format on
GLAPI_DECLARE_TABLE(APIEngine, APIEngine_SLOTS)

inline constexpr char APIEngineName[] = "Engine";

class GLAPIEngine : public GLBaseAPI_t<APIEngine, APIEngineName> {
public:
    static constexpr unsigned kPlatformSlotCount = 25;
    static_assert(APIEngine::kSlotCount == kPlatformSlotCount);
    static constexpr uint32_t kTVMode = 1;
    static constexpr uint32_t kWorkerThreadCount = 1;

    void InitAPI() override;

    // The object that hears of failed package loads (message 13), -1 for none.
    static GameObjHandle GetFileIOErrorHandler() { return shFileIOErrorHandler; }
    static GameObjHandle shFileIOErrorHandler;

    // Test seam: the slots act on this engine manager instead of the
    // running one.
    static void SetEngineForTest(GEEngineMgrImp* engine) { spEngineForTest = engine; }
    // The engine manager the slots act on; null before the engine exists.
    static GEEngineMgrImp* Engine();

private:
    static inline GEEngineMgrImp* spEngineForTest = nullptr;
};

extern APIEngine* gpAPIEngine;
