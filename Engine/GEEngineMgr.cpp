/*
 * Runs the engine from start to end: Run builds the engine object, whose constructor builds the
 * managers, then calls Init, MainLoop and Terminate. MainLoop loads the main package and repeats
 * RunPass until the quit flag is set. The frame time measured at the end of one pass becomes the
 * step of the next, which RunSimulationPhases hands to the managers in a fixed order. Managers are
 * reached through global pointers, so these methods depend on construction having run and on
 * DestroyManagers not having run yet. The static checks near the end judge a caller by its logic
 * instance and the loading state of the owner's package.
 */
#include "Engine/GEEngineMgr.h"

#include <cstdlib>
#include <new>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "BaseUtils/Multithread/BUThreadBC.h"
#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "BaseUtils/Noise/BUPerlinNoise.h"
#include "Engine/3ds/GEStreetPassMgr.h"
#include "Engine/Animation/ANAnimJobsMgr.h"
#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANCutsceneMgr.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowsMgrBC.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Input/INInputMgr.h"
#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Memory/MMNode.h"
#include "Engine/Movie/MVMovieMgr.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/NavMesh/NMNavMeshMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Engine/Physic/SBSoftBodyMgr.h"
#include "Engine/Profile/PFProfileMgr.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/SaveGame/SGSaveGameMgrImp.h"
#include "Engine/Streaming/STStreamMgr.h"
#include "nn/os.h"

// Every manager lives in a static buffer of its own and is reached through
// its global pointer, set on construction and cleared on destruction.
#define GE_MANAGER_STORAGE(Class, Buf, Ptr)                                                                            \
    alignas(Class) unsigned char Buf[sizeof(Class)];                                                                   \
    Class* Ptr = nullptr

// Only raw storage is reserved here, so no manager constructor runs during static initialisation;
// Run and ConstructManagers build the objects later, in an explicit order.
alignas(GEEngineMgr) unsigned char guiEngineMgrBuf[sizeof(GEEngineMgr)];
GEEngineMgr* gpEngineMgrPtr = nullptr;
GE_MANAGER_STORAGE(SGSaveGameMgrImp, guiSaveGameMgrBuf, gpSaveGameMgrPtr);
GE_MANAGER_STORAGE(STStreamMgr, guiStreamMgrBuf, gpStreamMgrPtr);
GE_MANAGER_STORAGE(PKPackageMgr, guiPackageMgrBuf, gpPackageMgrPtr);
GE_MANAGER_STORAGE(NMNavMeshMgr, guiNavMeshMgrBuf, gpNavMeshMgrPtr);
GE_MANAGER_STORAGE(INInputMgr, guiInputMgrBuf, gpInputMgrPtr);
GE_MANAGER_STORAGE(GRGraphicsMgr, guiGraphicsMgrBuf, gpGraphicsMgrPtr);
GE_MANAGER_STORAGE(ADAudioOcclusionMgr, guiAudioOcclusionMgrBuf, gpAudioOcclusionMgrPtr);
GE_MANAGER_STORAGE(ADAudio2Mgr, guiAudio2MgrBuf, gpAudio2MgrPtr);
GE_MANAGER_STORAGE(ADAudioBankMgr, guiAudioBankMgrBuf, gpAudioBankMgrPtr);
GE_MANAGER_STORAGE(RZResourceMgr, guiResourceMgrBuf, gpResourceMgrPtr);
GE_MANAGER_STORAGE(GLLogicMgr, guiLogicMgrBuf, gpLogicMgrPtr);
GE_MANAGER_STORAGE(GLParamBlockMgr, guiParamBlockMgrBuf, gpParamBlockMgrPtr);
GE_MANAGER_STORAGE(GOGameObjMgr, guiGameObjMgrBuf, gpGameObjMgrPtr);
GE_MANAGER_STORAGE(HUDMgrImp, guiHUDMgrBuf, gpHUDMgrPtr);
GE_MANAGER_STORAGE(HUDTxtMgrImp, guiHUDTxtMgrBuf, gpHUDTxtMgrPtr);
GE_MANAGER_STORAGE(PSPhysicMgr, guiPhysicMgrBuf, gpPhysicMgrPtr);
GE_MANAGER_STORAGE(PSRaycastMgrBC, guiRaycastMgrBuf, gpRaycastMgrPtr);
GE_MANAGER_STORAGE(SBSoftBodyMgr, guiSoftBodyMgrBuf, gpSoftBodyMgrPtr);
GE_MANAGER_STORAGE(ANAnimationMgr, guiAnimationMgrBuf, gpAnimationMgrPtr);
GE_MANAGER_STORAGE(ANAnimJobsMgr, guiAnimJobsMgrBuf, gpAnimJobsMgrPtr);
GE_MANAGER_STORAGE(ANCutsceneMgr, guiCutsceneMgrBuf, gpCutsceneMgrPtr);
GE_MANAGER_STORAGE(GRCameraMgr, guiCameraMgrBuf, gpCameraMgrPtr);
GE_MANAGER_STORAGE(MTThreadMgr, guiThreadMgrBuf, gpThreadMgrPtr);
GE_MANAGER_STORAGE(BUThreadDataMgr, guiThreadDataMgrBuf, gpThreadDataMgr);
#undef GE_MANAGER_STORAGE

