// Links one game object to the logic object that runs it, to its parameter
// block and to the logic-code resource that names its logic class. Every
// call into the logic object is bracketed by a push and a pop of the
// instance on the calling thread's instance stack.
#pragma once

#include <atomic>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

struct BaseArgs;
class BaseObject;
class BUStream;
class GLLogicInstance;
class GLParamBlock;
class GOGameObj;
class LDChunk;
class RZLogicCode;

class GLLogicInstanceBC {
public:
    static constexpr uint32_t kFlagInitialised = 0x1;
    static constexpr uint32_t kFlagConstructed = 0x2;
    static constexpr uint32_t kFlagInInit = 0x4;
    static constexpr uint32_t kFlagInConstructor = 0x8;
    static constexpr uint32_t kFlagInDestructor = 0x10;
    static constexpr uint32_t kFlagInUpdateList = 0x20;
    static constexpr uint32_t kFlagStateChangePending = 0x80;
    static constexpr uint32_t kFlagKilled = 0x200;
    static constexpr uint32_t kFlagModuleInactive = 0x800;
    static constexpr uint32_t kFlagModuleReceivesMessages = 0x1000;
    static constexpr uint32_t kFlagPostInitialised = 0x2000;
    static constexpr uint32_t kFlagInPostInit = 0x4000;
    static constexpr uint32_t kFlagHasPostLogicHandler = 0x8000;
    static constexpr uint32_t kFlagHasUpdateHandler = 0x10000;
    static constexpr uint32_t kFlagLeftWithoutExit = 0x20000;
    static constexpr uint32_t kFlagCodeIsReference = 0x40000;
    static constexpr uint32_t kFlagModuleInstance = 0x80000;
    // The engine manager's name for the flag it tests before an object may
    // be copied: the running logic has been constructed.
    static constexpr uint32_t kFlagObjCopyAllowed = kFlagConstructed;
    // A module instance starts inactive, constructed and initialised.
    static constexpr uint32_t kModuleInstanceFlags =
        kFlagModuleInstance | kFlagModuleInactive | kFlagConstructed | kFlagInitialised;
    static constexpr ResourceHandle kNoCode = 0xFFFFFFFF;
    // States of a chain used at most, and the room a chain buffer needs
    // (the states and the 0xFFFF that ends them).
    static constexpr uint32_t kMaxStateChain = 16;
    static constexpr uint32_t kStateChainSize = kMaxStateChain + 1;
    static constexpr uint32_t kNoState = 0xFFFF;

    GLLogicInstanceBC() = default;

    // With a resource reference held (0x40000), releases it, resolves the
    // handle and keeps a counted reference; otherwise stores the handle.
    void SetLogicCodeHandle(ResourceHandle handle);
    // The logic-code resource once construction resolved it, or null.
    RZLogicCode* GetLogicCode() const { return HasFlags(kFlagCodeIsReference) ? mpCode : nullptr; }

    // The instance's side of the manager's registration: Register sets
    // 0x20 and clears 0x20000; Unregister(true) remembers that the states
    // were not exited, Unregister(false) exits them at once.
    void Register();
    void Unregister(bool keepStates);

    // Flag word: 0x20 changes under the manager's update-list lock, the
    // other bits without a lock, so every access is atomic.
    uint32_t GetFlags() const { return std::atomic_ref<const uint32_t>(muiFlags).load(std::memory_order_relaxed); }
    bool HasFlags(uint32_t flags) const { return (GetFlags() & flags) != 0; }
    void AddFlags(uint32_t flags) { std::atomic_ref<uint32_t>(muiFlags).fetch_or(flags, std::memory_order_relaxed); }
    void RemoveFlags(uint32_t flags)
    {
        std::atomic_ref<uint32_t>(muiFlags).fetch_and(~flags, std::memory_order_relaxed);
    }

    // Writes the ancestries of a and b (the state, its parent, ...; ended by
    // 0xFFFF) and returns their nearest common state: a itself when a is no
    // state, 0xFFFF when they share none.
    uint32_t FindCommonParentState(uint32_t a, uint32_t* chainA, uint32_t b, uint32_t* chainB) const;
    // The ancestry of a state of the logic object, ended by 0xFFFF; returns
    // its length (0 for no state, or without a state table).
    uint32_t BuildStateChain(uint32_t state, uint32_t* chain) const;
    // For a 3D object or an emitter: the clipping distance of its last
    // render and whether an active camera sees it. False (outputs untouched
    // for other types) when there is no such distance.
    bool UseExistingClippingDistance(bool& visible, float& distance) const;
    // Active and registered, not being killed.
    static bool IsObjActiveAndRegistered(const GOGameObj* object);

    bool IsModuleInstance() const { return HasFlags(kFlagModuleInstance); }
    GOGameObj* GetOwner() const { return mpOwner; }
    BaseObject* GetLogic() const { return mpLogic; }
    GLParamBlock* GetParamBlock() const { return mpParamBlock; }
    // The parameter block's record, handed to the logic constructor.
    const BaseArgs* GetInitArgs() const;

    GOGameObj* mpOwner = nullptr;  // for a module instance, the owner's game object
    BaseObject* mpLogic = nullptr; // null until constructed, or when no class was found
    GLParamBlock* mpParamBlock = nullptr;
    uint32_t muiFlags = 0;
    // Before construction the logic-code resource's handle; after it
    // (0x40000) a counted reference to that resource, or null.
    ResourceHandle mhCode = kNoCode;
    RZLogicCode* mpCode = nullptr;
    float mfSleepTime = 0.0f; // 0 awake; -1 asleep until woken
    uint32_t muiSleepFrames = 0;
    GLLogicInstance* mpNext = nullptr; // update list, or siblings for a module instance
    GLLogicInstance* mpPrev = nullptr;
    GLLogicInstance* mpFirstChild = nullptr;   // most recently registered module first
    GLLogicInstance* mpParent = nullptr;       // for a module instance
    GLLogicInstance* mpNextInstance = nullptr; // next instance of the same game object

protected:
    // The logic-code resource of a live handle, with one more reference, or
    // null when the handle does not name one.
    static RZLogicCode* AcquireLogicCode(ResourceHandle handle);
    void ReleaseLogicCode();
};
