// Owns every cutscene being prepared, played or wound down. Game code
// reaches cutscenes by handle; the manager keeps them in an active and an
// ending list, updates them around the animation update and frees them
// once they report they are finished. Calls that change cutscenes while
// the animation update runs are queued and replayed at its end; queries
// then answer 0 rather than wait for the lock.
//
//   CutsceneHandle h = gpCutsceneMgrPtr->Prepare(&params);   // -1: refused
//   if (gpCutsceneMgrPtr->IsPrepared(h)) gpCutsceneMgrPtr->PlayPrepared(&prepared);
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUHandle.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Animation/ANAPIStack.h"
#include "Engine/Animation/CutsceneParams.h"

class ANCutScene;
struct ANOperationNode;

// Codes of the queued cutscene requests, after the animation requests'
// codes of ANOperations_e.
enum ANCutsceneOperations_e : uint8_t {
    ANOP_CUTSCENE_ADD_PREPARED = 18,
    ANOP_CUTSCENE_PLAY_PREPARED = 19,
    ANOP_CUTSCENE_ADD_PLAYED = 20,
    ANOP_CUTSCENE_PAUSE = 21,
    ANOP_CUTSCENE_STOP = 22,
    ANOP_CUTSCENE_SKIP = 23,
    ANOP_CUTSCENE_SET_SPEED = 24,
    ANOP_CUTSCENE_PAUSE_ALL = 25,
    ANOP_CUTSCENE_STOP_ALL = 26,
    ANOP_CUTSCENE_EXECUTE_SKIP_DATA = 27,
};

class ANCutsceneMgr {
public:
    static constexpr unsigned int kMaxCutscenes = 32;
    static constexpr uint32_t kOperations = 32;
    static constexpr uint32_t kOperationData = 3072;
    // The pause mask of the calls that name none.
    static constexpr uint32_t kDefaultPauseMask = 1;

    ANCutsceneMgr();
    ~ANCutsceneMgr();
    ANCutsceneMgr(const ANCutsceneMgr&) = delete;
    ANCutsceneMgr& operator=(const ANCutsceneMgr&) = delete;

    // A new cutscene in its first state; null without parameters, without
    // a free handle, or when the resource is not a cutscene.
    ANCutScene* TryCreate(const CutscenePlayParams* params);
    CutsceneHandle Prepare(const CutscenePlayParams* params);
    // -1 too when the cutscene cannot start at once.
    CutsceneHandle Play(const CutscenePlayParams* params);
    int PlayPrepared(const CutscenePlayPreparedParams* params);
    bool IsPrepared(CutsceneHandle handle);
    float GetTime(CutsceneHandle handle);
    float GetSpeed(CutsceneHandle handle);
    void Stop(const CutsceneStopParams& params);
    void StopAll();
    void Pause(CutsceneHandle handle, bool pause, uint32_t mask);
    void PauseAll(bool pause, uint32_t mask);
    void Skip(const CutsceneSkipParams* params);
    void SetSpeed(CutsceneHandle handle, float speed);
    int ExecuteSkipData(const CutscenePlayParams* params);

    void Update(float dt);
    void PostUpdate();
    void UpdateSoundtracks(float dt);

    // Queues a request with a copy of its record; false, queuing nothing,
    // when the queue is full.
    bool OperationAdd(uint8_t op, CutsceneHandle handle, uint32_t value, float fvalue, uint32_t value2,
                      const CutsceneParams* params);
    void RemoveCutscene(ANCutScene* cutscene);
    static void APICallbackCutscene(ANOperationNode* node);

    // The cutscene of a live handle, null otherwise.
    ANCutScene* GetCutscene(CutsceneHandle handle);
    uint32_t GetActiveCount() const { return mActive.muiCount; }
    uint32_t GetEndingCount() const { return mEnding.muiCount; }
    // The lock over the lists and every cutscene.
    BUCriticalSection& GetLock() { return mCS; }

private:
    struct List {
        ANCutScene* mpFirst = nullptr;
        ANCutScene* mpLast = nullptr;
        uint32_t muiCount = 0;
    };

    CutsceneHandle Start(const CutscenePlayParams* params, bool play);
    void Append(List& list, ANCutScene* cutscene, uint8_t which);
    void Unlink(List& list, ANCutScene* cutscene);
    List& ListOf(const ANCutScene* cutscene);
    // Releases the handle, unlinks and frees.
    void Free(ANCutScene* cutscene);
    void StopOne(ANCutScene* cutscene, bool atOnce);
    void Replay(const ANOperationNode& node);
    bool IsDeferring() { return mStack.OperationCheck(); }
    template <class T, class Fn>
    T Ask(T busy, Fn answer);

    static BUHandle<ANCutScene, kMaxCutscenes> sHandles;

    // Guards both lists, the handle table and every cutscene (re-entrant).
    BUCriticalSection mCS;
    ANAPIStack mStack;
    List mActive;
    List mEnding;
};

extern ANCutsceneMgr* gpCutsceneMgrPtr;