// Unlike the buffers above, this object comes from the heap and may be absent, so each use has to
// test the pointer.
MVMovieMgr* gpMovieMgr = nullptr;
unsigned int uiRenderCount = 0;
uint32_t guiMainThreadID = 0;

namespace {
constexpr unsigned kThreadExtraStackSize = 180;
// A multiple of 16, the float spacing at this size, so the value is held exactly. A 1/60 s frame
// is about 4,468,531 ticks.
constexpr float kTickFrequency = 268111856.0f;
// Package indices from this value up mean that an object has no package; 4095 is the last one
// looked up.
constexpr uint32_t kNoPackageIndex = 4096;
constexpr unsigned kMessageLanguageSwitched = 88;
constexpr unsigned kNoRequester = 0xFFFFFFFFu;
constexpr auto kDrainSleep = nn::os::TimeSpan::FromMilliSeconds(10);
// Slept three times in a pass, at least 0.9 ms in all, which gives other threads a chance to run.
constexpr auto kWorkerSleep = nn::os::TimeSpan::FromMicroSeconds(300);

// Runs the destructor in place and frees nothing, as the storage is a static buffer; heap objects
// also need a Free. The pointer is cleared only after the destructor returns, so code called from
// the destructor still sees it set. A null pointer is skipped, which makes a second call harmless.
template <typename T>
void Destroy(T*& manager)
{
    if (!manager)
        return;
    manager->~T();
    manager = nullptr;
}
} // namespace

bool GEEngineMgr::Run()
{
    // Comes first because the constructor below already allocates the movie manager through
    // gpMemoryMgr.
    gpMemoryMgr->PostInitHeap();
    // The pointer is assigned after the constructor returns, so manager constructors cannot rely
    // on gpEngineMgrPtr.
    gpEngineMgrPtr = new (guiEngineMgrBuf) GEEngineMgr();
    const bool initialised = gpEngineMgrPtr->Init();
    if (initialised)
        gpEngineMgrPtr->MainLoop();
    // Also runs after a failed Init, so teardown meets managers that were constructed but never
    // initialised.
    gpEngineMgrPtr->Terminate();
    return initialised;
}

// The process-wide stack size, CRC table and timer frequency are set before the managers, whose
// constructors may then depend on them.
GEEngineMgr::GEEngineMgr()
{
    BUThreadBC::SetExtraStackSize(kThreadExtraStackSize);
    BUCrcInitTable();
    BUTimerBC::SetFrequency(kTickFrequency);
    ConstructManagers();
}

