#include "Engine/GameLogic/GLAPIEngine.h"

#include "BaseUtils/BUTimerBC.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameObj/GOGameObj.h"
#include "nn/svc.h"

APIEngine* gpAPIEngine = nullptr;
GameObjHandle GLAPIEngine::shFileIOErrorHandler = GOGameObj::kNoHandle;

GEEngineMgrImp* GLAPIEngine::Engine()
{
    return spEngineForTest != nullptr ? spEngineForTest : gpEngineMgrPtr;
}

namespace {

GEEngineMgrImp* Engine()
{
    return GLAPIEngine::Engine();
}

void Quit()
{
    if (GEEngineMgrImp* engine = Engine())
        engine->Quit();
}

uint32_t GetFrameCount()
{
    const GEEngineMgrImp* engine = Engine();
    return engine ? engine->GetFrameCounter() : 0;
}

// A handle that resolves nothing keeps the previous handler.
void SetFileIOErrorHandler(GameObjHandle handle, GetObjParams* params)
{
    const GameObjHandle handler = GLFirstObjectHandle(handle, params);
    if (handler != GOGameObj::kNoHandle)
        GLAPIEngine::shFileIOErrorHandler = handler;
}

void GetSysClock(SysTime* out)
{
    if (out != nullptr)
        GEEngineMgrImp::GetSysClock(out);
}

uint32_t DemoGetTimeoutValue()
{
    return 0;
}

void DemoGetLaunchData(unsigned char*&, uint32_t&) {}

Languages_e GetActiveLanguage()
{
    const GEEngineMgrImp* engine = Engine();
    return engine ? engine->GetActiveLanguage() : LANGUAGE_ENGLISH;
}

float GetDeltaTime(DeltaTypes_e type)
{
    const GEEngineMgrImp* engine = Engine();
    if (engine == nullptr)
        return 0.0f;
    switch (type) {
    case DELTA_STEP:
        return engine->GetStep();
    case DELTA_SCALED:
        return engine->GetScaledFrameTime();
    case DELTA_CLAMPED:
        return engine->GetClampedFrameTime();
    case DELTA_REAL:
        return engine->GetRawFrameTime();
    }
    return 0.0f;
}

void QuitAndLaunch(const char*, const unsigned char*, uint32_t) {}

void QuitAndLaunchEx(const char*, uint32_t, const char**) {}

void SetGameName(const char* name)
{
    GEEngineMgrImp* engine = Engine();
    if (engine != nullptr && name != nullptr)
        engine->SetGameName(name);
}

uint32_t GetTVMode()
{
    return GLAPIEngine::kTVMode;
}

// The object to tell is kept by handle: it may go before the change applies.
void SetActiveLanguage(Languages_e language, GameObjHandle handle, GetObjParams* params)
{
    GEEngineMgrImp* engine = Engine();
    if (engine == nullptr)
        return;
    engine->SetLanguageListener(GLFirstObjectHandle(handle, params));
    engine->SetRequestedLanguage(language);
}

uint32_t GetLocale()
{
    return 0;
}

void SetTimeScale(float scale)
{
    if (GEEngineMgrImp* engine = Engine())
        engine->SetTimeScale(scale);
}

float GetTimeScale()
{
    const GEEngineMgrImp* engine = Engine();
    return engine ? engine->GetTimeScale() : 1.0f;
}

bool IsDemo()
{
    return false;
}

void SetGameLogicTarget(GameLogicTargets_e target)
{
    if (GEEngineMgrImp* engine = Engine())
        engine->SetGameLogicTarget(target);
}

bool IsInSingleThreadedState()
{
    return true;
}

uint64_t GetCurrentHardwareTime()
{
    return static_cast<uint64_t>(nn::svc::GetSystemTick());
}

// Multiplied in double: a float tick count loses whole seconds after hours.
float ConvertHardwareTimeToSeconds(uint64_t ticks)
{
    return static_cast<float>(static_cast<double>(ticks) * BUTimerBC::sfInvFrequency);
}

void SetIsInBlockingLoadingScreen(bool blocking)
{
    if (GEEngineMgrImp* engine = Engine())
        engine->SetBlockingLoadingScreen(blocking);
}

uint32_t GetWorkerThreadCount()
{
    return GLAPIEngine::kWorkerThreadCount;
}

uint32_t GetCurrentWorkerThreadIndex()
{
    return 0;
}

bool IsRunningOnEmulation()
{
    return false;
}

} // namespace

void GLAPIEngine::InitAPI()
{
    mAPI.Quit = &Quit;
    mAPI.GetFrameCount = &GetFrameCount;
    mAPI.SetFileIOErrorHandler = &SetFileIOErrorHandler;
    mAPI.GetSysClock = &GetSysClock;
    mAPI.DemoGetTimeoutValue = &DemoGetTimeoutValue;
    mAPI.DemoGetLaunchData = &DemoGetLaunchData;
    mAPI.GetActiveLanguage = &GetActiveLanguage;
    mAPI.GetDeltaTime = &GetDeltaTime;
    mAPI.QuitAndLaunch = &QuitAndLaunch;
    mAPI.QuitAndLaunchEx = &QuitAndLaunchEx;
    mAPI.SetGameName = &SetGameName;
    mAPI.GetTVMode = &GetTVMode;
    mAPI.SetActiveLanguage = &SetActiveLanguage;
    mAPI.GetLocale = &GetLocale;
    mAPI.SetTimeScale = &SetTimeScale;
    mAPI.GetTimeScale = &GetTimeScale;
    mAPI.IsDemo = &IsDemo;
    mAPI.SetGameLogicTarget = &SetGameLogicTarget;
    mAPI.IsInSingleThreadedState = &IsInSingleThreadedState;
    mAPI.GetCurrentHardwareTime = &GetCurrentHardwareTime;
    mAPI.ConvertHardwareTimeToSeconds = &ConvertHardwareTimeToSeconds;
    mAPI.SetIsInBlockingLoadingScreen = &SetIsInBlockingLoadingScreen;
    mAPI.GetWorkerThreadCount = &GetWorkerThreadCount;
    mAPI.GetCurrentWorkerThreadIndex = &GetCurrentWorkerThreadIndex;
    mAPI.IsRunningOnEmulation = &IsRunningOnEmulation;
}
