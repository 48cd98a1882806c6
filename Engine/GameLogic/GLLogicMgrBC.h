// The logic manager's portable part: the update list of registered logic
// instances, the per-thread logic-instance stack, the post-logic list, the
// posted and delayed message queues, the state-array registry, the logic
// critical sections and the forty engine-API families.
#pragma once

#include <atomic>

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIAudio.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPICity.h"
#include "Engine/GameLogic/GLAPIContent.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPICutscene.h"
#include "Engine/GameLogic/GLAPIDataMining.h"
#include "Engine/GameLogic/GLAPIDebug.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraph.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIMoveRecognition.h"
#include "Engine/GameLogic/GLAPIMovie.h"
#include "Engine/GameLogic/GLAPINavMesh.h"
#include "Engine/GameLogic/GLAPINetwork.h"
#include "Engine/GameLogic/GLAPIOnline.h"
#include "Engine/GameLogic/GLAPIPS3.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Engine/GameLogic/GLAPISoftBody.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/GameLogic/GLAPIWII.h"
#include "Engine/GameLogic/GLAPIWindows.h"
#include "Engine/GameLogic/GLAPIXBOX360.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GLCriticalSection.h"
#include "Engine/GameLogic/GLPostedMessageList.h"
#include "Engine/GameLogic/MsgTimeDelayTypes.h"
#include "Engine/GameObj/GameObjHandle.h"

class GEEngineMgrBC;
class GLLogicInstance;
class GLModuleStateArrayEntry;
class GLPostedDelayedMessage;
struct GetObjParams;

class GLLogicMgrBC {
public:
    static constexpr uint32_t kStateArrayBucketCount = 17;
    static constexpr uint32_t kPostLogicInitialCapacity = 128;
    static constexpr uint32_t kPostLogicGrowth = 32;
    static constexpr uint32_t kCriticalSectionCount = 128;
    static constexpr uint32_t kPhaseCount = 3;
    // Instances the frame walk can drop in one frame.
    static constexpr uint32_t kDropListCapacity = 2048;

    // Test hook: the engine the logic asks for its time scale and load
    // factor; null asks the engine manager.
    static GEEngineMgrBC* smpEngine;
    // The engine in charge, or null when there is none.
    static GEEngineMgrBC* GetEngine();

    GLLogicMgrBC();
    ~GLLogicMgrBC();
    GLLogicMgrBC(const GLLogicMgrBC&) = delete;
    GLLogicMgrBC& operator=(const GLLogicMgrBC&) = delete;

    // The calling thread's logic-instance stack. A null instance may be
    // pushed. A push beyond the stack's room is refused (false, reported
    // once); the caller then skips the call it was bracketing and does not
    // pop.
    static bool PushLogicInstance(GLLogicInstance* instance);
    static void PopLogicInstance();
    // Top of the calling thread's stack, null when empty.
    static GLLogicInstance* GetCurrentLogicInstance();
    // The object whose logic runs now: the top instance's owner; null from
    // engine code.
    static GOGameObj* GetCurrentLogicOwner();
    // Bottom of the calling thread's stack, null when empty.
    static GLLogicInstance* GetFirstLogicInstance();

    // Appends the instance to the update list unless it is listed already.
    void Register(GLLogicInstance* instance);
    // Takes it out (keepStates: without exiting its states).
    void Unregister(GLLogicInstance* instance, bool keepStates);
    // The running object asked for a state or module change: marks its
    // instance (a module's owner) and puts it back into the update list
    // when it was dropped for having no update handler.
    void NotifyObjStateChange();

    void AddPostLogicUpdate(GLLogicInstance* instance, float step);
    // Runs the post-logic handlers recorded during the update, in order.
    void ProcessPostLogicUpdates();

    // 0 when all 128 slots are taken.
    static CriticalSectionHandle CreateCriticalSection();
    // Stale, unknown and out-of-range handles are ignored.
    static void DestroyCriticalSection(CriticalSectionHandle handle);
    // The critical section of a live handle, or null.
    static GLCriticalSection* GetCriticalSection(CriticalSectionHandle handle);

    // Queues a message for a flush point; phase -1 is the next flush (0 on
    // a package loading thread). Thread-safe.
    void PostMessage(GLLogicInstance* sender, GameObjHandle target, GetObjParams* query, uint32_t id, void* payload,
                     uint32_t length, EngineStates_e phase);
    // Holds a message in the calling thread's delayed list until frames
    // frames and time seconds (in its time base) have passed. Thread-safe.
    void PostDelayedMessage(GLLogicInstance* sender, GameObjHandle target, GetObjParams* query, uint32_t id,
                            void* payload, uint32_t length, uint32_t frames, MsgTimeDelayTypes_e timeBase, float time,
                            uint32_t cancelMask);
    // Appends a message built elsewhere (a package's) to the manager's list.
    void PostDelayedMessage(GLPostedDelayedMessage* message);
    // Cancels the manager's delayed messages whose cancel mask shares a bit.
    void CancelPostedDelayedMessages(uint32_t mask);

    EngineStates_e GetNextPhase() const { return static_cast<EngineStates_e>(muiNextPhase.load()); }
    uint32_t GetUpdateCount() const { return muiUpdateCount; }
    GLLogicInstance* GetUpdateHead() const { return mpUpdateHead; }
    const GLPostedMessageList& GetPhaseList(uint32_t phase) const { return mPhaseLists[phase]; }
    const GLPostedMessageList& GetDelayedList() const { return mDelayedList; }
    uint32_t GetPostLogicCount() const { return muiPostLogicCount; }
    uint32_t GetPostLogicCapacity() const { return muiPostLogicCapacity; }