// Construction only; start-up that can fail waits for Init. Each pointer is set as its constructor
// returns, so a later constructor can reach earlier managers but not the other way round.
void GEEngineMgr::ConstructManagers()
{
    gpSaveGameMgrPtr = new (guiSaveGameMgrBuf) SGSaveGameMgrImp();
    gpStreamMgrPtr = new (guiStreamMgrBuf) STStreamMgr();
    gpPackageMgrPtr = new (guiPackageMgrBuf) PKPackageMgr();
    gpNavMeshMgrPtr = new (guiNavMeshMgrBuf) NMNavMeshMgr();
    gpInputMgrPtr = new (guiInputMgrBuf) INInputMgr();
    gpGraphicsMgrPtr = new (guiGraphicsMgrBuf) GRGraphicsMgr();
    gpAudioOcclusionMgrPtr = new (guiAudioOcclusionMgrBuf) ADAudioOcclusionMgr();
    gpAudio2MgrPtr = new (guiAudio2MgrBuf) ADAudio2Mgr();
    gpAudioBankMgrPtr = new (guiAudioBankMgrBuf) ADAudioBankMgr();
    gpResourceMgrPtr = new (guiResourceMgrBuf) RZResourceMgr();
    gpLogicMgrPtr = new (guiLogicMgrBuf) GLLogicMgr();
    gpParamBlockMgrPtr = new (guiParamBlockMgrBuf) GLParamBlockMgr();
    gpGameObjMgrPtr = new (guiGameObjMgrBuf) GOGameObjMgr();
    gpHUDMgrPtr = new (guiHUDMgrBuf) HUDMgrImp();
    gpHUDTxtMgrPtr = new (guiHUDTxtMgrBuf) HUDTxtMgrImp();
    gpPhysicMgrPtr = new (guiPhysicMgrBuf) PSPhysicMgr();
    gpRaycastMgrPtr = new (guiRaycastMgrBuf) PSRaycastMgrBC();
    // Object shadows follow the ground through the ray-cast manager.
    GR3dObjShadowsMgrBC::smpfnGroundRay = &PSRaycastMgrBC::GroundRay;
    gpSoftBodyMgrPtr = new (guiSoftBodyMgrBuf) SBSoftBodyMgr();
    // On the heap: when it cannot be had, movies are off.
    void* movies = gpMemoryMgr->Alloc(sizeof(MVMovieMgr), 16, MEMHEAP_MAIN, 0);
    gpMovieMgr = movies != nullptr ? new (movies) MVMovieMgr() : nullptr;
    gpAnimationMgrPtr = new (guiAnimationMgrBuf) ANAnimationMgr();
    gpAnimJobsMgrPtr = new (guiAnimJobsMgrBuf) ANAnimJobsMgr();
    gpCutsceneMgrPtr = new (guiCutsceneMgrBuf) ANCutsceneMgr();
    gpCameraMgrPtr = new (guiCameraMgrBuf) GRCameraMgr();
}

// Stops at the first step that reports failure or finds the quit flag set, leaving the later steps
// undone. Run then skips the main loop but still calls Terminate.
bool GEEngineMgr::Init()
{
    StaticInitContainers();
    // A missing profiler would be called every frame: without it the engine
    // does not start.
    void* profiler = gpMemoryMgr->Alloc(sizeof(PFProfileMgr), 16, MEMHEAP_MAIN, 0);
    if (!profiler)
        return false;
    gpProfileMgr = new (profiler) PFProfileMgr();
    // The fixed seed makes rand repeat the same sequence on each start.
    std::srand(1);
    // Stores the caller's id, so Init has to run on the thread that will run MainLoop.
    guiMainThreadID = nn::os::Thread::GetCurrentId();
    if (IsQuit())
        return false;
    gpThreadMgrPtr = reinterpret_cast<MTThreadMgr*>(guiThreadMgrBuf);
    // Both are stateless: their storage is static, as the engine restarts
    // in tests.
    gpThreadDataMgr = reinterpret_cast<BUThreadDataMgr*>(guiThreadDataMgrBuf);
    if (!gpStreamMgrPtr->Init())
        return false;
    if (!gpResourceMgrPtr->Init())
        return false;
    if (!gpInputMgrPtr->Init())
        return false;
    gpAnimationMgrPtr->Init();
    gpGraphicsMgrPtr->Init();
    gpPhysicMgrPtr->Init();
    // The three calls above are not tested for a result, so the quit flag is what can stop
    // start-up here.
    if (IsQuit())
        return false;
    if (!gpAudio2MgrPtr->Init())
        return false;
    GEEngineMgrImp::Init();
    if (IsQuit())
        return false;
    // Having no movie manager is accepted, but one that exists and fails to start ends Init.
    if (gpMovieMgr && !gpMovieMgr->Init())
        return false;
    BUPerlinNoise::Init();
    BUDbvtNodePool::StaticInit();
    return true;
}

