// The base of every entity of the world: type, flags, handle, name hash,
// owning package, local and world matrices under an optional parent, the
// chain of logic instances that gives it behaviour, and the references it
// holds on bodies, sound emitters, timers, resources and parameter blocks.
// Objects come from the class pool; the manager lists, updates and kills them.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUSphere.h"
#include "Engine/GEUpdateFrequencyData.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/GameObj/GameObjectTypes.h"

class ADAudioObjectByBone;
class BUStream;
class GLLogicInstance;
class GLParamBlockArray;
class GODeactivableItem;
class GOTimer;
class GRClippableObjBox;
class GRClippableObjSphere;
class LDChunk;
class PSRigidBodyPrim;
class PSPrimGroup;
class PSRigidBodyGO;
class RZRefResourceArrayRef;
struct BaseArgs;

// Auto-deactivation distances of an object: 0 stands for none when set,
// float-max means none when read.
struct GODeactivableDistances {
    float logic;
    float physics;
};

class GOGameObj {
    BU_DECLARE_POOL(GOGameObj, 32)

public:
    // Flag word. Internal bits keep their value through SetFlags and the
    // recursive flag operations.
    static constexpr uint32_t kFlagActive = 0x1;
    static constexpr uint32_t kFlagPaused = 0x2;
    static constexpr uint32_t kFlagPackagePaused = 0x4;
    // Set and cleared by physics: the body sat the frame out.
    static constexpr uint32_t kFlagPhysicsFrozen = 0x8;
    static constexpr uint32_t kFlagNoPackageTimeScale = 0x10;
    static constexpr uint32_t kFlagRenderPosOverrideListed = 0x20;
    static constexpr uint32_t kFlagNoEngineTimeScale = 0x40;
    static constexpr uint32_t kFlagInRange = 0x80;
    static constexpr uint32_t kFlagHeld = 0x100;
    static constexpr uint32_t kFlagActivatePending = 0x200;
    static constexpr uint32_t kFlagDeactivatePending = 0x400;
    static constexpr uint32_t kFlagFollowParent = 0x800;
    static constexpr uint32_t kFlagRenderPosOverridden = 0x1000;
    static constexpr uint32_t kFlagNotifyUpdateFrame = 0x00100000;
    // A pause that lifting the pause through game code leaves in place.
    static constexpr uint32_t kFlagPauseHeld = 0x00200000;
    static constexpr uint32_t kFlagInGOMgrList = 0x01000000;
    static constexpr uint32_t kFlagLastingDiscardable = 0x02000000;
    static constexpr uint32_t kFlagRegistered = 0x04000000;
    static constexpr uint32_t kFlagKilled = 0x20000000;
    static constexpr uint32_t kFlagInitialised = 0x40000000;
    static constexpr uint32_t kFlagPostInitialised = 0x80000000;
    static constexpr uint32_t kFlagsInternal = 0x42100085;
    static constexpr uint32_t kFlagsFullyActive = kFlagActive | kFlagInRange;
    // Flags that tell an object the renderer draws: fully active, not killed.
    static constexpr uint32_t kActiveNotRemovedMask = kFlagKilled | kFlagsFullyActive;

    static constexpr uint16_t kNoPackage = 0xFFFF;
    static constexpr uint8_t kNoBone = 255;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr GameObjHandle kNoHandle = kNoGameObjHandle;
    // The message that carries a redirected message to the redirect target.
    static constexpr unsigned kMsgRedirected = 144;
    // Distances at or above this do not switch an object off.
    static constexpr float kNoDeactivationDistance = 1000000.0f;

    // What a redirected message carries: the sender, the id and the payload.
    struct RedirectedMessage {
        uint32_t handle;
        uint32_t id;
        void* payload;
    };

    GOGameObj(unsigned int nameCrc, GameObjectTypes_e type);
    virtual ~GOGameObj();
    GOGameObj(const GOGameObj&) = delete;
    GOGameObj& operator=(const GOGameObj&) = delete;

