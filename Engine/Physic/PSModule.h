// A physics module: a small behaviour attached to one rigid body that runs
// inside the physics step, before collision (pre), on each contact manifold
// of the body as the solver takes it (update), after collision (post) and at
// the end of the step (final). Game code reaches a module through its handle
// in the static handle table.
#pragma once

#include <cstdint>
#include <cstring>

#include "Engine/Physic/PSModuleTypes.h"

class PSManifold;
class PSRigidBody;

class PSModule {
public:
    // The phases, as list indices and as active-flag bits.
    enum Phase : unsigned { kPhasePre = 0, kPhaseUpdate = 1, kPhasePost = 2, kPhaseFinal = 3, kPhaseCount = 4 };
    static constexpr uint32_t kActivePre = 1u << kPhasePre;
    static constexpr uint32_t kActiveUpdate = 1u << kPhaseUpdate;
    static constexpr uint32_t kActivePost = 1u << kPhasePost;
    static constexpr uint32_t kActiveFinal = 1u << kPhaseFinal;

    static constexpr uint32_t kDefaultPriority = 256;
    // The handle of a module the full table could not take; never valid.
    static constexpr uint32_t kNoHandle = 0;
    static constexpr unsigned kHandleCount = 2048;
    static constexpr unsigned kHandleIndexShift = 16;
    static constexpr uint32_t kHandleSerialMask = 0xFFFF;
    // Handles at or above this name no entry.
    static constexpr uint32_t kHandleLimit = 0x8000000;
    static_assert(kHandleCount << kHandleIndexShift == kHandleLimit);

    struct HandleEntry {
        uint32_t serial;
        PSModule* module;
    };
    struct HandleTable {
        HandleEntry entries[kHandleCount];
        unsigned freeCount;
        unsigned hint;
    };
    static HandleTable sHandles;

    // Takes the first free handle from the hint on (handle 0 when none is free).
    PSModule(PSModuleTypes_e kind, uint32_t creationMask);
    // Leaves its body and gives the handle back; the entry's serial moves
    // on so that the old handle no longer resolves.
    virtual ~PSModule();
    PSModule(const PSModule&) = delete;
    PSModule& operator=(const PSModule&) = delete;

    // The module's say on a manifold about to be solved; flags may get 0x1
    // or 0x2 to fix a side. Non-zero leaves the manifold out of this step.
    virtual int Update(PSManifold*, float, unsigned&) { return 0; }
    virtual void PreUpdate(float) {}
    virtual void PostUpdate(float) {}
    virtual void FinalUpdate(float) {}
    // A kind's parameter record; null sets the kind's defaults.
    virtual void SetParams(const void* params) = 0;
    virtual void GetParams(void* out) = 0;
    virtual uint32_t GetActiveFlags() const = 0;
    virtual int DoAction(unsigned, void*) { return 0; }

    // Sets the context mask and, when attached, rebuilds the owner's phase lists.
    void SetContext(uint32_t mask);
    void SetOwner(PSRigidBody* body) { mpOwner = body; }

    // The module a handle names, or null for a stale, empty or out-of-range one.
    static PSModule* FromHandle(uint32_t handle);
    // Empties the table (every module must be gone); for start-up and tests.
    static void ResetHandles();

    PSModuleTypes_e GetKind() const { return mKind; }
    PSRigidBody* GetOwner() const { return mpOwner; }
    uint32_t GetHandle() const { return muiHandle; }
    uint32_t GetContext() const { return muiContextMask; }
    uint32_t GetCreationMask() const { return muiCreationMask; }
    uint32_t GetPriority() const { return muiPriority; }
    void SetPriority(uint32_t priority) { muiPriority = priority; }
    // The next module of the owner's list for a phase.
    PSModule* GetNext(Phase phase) const { return mpNext[phase]; }
    void SetNext(Phase phase, PSModule* next) { mpNext[phase] = next; }

    // Parameter records start with a tag word and a size word.
    static constexpr unsigned kRecordHeaderSize = 8;
    static constexpr unsigned kRecordSizeOffset = 4;

    // The size word of a caller's record.
    static uint32_t RecordSize(const void* record)
    {
        uint32_t size;
        std::memcpy(&size, static_cast<const char*>(record) + kRecordSizeOffset, sizeof(size));
        return size;
    }
    // Copies the fields after the header that the caller's size word, T
    // and limit all cover, from the caller's record into out or back.
    template <class T>
    static void ReadRecord(const void* record, T& out, uint32_t limit = sizeof(T))
    {
        const uint32_t size = RecordSize(record);
        const uint32_t n = size < limit ? size : limit;
        if (n > kRecordHeaderSize)
            std::memcpy(reinterpret_cast<char*>(&out) + kRecordHeaderSize,
                        static_cast<const char*>(record) + kRecordHeaderSize, n - kRecordHeaderSize);
    }
    template <class T>
    static void WriteRecord(void* record, const T& in, uint32_t limit = sizeof(T))
    {
        const uint32_t size = RecordSize(record);
        const uint32_t n = size < limit ? size : limit;
        if (n > kRecordHeaderSize)
            std::memcpy(static_cast<char*>(record) + kRecordHeaderSize,
                        reinterpret_cast<const char*>(&in) + kRecordHeaderSize, n - kRecordHeaderSize);
    }

protected:
    // Wakes the owner unless it never sleeps or is outside the simulation.
    void WakeOwner() const;
    // The engine's time scale as the physics world last took it.
    static float EngineTimeScale();
    // The physics steps of the frame being stepped, at least 1: what a
    // frame's motion is spread over.
    static unsigned FrameStepCount();

private:
    PSModuleTypes_e mKind;
    PSRigidBody* mpOwner = nullptr;
    PSModule* mpNext[kPhaseCount] = {};
    uint32_t muiCreationMask;
    uint32_t muiContextMask = 0;
    uint32_t muiHandle = kNoHandle;
    uint32_t muiPriority = kDefaultPriority;
};