// Blocks until the main package can be activated or its load has failed. The first wait lasts
// while the package is queued; the second also pumps the package manager, because no pass is
// running yet to do it.
void GEEngineMgr::LoadMainPackage()
{
    constexpr uint32_t kMain = PKPackageMgr::kMainPackage;
    gpPackageMgrPtr->LoadPackage(kMain, kNoRequester, 0, LOADING_PRIORITY_URGENT);
    gpPackageMgrPtr->ProcessLoadQueue(false);
    PKPackage* package = gpPackageMgrPtr->GetPackage(kMain);
    // A lambda, so each poll reads the state afresh. A null package counts as failed, which skips
    // the first wait and leads to the quit below.
    const auto state = [package] { return package ? package->GetState() : PKPackage::kStateFailed; };
    while ((state() & PKPackage::kStateQueued) && !(state() & PKPackage::kStateFailed))
        nn::os::Thread::Sleep(kDrainSleep);
    gpStreamMgrPtr->SetStateFlags(STStreamMgr::kStateMainPackageLoaded);
    // Quitting here keeps MainLoop from running a single pass, and the package is not activated.
    if (state() & PKPackage::kStateFailed) {
        GEEngineMgrBC::Quit();
        return;
    }
    constexpr uint32_t kReady = PKPackage::kStateLoaded | PKPackage::kStatePostInitialised;
    // Ends once the package has left the queue and at least one of the two ready bits is set. The
    // zero step means no simulation time passes meanwhile.
    while ((state() & PKPackage::kStateQueued) || !(state() & kReady)) {
        gpPackageMgrPtr->Update(0.0f, true);
        nn::os::Thread::Sleep(kDrainSleep);
    }
    gpPackageMgrPtr->ActivatePackage(kMain);
}

void GEEngineMgr::MainLoop()
{
    SetEngineState(ENGINE_STATE_NONE);
    gpAudioBankMgrPtr->StartStreamingSamplesParsing();
    LoadMainPackage();
    // Started after the load, or the first frame would include the whole load time. The
    // UpdateFrameTime that follows gives the first pass a clamped time of at least 1/60 s; without
    // it the clamped time, and so mfStep, would be 0 and that pass would skip its simulation.
    StartFrameTimers();
    UpdateFrameTime();
    while (!IsQuit())
        RunPass();
    DrainSounds();
}

// One frame: simulation, rendering, audio, streaming and finally timing, whose result serves the
// next pass.
void GEEngineMgr::RunPass()
{
    mbFrameUpdate = true;
    UpdateLanguageRequest();
    // Has to precede the step test and the users of mfScaledFrameTime, which UpdateFrameTime left
    // unscaled.
    ApplyTimeScale();
    // Only the simulation depends on a positive step; rendering, audio, streaming and timing run
    // in each pass.
    if (mfStep > 0.0f)
        RunSimulationPhases();
    nn::os::Thread::Sleep(kWorkerSleep);
    SetEngineState(ENGINE_STATE_RENDER);
    gpGraphicsMgrPtr->Render();
    ++uiRenderCount;
    nn::os::Thread::Sleep(kWorkerSleep);
    gpRaycastMgrPtr->LaunchRaycastJobs();
    SetEngineState(ENGINE_STATE_ZONES);
    gpGameObjMgrPtr->ProcessZonePendingRegister();
    // Audio takes the unclamped time: after a 0.3 s stall at scale 1 it is given 0.3 s, while the
    // simulation step is held at 0.1 s.
    gpAudio2MgrPtr->Update(mfScaledFrameTime);
    gpStreamMgrPtr->Update();
    gpMemoryMgr->Update();
    // Restarts the duration timer ahead of the sleep in UpdateFrameTime, so that sleep counts
    // towards the duration measured in the next pass.
    UpdateLoadFactor(gpGraphicsMgrPtr->GetLoadFactorHold());
    // Overwrites mfScaledFrameTime with an unscaled value, so users of the scaled time have to run
    // before this line.
    UpdateFrameTime();
    gpProfileMgr->Update();
    ++muiFrameCounter;
    nn::os::Thread::Sleep(kWorkerSleep);
}

