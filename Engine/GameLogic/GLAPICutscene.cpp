#include "Engine/GameLogic/GLAPICutscene.h"

#include "Engine/Animation/ANCutsceneMgr.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Resources/RZCutScene.h"

APICutscene* gpAPICutscene = nullptr;

namespace {

constexpr uint32_t kNoObject = 0xFFFFFFFFu;

// The cutscene of a handle, held for one slot call.
class HeldCutScene {
public:
    explicit HeldCutScene(ResourceHandle handle) : mpCutScene(ANValidation::ValidateCutsceneResource(handle)) {}
    ~HeldCutScene()
    {
        if (mpCutScene != nullptr)
            mpCutScene->Release();
    }
    HeldCutScene(const HeldCutScene&) = delete;
    HeldCutScene& operator=(const HeldCutScene&) = delete;

    const RZCutScene* Get() const { return mpCutScene; }

private:
    RZCutScene* mpCutScene;
};

CutsceneHandle Prepare(const CutscenePlayParams& params)
{
    return gpCutsceneMgrPtr != nullptr ? gpCutsceneMgrPtr->Prepare(&params) : kNoCutsceneHandle;
}

bool IsPrepared(CutsceneHandle handle)
{
    return gpCutsceneMgrPtr != nullptr && gpCutsceneMgrPtr->IsPrepared(handle);
}

uint32_t PlayPrepared(const CutscenePlayPreparedParams& params)
{
    return gpCutsceneMgrPtr != nullptr ? static_cast<uint32_t>(gpCutsceneMgrPtr->PlayPrepared(&params)) : 0;
}

CutsceneHandle Play(const CutscenePlayParams& params)
{
    return gpCutsceneMgrPtr != nullptr ? gpCutsceneMgrPtr->Play(&params) : kNoCutsceneHandle;
}

void Pause(CutsceneHandle handle, bool pause, uint32_t mask)
{
    if (gpCutsceneMgrPtr != nullptr)
        gpCutsceneMgrPtr->Pause(handle, pause, mask);
}

void PauseDeprecated(CutsceneHandle handle, bool pause)
{
    Pause(handle, pause, ANCutsceneMgr::kDefaultPauseMask);
}

void PauseAll(bool pause, uint32_t mask)
{
    if (gpCutsceneMgrPtr != nullptr)
        gpCutsceneMgrPtr->PauseAll(pause, mask);
}

void PauseAllDeprecated(bool pause)
{
    PauseAll(pause, ANCutsceneMgr::kDefaultPauseMask);
}

void StopNew(const CutsceneStopParams& params)
{
    if (gpCutsceneMgrPtr != nullptr)
        gpCutsceneMgrPtr->Stop(params);
}

void Stop(CutsceneHandle handle)
{
    StopNew({{CutsceneStopParams::kTag, sizeof(CutsceneStopParams)}, handle, 0, {}});
}

void StopAll()
{
    if (gpCutsceneMgrPtr != nullptr)
        gpCutsceneMgrPtr->StopAll();
}

void Skip(const CutsceneSkipParams& params)
{
    if (gpCutsceneMgrPtr != nullptr)
        gpCutsceneMgrPtr->Skip(&params);
}

void ExecuteSkipData(const CutscenePlayParams& params)
{
    if (gpCutsceneMgrPtr != nullptr)
        gpCutsceneMgrPtr->ExecuteSkipData(&params);
}

float GetTime(CutsceneHandle handle)
{
    return gpCutsceneMgrPtr != nullptr ? gpCutsceneMgrPtr->GetTime(handle) : 0.0f;
}

void SetSpeed(CutsceneHandle handle, float speed)
{
    if (gpCutsceneMgrPtr != nullptr)
        gpCutsceneMgrPtr->SetSpeed(handle, speed);
}

float GetSpeed(CutsceneHandle handle)
{
    return gpCutsceneMgrPtr != nullptr ? gpCutsceneMgrPtr->GetSpeed(handle) : 0.0f;
}

float GetDuration(ResourceHandle handle)
{
    HeldCutScene held(handle);
    return held.Get() != nullptr ? held.Get()->GetDuration() : 0.0f;
}

uint32_t GetObjCount(ResourceHandle handle)
{
    HeldCutScene held(handle);
    return held.Get() != nullptr ? held.Get()->GetObjectCount() : 0;
}

// The object handle of record i.
uint32_t GetObjByIndex(ResourceHandle handle, uint32_t i)
{
    HeldCutScene held(handle);
    const RZCutScene* cutscene = held.Get();
    if (cutscene == nullptr || i >= cutscene->GetObjectCount())
        return kNoObject;
    return cutscene->GetObjects()[i].mhObject;
}

} // namespace

void GLAPICutscene::InitAPI()
{
    mAPI.Prepare = &Prepare;
    mAPI.IsPrepared = &IsPrepared;
    mAPI.PlayPrepared = &PlayPrepared;
    mAPI.Play = &Play;
    mAPI.Pause_deprecated = &PauseDeprecated;
    mAPI.Stop = &Stop;
    mAPI.Skip = &Skip;
    mAPI.GetTime = &GetTime;
    mAPI.GetDuration = &GetDuration;
    mAPI.SetSpeed = &SetSpeed;
    mAPI.GetSpeed = &GetSpeed;
    mAPI.GetObjCount = &GetObjCount;
    mAPI.GetObjByIndex = &GetObjByIndex;
    mAPI.PauseAll_deprecated = &PauseAllDeprecated;
    mAPI.StopAll = &StopAll;
    mAPI.StopNew = &StopNew;
    mAPI.Pause = &Pause;
    mAPI.PauseAll = &PauseAll;
    mAPI.ExecuteSkipData = &ExecuteSkipData;
}