    virtual GOGameObj* Copy(const BaseArgs* args, bool flag, unsigned int packageIndex, GOGameObj* target);
    virtual bool CanBeDeleted() const;
    virtual void ResolveCRC();
    virtual void Init();
    virtual void Free();
    virtual void Unregister(bool arg);
    virtual void Register();
    virtual void NotifyUpdateFrame();
    // The clippable of an object that carries one of its own: a sphere (3D
    // objects, lights) or a box (emitters); at most one of the two.
    virtual GRClippableObjSphere* GetOwnClipSphere() { return nullptr; }
    virtual GRClippableObjBox* GetOwnClipBox() { return nullptr; }

    // Objects constructed since start-up, loaded and copied alike.
    static uint64_t GetCreatedCount() { return smuiCreated.load(std::memory_order_relaxed); }

    // Messages: the last non-zero result of the logic instances.
    int SendMessage(unsigned int id, void* payload) const;
    int SendMessageFromGL(unsigned int id, void* payload);

    // Activation and flags.
    void Activate();
    void DeActivate(bool arg);
    void SetActiveFlags(bool active, bool inRange, bool unregisterArgument);
    void SetFlags(unsigned int value);
    void AddFlagsRecursive(unsigned int bits, bool applyActive);
    void RemoveFlagsRecursive(unsigned int bits, bool applyActive);
    void SetInGOMgrList(bool listed);
    void SetPackagePaused(bool paused);
    void ResetDeactivableState();
    void SetDeactivableDistances(const GODeactivableDistances& distances);
    void GetDeactivableDistances(GODeactivableDistances& out) const;
    // The sphere auto-deactivation measures against: the world position,
    // radius 0.
    BUSphere ComputeAutoDeactivionBoundingSphere() const;
    // Fully active: switched on and in range.
    bool IsActive() const { return (flags & kFlagsFullyActive) == kFlagsFullyActive; }

    // Posted messages the object's logic has sent that are not delivered or
    // discarded yet. Loading threads post while the main thread delivers, so
    // the count is atomic; a package keeps its objects while one is pending.
    void AddPendingPostedMessage() { pendingPostedMessages.fetch_add(1); }
    void RemovePendingPostedMessage()
    {
        const uint32_t pending = pendingPostedMessages.fetch_sub(1);
        BU_ASSERT(pending > 0, "posted message removed that was never added");
    }
    bool HasPendingPostedMessages() const { return pendingPostedMessages.load() != 0; }

    // Logic.
    void PostInit();
    void ConstructLogic();
    void TerminateLogic();
    void DeleteLogic();
    // Appends an instance to the chain and makes this object its owner.
    void AddLogicInstance(GLLogicInstance* instance);

    void Kill();
    void KillWithChildren();
    GameObjHandle GetHandle();

    // Discardable data of the used resources.
    // priority: an RZResDiscardablePriority_e value.
    void LoadUsedResourcesDiscardableData(bool lasting, unsigned int priority, bool queued);
    void UnloadUsedResourcesDiscardableData(bool lasting);
    bool IsUsedResourcesDiscardableDataLoaded() const;
    // The used-resource references, read from a reference chunk.
    void LoadRefResourceArray(LDChunk& chunk, BUStream& stream);

    // The object's parameter blocks, read from a parameter-block array chunk.
    void LoadParamBlock(LDChunk& chunk, BUStream& stream);

    void GetUpdateFrequencyParams(UpdateFrequencyParams& out) const;
    void SetUpdateFrequencyParams(const UpdateFrequencyParams& params);

    // Hierarchy and transforms.
    void AddChild(GOGameObj* child);
    void AddGOChild(GOGameObj* child);
    void LeaveParent(bool restoreLocal);
    void Unlink();
    void UpdateFrame();
    void SetPos(const BUMatrix& m, bool setRotation, bool setPosition, bool clearBodyMark);
    // Hands this object's render-camera mask to the child and its
    // descendants (3D objects, emitters and lights only).
    void ApplyRenderCamMask(GOGameObj* child);
    static void SetRenderCamMaskRecursive(GOGameObj* root, unsigned int mask);
    // True when the object is this one or one of its ancestors.
    bool IsSelfOrAncestor(const GOGameObj* object) const;

    // Per frame.
    void Update(float dt);
    float AdjustDeltaT(float dt, float engineTimeScale, float packageTimeScale) const;
    void Update2SoundPos(bool alsoPrevious);
    void StopAllSounds();
    // Distance to the nearest render camera scaled by its field of view;
    // out is left alone without a camera.
    void ComputeClippingDistance(float& out) const;