// Handles activations before kills. The first call of a frame forces the kills, the three later
// ones do not. The phase word is left at ENGINE_STATE_REQUESTS, so the caller sets the next phase
// itself.
void GEEngineMgr::ProcessRequests(bool forceKills)
{
    SetEngineState(ENGINE_STATE_REQUESTS);
    gpGameObjMgrPtr->ProcessActivationRequests();
    gpGameObjMgrPtr->ProcessKillRequests(forceKills);
}

// The order is the contract between the managers: requests and packages settle what exists before
// input and logic run, and objects are updated before physics and graphics. Each of the three
// flushes of posted messages follows a ProcessRequests call, so pending activations and kills are
// handled before the messages go out.
void GEEngineMgr::RunSimulationPhases()
{
    const float step = mfStep;
    ProcessRequests(true);
    SetEngineState(ENGINE_STATE_PACKAGES);
    gpPackageMgrPtr->Update(step, false);
    SetEngineState(ENGINE_STATE_INPUT);
    gpInputMgrPtr->Update(step);
    SetEngineState(ENGINE_STATE_REQUESTS);
    // Delayed messages go out before the logic update, so what they change is visible to logic in
    // the same pass.
    gpLogicMgrPtr->ProcessPostedDelayedMessages(step, mfScaledFrameTime, mfTimeScale, muiFrameCounter);
    SetEngineState(ENGINE_STATE_LOGIC);
    gpLogicMgrPtr->Update(step);
    SetEngineState(ENGINE_STATE_POST_LOGIC);
    gpLogicMgrPtr->ProcessPostLogicUpdates();
    ProcessRequests(false);
    gpLogicMgrPtr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
    SetEngineState(ENGINE_STATE_MOVIES);
    // Movies take the same unclamped time as audio, which keeps both on one clock through a long
    // frame.
    if (gpMovieMgr)
        gpMovieMgr->Update(mfScaledFrameTime);
    gpGameObjMgrPtr->Update(step);
    // From here until the next pass begins, IsInFrameUpdate returns false, so physics, graphics
    // and rendering count as outside the update.
    mbFrameUpdate = false;
    ProcessRequests(false);
    gpLogicMgrPtr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_1);
    SetEngineState(ENGINE_STATE_SAVEGAME);
    gpSaveGameMgrPtr->Update(step);
    SetEngineState(ENGINE_STATE_RESOURCES);
    gpResourceMgrPtr->Update(step);
    SetEngineState(ENGINE_STATE_PHYSICS);
    // The animation work is split around the physics step: one half runs before it, the other can
    // use its results.
    gpGameObjMgrPtr->UpdatePrePhysicAnim(step);
    gpPhysicMgrPtr->Update(step);
    gpGameObjMgrPtr->UpdatePostPhysicAnim(step);
    ProcessRequests(false);
    gpLogicMgrPtr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
    SetEngineState(ENGINE_STATE_GRAPHICS);
    gpGraphicsMgrPtr->Update(step);
    CompleteLanguageSwitch();
    GEEngineMgrImp::Update();
}