    // Shared state-slot arrays by key (see LogicNewStateArrayFn).
    void* NewStateArray(uint32_t size, uint32_t key);

protected:
    // Flushes one phase and moves the next phase on.
    void FlushPhase(EngineStates_e phase);

    // The frame walk over the update list. dropList has room for capacity
    // instances found without an update handler.
    void BeginWalk(GLLogicInstance** dropList, uint32_t capacity);
    // The next instance of the walk, or null at its end. Instances that
    // leave the list meanwhile are passed over; instances appended meanwhile
    // are reached.
    GLLogicInstance* TakeNextInWalk();
    // Ignored when the drop list is full.
    void AddToDropList(GLLogicInstance* instance);
    // Ends the walk, then takes out of the update list, with their states
    // kept, the dropped instances that still have nothing to run.
    void EndWalk();

    GLPostedMessageList mPhaseLists[kPhaseCount];
    GLPostedMessageList mStallList;
    GLPostedMessageList mDelayedList;
    // Guards the phase, stall and delayed message lists.
    BUCriticalSection mMessageLock;
    // The instance the frame walk takes next; Unregister moves it on when
    // it unlinks that instance.
    GLLogicInstance* mpWalkCursor = nullptr;
    bool mbWalking = false;
    // The walk's drop list; entries of instances that leave the update list
    // are cleared.
    GLLogicInstance** mpDropList = nullptr;
    uint32_t muiDropCount = 0;
    uint32_t muiDropCapacity = 0;

private:
    struct PostLogicUpdate {
        GLLogicInstance* mpInstance;
        float mfStep;
    };

    struct CriticalSectionSlot {
        uint32_t muiSerial;
        GLCriticalSection* mpCriticalSection;
    };
    struct CriticalSectionTable {
        CriticalSectionSlot mSlots[kCriticalSectionCount];
        uint32_t muiFreeCount;
        uint32_t muiHint;
    };

    static void ResetCriticalSections();
    void InitFamilies();
    void CreatePools();
    void AppendToUpdateList(GLLogicInstance* instance);
    void UnlinkFromUpdateList(GLLogicInstance* instance);
    void GrowPostLogicList();
    void ResetPostLogicList();

    static CriticalSectionTable sCriticalSectionHandles;

    GLModuleStateArrayEntry* mpStateArrayBuckets[kStateArrayBucketCount] = {};
    uint32_t muiStateArrayCount = 0;
    // Guards the module state arrays' hash.
    BUCriticalSection mRegistryLock;

    GLLogicInstance* mpUpdateHead = nullptr;
    GLLogicInstance* mpUpdateTail = nullptr;
    uint32_t muiUpdateCount = 0;
    // Guards the update list, the frame walk's cursor and its drop list.
    BUCriticalSection mUpdateListLock;

    // Guards the post-logic list.
    BUCriticalSection mPostLogicLock;
    uint32_t muiPostLogicCapacity = 0;
    uint32_t muiPostLogicCount = 0;
    PostLogicUpdate* mpPostLogic = nullptr;

    // Posts from any thread read it while the main thread flushes.
    std::atomic<uint32_t> muiNextPhase{0};

protected:
    // The engine-API families, in the order their tables are built.
    GLAPIGameObj mAPIGameObj;
    GLAPIDebug mAPIDebug;
    GLAPIInput mAPIInput;
    GLAPILogic mAPILogic;
    GLAPIHUD mAPIHUD;
    GLAPICamera mAPICamera;
    GLAPIPhysic mAPIPhysic;
    GLAPIAudio mAPIAudio;
    GLAPI3dObj mAPI3dObj;
    GLAPIUtil mAPIUtil;
    GLAPIString mAPIString;
    GLAPIEmitter mAPIEmitter;
    GLAPIPackage mAPIPackage;
    GLAPIEnvironment mAPIEnvironment;
    GLAPINavMesh mAPINavMesh;
    GLAPIResource mAPIResource;
    GLAPIEngine mAPIEngine;
    GLAPIWindows mAPIWindows;
    GLAPIXBOX360 mAPIXBOX360;
    GLAPIGraphics mAPIGraphics;
    GLAPILight mAPILight;
    GLAPISaveGame mAPISaveGame;
    GLAPIMovie mAPIMovie;
    GLAPINetwork mAPINetwork;
    GLAPIWII mAPIWII;
    GLAPIOnline mAPIOnline;
    GLAPIBSpline mAPIBSpline;
    GLAPIGraph mAPIGraph;
    GLAPIZone mAPIZone;
    GLAPICurve mAPICurve;
    GLAPISoftBody mAPISoftBody;
    GLAPIMoveRecognition mAPIMoveRecognition;
    GLAPIAnimation mAPIAnimation;
    GLAPIDataMining mAPIDataMining;
    GLAPIContent mAPIContent;
    GLAPIPS3 mAPIPS3;
    GLAPICutscene mAPICutscene;
    GLAPICity mAPICity;
    GLAPIAudio2 mAPIAudio2;
    GLAPI3DS mAPI3DS;

    // Points every gpAPI<Family> at its family's table (true), or clears
    // those still pointing at this manager's tables (false).
    void PublishFamilies(bool publish);
};
