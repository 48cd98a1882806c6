/*
 * Fills the slot table of the Cutscene family with functions that pass each request on to another
 * engine part. Playback slots go through gpCutsceneMgrPtr, which is tested on every call, so
 * without a manager they do nothing or answer 0, false or kNoCutsceneHandle. Slots that read a
 * resource hold it through HeldCutScene, and the two that start from a game object resolve it with
 * GLFirst3dObj. InitAPI has to run before these functions can be reached through the table.
 */
#include "Engine/GameLogic/GLAPICutscene.h"

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANCutScene.h"
#include "Engine/Animation/ANCutSceneObject.h"
#include "Engine/Animation/ANCutsceneMgr.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/GameLogic/GLAPI3dObjWalk.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/Resources/RZCutScene.h"

APICutscene* gpAPICutscene = nullptr;

namespace {

// The answer of GetObjByIndex both for a handle without a cutscene and for an index past the end,
// so a caller can't tell the two apart.
constexpr uint32_t kNoObject = 0xFFFFFFFFu;

// The cutscene of a handle, held for one slot call.
class HeldCutScene {
public:
    // The validated pointer comes with a reference that the destructor gives back. It can be null,
    // so users test Get() first.
    explicit HeldCutScene(ResourceHandle handle) : mpCutScene(ANValidation::ValidateCutsceneResource(handle)) {}
    ~HeldCutScene()
    {
        if (mpCutScene != nullptr)
            mpCutScene->Release();
    }
    // A copy would release the same reference a second time.
    HeldCutScene(const HeldCutScene&) = delete;
    HeldCutScene& operator=(const HeldCutScene&) = delete;

    // Borrowed: valid only while the holder lives, so it must not be kept past the slot call.
    RZCutScene* Get() const { return mpCutScene; }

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
    // The older slot has no mask argument, so the manager's default mask stands in for it.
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
    // The parameter block opens with its tag and its own size, then the handle; the remaining
    // fields are zero or empty.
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
    // The duration is copied into the return value before the holder's destructor releases the
    // cutscene.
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
    // With 3 objects, index 2 is the last one read and index 3 gives kNoObject.
    if (cutscene == nullptr || i >= cutscene->GetObjectCount())
        return kNoObject;
    return cutscene->GetObjects()[i].mhObject;
}

// The cutscene whose object drives the first 3D object of the handle.
CutsceneHandle GetPlayingOnObj(GameObjHandle handle)
{
    GO3dObj* object = GLFirst3dObj(handle, nullptr);
    const ANAnimationHandler* handler = object != nullptr ? object->GetAnimHandler() : nullptr;
    // An object without an animation handler, or whose handler has no cutscene object, counts as
    // not playing.
    if (handler == nullptr || handler->mpCutSceneObject == nullptr)
        return kNoCutsceneHandle;
    return handler->mpCutSceneObject->GetPlayingID();
}

bool GetBoneFirstFramePosition(GameObjHandle handle, uint32_t bone, ResourceHandle cutscene, BUVector3* x,
                               BUVector3* y, BUVector3* z, BUVector3* position)
{
    GO3dObj* object = GLFirst3dObj(handle, nullptr);
    // These tests come before the cutscene is taken, so a bad object or bone costs no reference.
    if (object == nullptr || bone >= object->GetBoneCount() || cutscene == kNoResourceHandle)
        return false;
    HeldCutScene held(cutscene);
    if (held.Get() == nullptr || !held.Get()->IsResLoaded(true))
        return false;
    return ANCutScene::GetBoneFirstFramePosition(object, held.Get(), bone, x, y, z, position) != 0;
}

} // namespace

// Slots are assigned by name, so the order here is free; all 21 are filled.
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
    mAPI.GetPlayingOnObj = &GetPlayingOnObj;
    mAPI.GetObjCount = &GetObjCount;
    mAPI.GetObjByIndex = &GetObjByIndex;
    mAPI.GetBoneFirstFramePosition = &GetBoneFirstFramePosition;
    mAPI.PauseAll_deprecated = &PauseAllDeprecated;
    mAPI.StopAll = &StopAll;
    mAPI.StopNew = &StopNew;
    mAPI.Pause = &Pause;
    mAPI.PauseAll = &PauseAll;
    mAPI.ExecuteSkipData = &ExecuteSkipData;
}