// Turns a changed requested language into work for the loader thread. While an earlier change is
// still flagged it returns with the two languages still different, so a later pass tries again. If
// two more requests arrive during that wait, only the second is loaded.
void GEEngineMgr::UpdateLanguageRequest()
{
    if (meRequestedLanguage == meActiveLanguage)
        return;
    RZDiscardableDataLoadingThread& loader = gpResourceMgrPtr->GetDiscardableLoader();
    constexpr uint32_t kRequest = RZDiscardableDataLoadingThread::kStateLanguageChange;
    if (loader.muiState.load() & kRequest)
        return;
    // Stored before the request bit is raised, so a loader that acts on the bit finds the new
    // language.
    meActiveLanguage = meRequestedLanguage;
    // fetch_or returns the old bits, so only the caller that actually raised the bit wakes the
    // loader.
    if ((loader.muiState.fetch_or(kRequest) & kRequest) == 0)
        loader.Wake();
}

// Lets the loader thread report completion while the listener and the HUD are told on the main
// loop's thread. The exchange reads and clears the flag in one step; a separate load and store
// could wipe out a flag raised in between. The HUD is refreshed even when the listener no longer
// exists.
void GEEngineMgr::CompleteLanguageSwitch()
{
    if (!mbLanguageSwitchDone.exchange(false))
        return;
    if (GOGameObj* listener = GetLanguageListener())
        listener->SendMessage(kMessageLanguageSwitched, nullptr);
    gpHUDMgrPtr->UpdateActiveLanguage();
}

// Returns only when no sound is left, so that teardown does not start under a playing one. The
// loop pumps the resource manager and the audio ending process by hand, because passes no longer
// run.
void GEEngineMgr::DrainSounds()
{
    gpPackageMgrPtr->Update(0.0f, true);
    gpAudio2MgrPtr->KillAllSounds();
    while (gpAudio2MgrPtr->HaveSounds()) {
        gpResourceMgrPtr->Update(0.0f);
        gpAudio2MgrPtr->UpdateEndingProcess();
        nn::os::Thread::Sleep(kDrainSleep);
    }
}

// Works in two sweeps: managers are stopped while their neighbours still exist, and only then
// destroyed, because stopping one may call into others.
void GEEngineMgr::Terminate()
{
    SetEngineState(ENGINE_STATE_TERMINATE);
    StopManagers();
    DestroyManagers();
    if (gpProfileMgr) {
        // The object was placed in a block from gpMemoryMgr, so the destructor is called by hand
        // and the block is then returned to the heap.
        gpProfileMgr->~PFProfileMgr();
        MMHeap<MMNode>::Free(gpProfileMgr);
        gpProfileMgr = nullptr;
    }
    GEEngineMgrImp::Terminate();
    gpEngineMgrPtr = nullptr;
}

void GEEngineMgr::StopManagers()
{
    BUPerlinNoise::Terminate();
    gpCutsceneMgrPtr->StopAll();
    gpPackageMgrPtr->Free();
    // Objects killed as the packages went (a logic's destructor kills the
    // objects it adopted into another package) are deleted while the logic
    // code they run is still loaded.
    gpGameObjMgrPtr->ProcessKillRequests(true);
    // Both background loaders stop before RZResourceMgr::Terminate below, so neither is at work
    // while the resource manager shuts down.
    gpResourceMgrPtr->StopRefResRequestThread();
    gpResourceMgrPtr->GetDiscardableLoader().Stop();
    gpInputMgrPtr->Terminate();
    gpSaveGameMgrPtr->Terminate();
    gpCameraMgrPtr->FreeCameras(true);
    gpResourceMgrPtr->Terminate();
    // Rendering stops before the delayed deletions, which could otherwise remove something a frame
    // still uses.
    gpGraphicsMgrPtr->StopRendering();
    // What waits for deletion may hold resources (a freed package's text
    // windows hold their styles): it goes before they are forced out.
    gpGraphicsMgrPtr->DeleteAllDelayed();
    gpStreamMgrPtr->Quit();
    gpResourceMgrPtr->UnloadAllRes();
    gpAudio2MgrPtr->Terminate();
}

