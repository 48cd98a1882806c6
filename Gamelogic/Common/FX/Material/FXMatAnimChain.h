// The intro, weighted loops and outro of each listed material, played one
// after another on the materials of the own 3D object or of a level
// environment: the core that the chaining module and the environment
// chaining object share. Every play names the own object as the receiver
// of the end message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"

class FXMatAnimChain {
public:
    // Entry flags: the two from the data, started, playing the outro.
    static constexpr uint32_t kFlagData1 = 0x1;
    static constexpr uint32_t kFlagData2 = 0x2;
    static constexpr uint32_t kFlagStarted = 0x4;
    static constexpr uint32_t kFlagOutro = 0x8;
    // Automatic-outro timers carry these bits over the entry index.
    static constexpr uint32_t kTimerBits = 0x11FE0000;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    static constexpr uint32_t kNoMaterial = 0xFFFFFFFFu;
    // Play modes handed to the engine.
    static constexpr uint32_t kModeIntro = 4;
    static constexpr uint32_t kModeLoop = 4;
    static constexpr uint32_t kModeLoopFlag2Clear = 1;
    static constexpr uint32_t kModeLoopFlag1 = 2;
    static constexpr uint32_t kModeOutroFlag1 = 2;
    static constexpr uint32_t kModeOutro = 0;
    // Loop records: animation name hash and weight.
    static constexpr size_t kLoopAnimation = 12;
    static constexpr size_t kLoopWeight = 16;
    static constexpr uint32_t kLoopMinSize = 20;
    // Messages and actions of both chaining classes.
    static constexpr uint32_t kMsgReset = 18;
    static constexpr uint32_t kMsgStart = 0x6E5E68F3;
    static constexpr uint32_t kMsgStop = 0x3364AA14;
    static constexpr uint32_t kMsgStopAll = 0x2DE0D24C;
    static constexpr uint32_t kActionStart = 0x5A534871;
    static constexpr uint32_t kActionStop = 0x240BE35C;
    static constexpr uint32_t kMaskMaterialChaining = 0x4000;
    // Handled, and passed on to the modules.
    static constexpr uint32_t kHandledPassOn = 2;

    // Where the fields of one entry record lie.
    struct Layout {
        size_t mMaterial;
        size_t mFlag1;
        size_t mFlag2;
        size_t mIntro;
        size_t mOutro;
        size_t mLoops;
        size_t mOutroMin;
        size_t mOutroMax;
        size_t mStartActions;
        size_t mLoopActions;
        size_t mStopActions;
        // The entry stride must cover every field read.
        uint32_t muiMinSize;
    };
    static const Layout kObjectLayout;
    static const Layout kEnvironmentLayout;

    FXMatAnimChain() = default;
    ~FXMatAnimChain();
    FXMatAnimChain(const FXMatAnimChain&) = delete;
    FXMatAnimChain& operator=(const FXMatAnimChain&) = delete;

    // Frees the old table and builds one entry per record of the array at
    // entries of record, found on the environment or (kNoEnvironment) on
    // the own object. Arrays nested in the entries must lie in record.
    void Reset(const BaseArgs* record, size_t entries, const Layout& layout, EnvironmentHandle environment);
    void Start();
    // Kills the timer, marks the chain stopped and plays each entry's
    // outro unless it already does.
    void Stop();
    // Stops every material animation at once.
    void StopAll();
    // The end of an animation of the material: the next loop or the outro.
    void HandleMatAnimEnd(uint32_t material);
    // True when the timer id is one of the chain's automatic outros.
    bool HandleTimer(uint32_t id);
    void PlayOutMatAnim(uint32_t entry);
    // The end, timer, stop and stop-all messages; 0 for any other.
    uint32_t HandleMessage(uint32_t id, void* data);

    bool IsStopped() const { return mbStopped; }
    uint32_t GetEntryCount() const { return muiCount; }
    uint32_t GetEntryFlags(uint32_t entry) const;

private:
    struct Entry {
        const BaseArgs* mpRecord = nullptr;
        uint32_t muiMaterial = kNoMaterial;
        uint32_t muiFlags = 0;
        uint32_t muiLoopCount = 0;
        MaterialAnimHandle mhIntro = kNoMaterialAnimHandle;
        MaterialAnimHandle* mphLoops = nullptr;
        MaterialAnimHandle mhOutro = kNoMaterialAnimHandle;
    };

    void Free();
    void KillTimer();
    void ChooseLoop(Entry& entry);
    void Play(const Entry& entry, MaterialAnimHandle anim, uint32_t mode) const;
    void StopMaterial(const Entry& entry) const;
    uint32_t FindMaterial(uint32_t hash) const;
    MaterialAnimHandle FindAnim(uint32_t material, uint32_t hash) const;
    void FireActions(const Entry& entry, size_t offset) const;
    float LoopWeight(const Entry& entry, uint32_t loop) const;

    const BaseArgs* mpRecord = nullptr;
    const Layout* mpLayout = nullptr;
    EnvironmentHandle mhEnvironment = GLAPIEnvironment::kNoEnvironment;
    Entry* mpEntries = nullptr;
    uint32_t muiCount = 0;
    uint32_t muiTimer = kNoTimer;
    bool mbStopped = false;
};