    // Timers: a new stopped timer at the head of the list; the running ones
    // advanced, fired and the marked ones deleted.
    GOTimer* CreateTimer(unsigned int id);
    void UpdateTimers(float step);

    // Physics.
    // Takes the body and becomes the owner of its collidable.
    void SetPhysic(PSRigidBodyGO* body);
    void AddPhysicFlags(unsigned int bits);
    unsigned int GetNbPhysicPrim() const { return physicPrimCount; }
    // The primitive group's primitive at the index, or null.
    PSRigidBodyPrim* GetPhysicPrim(unsigned int index) const;
    void ReleasePhysicPrims(bool unregister);

    GOGameObj* activeNext = nullptr;
    GOGameObj* activePrev = nullptr;
    GOGameObj* parent = nullptr;
    const GameObjectTypes_e type;
    uint32_t groupId = 0;
    uint32_t groupMask = 0;
    GOGameObj* listNext = nullptr;
    GOGameObj* listPrev = nullptr;
    uint32_t flags = 0;
    uint8_t parentBone = kNoBone;
    uint16_t packageIndex = kNoPackage;
    GameObjHandle handle = kNoHandle;
    BUMatrix worldMatrix;
    BUMatrix localMatrix;
    const BUMatrix* parentMatrix = nullptr;
    const BUMatrix* childTransform = nullptr;
    GLLogicInstance* logicInstances = nullptr;
    std::atomic<uint32_t> pendingPostedMessages{0};
    float timeScale = 1.0f;
    ADAudioObjectByBone* soundEmittersHead = nullptr;
    ADAudioObjectByBone* soundEmittersTail = nullptr;
    uint32_t soundEmitterCount = 0;
    // The priority of the reverb zone the object is in, as the audio layer sets it.
    uint32_t reverbZonePriority = 0;
    GOTimer* timers = nullptr;
    PSRigidBodyGO* physicBody = nullptr;
    RZRefResourceArrayRef* usedResources = nullptr;
    int32_t discardableRequests = 0;
    GODeactivableItem* deactivableItem = nullptr;
    GOGameObj* firstChild = nullptr;
    GOGameObj* nextSibling = nullptr;
    PSPrimGroup* physicPrims = nullptr;
    uint8_t physicPrimCount = 0;
    // Anchors of soft-body particles on the object.
    uint8_t softBodyAnchorCount = 0;
    // Counts the memory blocks charged to the object; wide enough never to wrap.
    uint32_t memoryBlockCount = 0;
    GameObjHandle redirectTarget = kNoHandle;
    uint32_t pausableMask = 0xFFFFFFFFu;
    // Non-zero: the physics pause freezes the object's body.
    uint8_t physicsPausable = 0;
    void* deleteBlock = nullptr;
    float scale[3] = {1.0f, 1.0f, 1.0f};
    uint32_t registeredNameCrc = kNoName;
    uint32_t nameCrc;
    GameObjHandle sourceHandle = kNoHandle;
    // Update-frequency settings: the curves as set, the state word (bit 0x2:
    // the delays do not sum to 0) and the delays computed from them.
    UpdateFrequencyParams updateFrequencyParams;
    uint32_t updateFrequencyState = 0;
    GEUpdateFrequencyData updateFrequency;
    GLParamBlockArray* paramBlocks = nullptr;

private:
    static std::atomic<uint64_t> smuiCreated;

    int DeliverMessage(unsigned int id, void* payload, bool fromGL, unsigned int hops) const;
    void UnlinkFromParent();
    // Destroys the object's soft bodies and takes its anchors off the others.
    void ReleaseSoftBodies();
    void CopyPhysicTo(GOGameObj& target) const;
    void SetBodyParentFlags(bool attached);
    void MoveBodyToKeyPrim(const BUVector3& previousPosition);
    void ResetBodyAfterSetPos(bool rotated, bool moved, bool clearBodyMark);
    void UpdateSoundEmitters(bool alsoPrevious);
    void DeletePhysicPrims();
    void DeleteTimers();
    void CopyDeactivableDistancesTo(GOGameObj& target) const;
    void SettleDiscardableRequests();
    void ChangeDiscardableRequests(int32_t delta);
};