// Not the plain reverse of construction: users go before what they use. The HUD goes first, the
// resource manager outlives graphics and packages, and the stream manager, built second, goes
// last.
void GEEngineMgr::DestroyManagers()
{
    Destroy(gpHUDTxtMgrPtr);
    Destroy(gpHUDMgrPtr);
    Destroy(gpGameObjMgrPtr);
    Destroy(gpPhysicMgrPtr);
    // Cleared before the ray-cast manager goes, or a shadow query could still call into a
    // destroyed object.
    GR3dObjShadowsMgrBC::smpfnGroundRay = nullptr;
    Destroy(gpRaycastMgrPtr);
    Destroy(gpSoftBodyMgrPtr);
    Destroy(gpLogicMgrPtr);
    if (gpMovieMgr) {
        gpMovieMgr->~MVMovieMgr();
        MMHeap<MMNode>::Free(gpMovieMgr);
        gpMovieMgr = nullptr;
    }
    Destroy(gpAudio2MgrPtr);
    gpAudioOcclusionMgrPtr = nullptr;
    Destroy(gpAudioBankMgrPtr);
    Destroy(gpAnimationMgrPtr);
    gpAnimJobsMgrPtr = nullptr;
    Destroy(gpCutsceneMgrPtr);
    Destroy(gpCameraMgrPtr);
    Destroy(gpGraphicsMgrPtr);
    Destroy(gpInputMgrPtr);
    // Packages unregister their navigation-mesh maps as they go.
    Destroy(gpPackageMgrPtr);
    Destroy(gpNavMeshMgrPtr);
    Destroy(gpResourceMgrPtr);
    Destroy(gpSaveGameMgrPtr);
    Destroy(gpParamBlockMgrPtr);
    Destroy(gpStreamMgrPtr);
}

// Accepts a null object, so callers can pass a logic instance's owner untested. Null also comes
// back for an index of 4096 or more.
PKPackage* GEEngineMgr::GetObjPackage(const GOGameObj* object)
{
    if (!object || object->packageIndex >= kNoPackageIndex)
        return nullptr;
    return gpPackageMgrPtr->GetPackage(object->packageIndex);
}

// Null counts as not loading, which spares the checks below a test of their own.
bool GEEngineMgr::IsLoading(const PKPackage* package)
{
    return package && package->IsLoading();
}

// Judges by the first logic instance, not by thread ids, and reads neither parameter. With no
// instance, no owner or an owner in the main package the answer is true; otherwise it is true
// unless the owner's package is loading. An owner with index 5000 has no package, so the result is
// true.
bool GEEngineMgr::IsOnMainThread(const char*, bool)
{
    const GLLogicInstance* first = GLLogicMgrBC::GetFirstLogicInstance();
    if (!first)
        return true;
    const GOGameObj* owner = first->mpOwner;
    if (!owner || owner->packageIndex == PKPackageMgr::kMainPackage)
        return true;
    return !IsLoading(GetObjPackage(owner));
}

bool GEEngineMgr::IsOnMainThreadAndNoWorker(const char* caller, bool assert)
{
    return IsOnMainThread(caller, assert);
}

// False on any thread when no package is loading; otherwise that package decides whether the
// caller is its loading thread.
bool GEEngineMgr::IsInLoadingThread()
{
    const PKPackage* package = gpPackageMgrPtr->GetLoadingPackage();
    return package && package->IsCallerLoadingThread();
}

// A first logic instance without the copy flag forbids the copy outright. If its package is not
// loading, IsOnMainThread decides; if it is, the current instance's package must be loading too.
// Logic of loading package 7 may then copy its own objects and an inactive object of package 3,
// but not an active one.
bool GEEngineMgr::IsObjCopyAllowed(GOGameObj* object, bool assert)
{
    const GLLogicInstance* first = GLLogicMgrBC::GetFirstLogicInstance();
    if (first && (first->muiFlags & GLLogicInstance::kFlagObjCopyAllowed) == 0)
        return false;
    if (!IsLoading(GetObjPackage(first ? first->mpOwner : nullptr)))
        return IsOnMainThread("IsObjCopyAllowed", assert);
    const GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance();
    const PKPackage* running = GetObjPackage(current ? current->mpOwner : nullptr);
    if (!IsLoading(running))
        return false;
    const PKPackage* target = GetObjPackage(object);
    if (!target || target == running)
        return true;
    // The object cannot be null here: a null one has no package and has already returned true.
    return !object->IsActive();
}
