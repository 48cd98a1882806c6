// The engine as the hero's hurt, death and effect modules see it in a test:
// every API table they call replaced by one that records what they send
// (messages, physics settings, animation plays, splines) and answers from
// scripted values (rays, velocity, bones, parameter blocks), hooks on the
// audio, voice-over, kill and log stand-ins, and the effects seen as the
// start requests posted and the copies spawned.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "../../Common/Util/EffectCopies.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLLogicNewFn.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/Physic/PSFollowPosition.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Fake resource lookups over named parameter blocks (name -> record bytes):
// a block resolves only when it is there; any other resource resolves to
// its name.
template <class Blocks>
ResourceHandle FakeFindResource(const Blocks& blocks, CMResourceTypes_e type, uint32_t crc)
{
    // Because the handle is the name itself, tests key mTravel and mBinaries by resource name and
    // the lookups made with a handle find them.
    if (type != CM_RESOURCE_PARAM_BLOCK)
        return crc;
    return blocks.count(crc) != 0 ? crc : kNoResourceHandle;
}

// Wraps the raw bytes of a block in the GLParamBlock the caller expects. The wrapper lives in the
// cache, and std::map nodes don't move, so a returned pointer stays valid while other blocks are
// looked up. A handle with no block gives null and adds nothing to the cache.
template <class Blocks>
GLParamBlock* FakeGetParamBlock(const Blocks& blocks, std::map<uint32_t, GLParamBlock>& cache, ResourceHandle resource)
{
    auto found = blocks.find(resource);
    if (found == blocks.end())
        return nullptr;
    GLParamBlock& block = cache[resource];
    // Set again on each lookup, since AddBlock on an existing name may reallocate the bytes and
    // leave an earlier wrapper pointing at the old storage.
    block.SetParamBlock(reinterpret_cast<const BaseArgs*>(found->second.data()));
    return &block;
}

// The table entries are lambdas that capture nothing, so they reach the recordings and scripted
// answers through Current(). They ignore the object handle for physics, animation, bones and
// splines: one velocity, one context and one spline stand for all objects, and a test that needs
// two bodies apart can't tell them from these fields.
class FakeHeroWorld : public AudioUtilStandIn::Hooks {
public:
    // The payload is empty when the data was null, and also for a sent message whose id has no
    // size in mSendSizes. The flag posted tells PostMessage from SendMessage.
    struct Message {
        GameObjHandle to;
        uint32_t id;
        std::vector<uint8_t> payload;
        bool posted;
    };
    // The name CRC the cue was looked up by, then the resource and flags of the play parameters.
    struct Play {
        uint32_t cue;
        ResourceHandle resource;
        uint32_t flags;
        uint32_t tree = 0;
    };
    struct Sound {
        uint32_t event;
        GameObjHandle object;
    };
    struct Variable {
        uint32_t id;
        float value;
    };
    using RayFn = std::function<bool(const PSRayIntersectionIn&, PSRayIntersectionOut&)>;
    static constexpr uint32_t kNoFrame = 0xFFFFFFFFu;

    // Installed for the object's life: declare it before the modules under
    // test, which read the tables when constructed.
    FakeHeroWorld() { Install(); }
    // Each world restores what it found when installed, so nested worlds must be destroyed in the
    // reverse order of their construction.
    ~FakeHeroWorld() override { Uninstall(); }
    // The global table pointers, Current() and the audio hooks all hold addresses inside this
    // object, so a copy would leave them naming the wrong one.
    FakeHeroWorld(const FakeHeroWorld&) = delete;
    FakeHeroWorld& operator=(const FakeHeroWorld&) = delete;

    // Returned by reference so that Install and Uninstall can assign it. It is null when no world
    // is installed, and the table lambdas dereference it unchecked.
    static FakeHeroWorld*& Current()
    {
        static FakeHeroWorld* current = nullptr;
        return current;
    }

    void Install()
    {
        mpPreviousWorld = Current();
        Current() = this;
        // Has to come before any global table pointer or allocator is replaced, or Uninstall would
        // put this world's own tables back.
        Save();
        mpSavedManager = gpGameObjMgrPtr;
        mManager = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mManager.get();
        // Memory comes zeroed from calloc, so it has to go back through free: the two functions
        // are replaced and restored together.
        gNewFn = [](uint32_t size) { return std::calloc(1, size); };
        gDeleteFn = [](void* memory) { std::free(memory); };
        mLogic = {};
        // In every table this runs before the entries below are assigned, so the fakes are the
        // last thing written.
        mLogic.FillNotInit();
        mLogic.SendMessage = [](GameObjHandle to, GetObjParams*, uint32_t id, void* data) -> uint32_t {
            return Current()->OnSend(to, id, data);
        };
        // A post carries its length, so the payload is recorded whole without an entry in
        // mSendSizes. Nothing is delivered and mAnswers isn't asked: a test that wants the effect
        // of a posted message has to deliver it itself.
        mLogic.PostMessage = [](GameObjHandle to, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) { Current()->Record(to, id, data, length, true); };
        mLogic.ForceStateTransition = [] { ++Current()->muiForcedTransitions; };
        mPhysic = {};
        mPhysic.FillNotInit();
        // The ray is recorded before it is answered, so misses show up in mRays too. With no
        // mRayFn set every ray misses and the output is left as the caller had it.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Current()->mRays.push_back(in);
            return Current()->mRayFn && Current()->mRayFn(in, out) ? 1u : 0u;
        };
        mPhysic.GetLinearVelocity = [](GameObjHandle, GetObjParams*, BUVector3& v) { v = Current()->mVelocity; };
        // Written back to mVelocity, so the code under test reads its own setting on the next get,
        // while mVelocitySets keeps the sequence.
        mPhysic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) {
            Current()->mVelocity = v;
            Current()->mVelocitySets.push_back(v);
        };
        mPhysic.GetContext = [](GameObjHandle, GetObjParams*) -> unsigned int { return Current()->muiContext; };
        mPhysic.SetContext = [](GameObjHandle, GetObjParams*, unsigned int c) { Current()->muiContext = c; };
        mPhysic.AddFlags = [](GameObjHandle, GetObjParams*, unsigned int f) { Current()->muiPhysicFlags |= f; };
        mPhysic.RemoveFlags = [](GameObjHandle, GetObjParams*, unsigned int f) { Current()->muiPhysicFlags &= ~f; };
        mPhysic.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& p) { p = Current()->mParams; };
        mPhysic.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& p) { Current()->mParams = p; };
        // Copies a whole PSMoveByAnimationParams whichever module is asked for, so the caller's
        // buffer must be at least that large.
        mPhysic.ModuleGetParams = [](unsigned int, void* out) {
            std::memcpy(out, &Current()->mMoveByAnim, sizeof(PSMoveByAnimationParams));
        };
        mPhysic.ModuleSetParams = [](unsigned int, const void* in) {
            // Follow-position records are shorter: kept apart, by their tag.
            uint32_t tag;
            // The tag is the first four bytes of the record, copied out because the pointer is
            // untyped. It has to be tested before the larger copy below, which would read past the
            // end of a follow-position record.
            std::memcpy(&tag, in, sizeof(tag));
            if (tag == PSFollowPositionParams::kTag) {
                PSFollowPositionParams follow;
                std::memcpy(&follow, in, sizeof(follow));
                Current()->mFollows.push_back(follow);
                return;
            }
            std::memcpy(&Current()->mMoveByAnim, in, sizeof(PSMoveByAnimationParams));
            // Counts only the move-by-animation writes; follow-position records have returned by
            // now and are counted by the size of mFollows.
            ++Current()->muiModuleWrites;
        };
        // The flags of all primitives share one mask. The change counter goes up on each call,
        // even when the mask stays the same, so a test can catch redundant calls.
        mPhysic.ColPrimNoCRFlagsObjAdd = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int f) {
            Current()->muiNoCRFlags |= f;
            ++Current()->muiNoCRChanges;
        };
        mPhysic.ColPrimNoCRFlagsObjRemove = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int f) {
            Current()->muiNoCRFlags &= ~f;
            ++Current()->muiNoCRChanges;
        };
        // Accumulates each flag removed so far; it is a record of removals, not the primitive's
        // current flags.
        mPhysic.ColPrimFlagsRemove = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int f) {
            Current()->muiPrimFlagsRemoved |= f;
        };
        mAnimation = {};
        mAnimation.FillNotInit();
        // The play parameters are dereferenced, so they must not be null. The play is recorded and
        // becomes the playing resource of its cue name whatever muiPlayAnswer says; the answer
        // only changes what the caller is told.
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* play) -> unsigned int {
            Current()->mPlays.push_back({cue.muiNameCRC, play->muiCue, play->muiFlags, cue.muiTree});
            Current()->mPlaying[cue.muiNameCRC] = play->muiCue;
            return Current()->muiPlayAnswer;
        };
        // A name that was neither played nor preset in mPlaying answers kNoResourceHandle. The
        // lookup uses find, so asking doesn't create an entry.
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) -> unsigned int {
            auto found = Current()->mPlaying.find(cue.muiNameCRC);
            return found != Current()->mPlaying.end() ? found->second : kNoResourceHandle;
        };
        mAnimation.AnimCueGetPlayingAnim = mAnimation.AnimCueGetPlaying;
        mAnimation.AnimationGetDuration = [](ResourceHandle) -> float { return Current()->mfAnimDuration; };
        // The scripted travel is a single distance along z: an entry of 2.5 gives the position (0,
        // 0, 2.5). An animation with no entry returns false and leaves the position unwritten; the
        // rotation output is never filled.
        mAnimation.AnimationGetMoveBoneFinalPosition = [](ResourceHandle anim, BUVector3* position, BUVector4*) {
            auto found = Current()->mTravel.find(anim);
            if (found == Current()->mTravel.end())
                return false;
            *position = BUVector3(0.0f, 0.0f, found->second);
            return true;
        };
        mResource = {};
        mResource.FillNotInit();
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return FakeFindResource(Current()->mBlocks, type, crc);
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t) -> GLParamBlock* {
            return FakeGetParamBlock(Current()->mBlocks, Current()->mParamBlocks, resource);
        };
        // Agrees with GetParamBlock, which ignores its second argument and has one record to give
        // for each block.
        mResource.GetParamBlockCount = [](ResourceHandle resource) -> uint32_t {
            return Current()->mBlocks.count(resource) != 0 ? 1u : 0u;
        };
        mResource.GetResourceType = [](ResourceHandle) -> uint32_t { return CM_RESOURCE_HANIM; };
        // The pointer is into the test's own vector, so it holds until that vector is changed. For
        // an unknown resource the size is left unwritten, and only the null return tells the
        // caller.
        mResource.GetBinaryData = [](ResourceHandle resource, uint32_t* size) -> const void* {
            auto found = Current()->mBinaries.find(resource);
            if (found == Current()->mBinaries.end())
                return nullptr;
            *size = static_cast<uint32_t>(found->second.size());
            return found->second.data();
        };
        mObject = {};
        mObject.FillNotInit();
        mObject.BoneGetNb = [](GameObjHandle, GetObjParams*) -> uint32_t { return Current()->muiBoneCount; };
        // Only the last output is written, and only for a bone listed in mBones; the three vectors
        // before it are left alone.
        mObject.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3*, BUVector3*, BUVector3*,
                                     BUVector3* position) {
            auto found = Current()->mBones.find(bone);
            if (position != nullptr && found != Current()->mBones.end())
                *position = found->second;
        };
        mSpline = {};
        mSpline.FillNotInit();
        // Each creation replaces the points of the one before. Handles count up from 1, so a
        // second spline gets 2, but from then on handle 1 also reads the second spline's points.
        mSpline.Create = [](const BSplineDefinition& definition) -> GameObjHandle {
            Current()->mSplinePoints.assign(definition.points, definition.points + definition.pointCount);
            Current()->mSplineFlags = definition.flags;
            Current()->muiSplineSamples = definition.samplesPerSegment;
            return ++Current()->muiSplineCount;
        };
        // Length and positions follow straight lines between the nodes. The incoming and outgoing
        // vectors are stored and returned but don't bend the path, so expected distances can be
        // worked out by hand.
        mSpline.GetLength = [](GameObjHandle, GetObjParams*) -> float { return Current()->PolylineLength(); };
        mSpline.GetPosAtDistance = [](GameObjHandle, GetObjParams*, float distance, BUVector3* pos, BUVector3*,
                                      BSplineCursor*) {
            Current()->mDistances.push_back(distance);
            *pos = Current()->PointAtDistance(distance);
        };
        mSpline.GetNodeCount = [](GameObjHandle, GetObjParams*) -> unsigned int {
            return static_cast<unsigned int>(Current()->mSplinePoints.size());
        };
        mSpline.AddNode = [](GameObjHandle, GetObjParams*, unsigned int index, const BSplinePoint& point, bool) {
            auto& points = Current()->mSplinePoints;
            // The index is clamped because an iterator past the end would be undefined: with 3
            // points, index 9 appends as index 3 does.
            points.insert(points.begin() + std::min<size_t>(index, points.size()), point);
        };
        mSpline.GetNodePosition = [](GameObjHandle, GetObjParams*, unsigned int index, BUVector3& pos, BUVector3* in,
                                     BUVector3* out) -> bool {
            const auto& points = Current()->mSplinePoints;
            if (index >= points.size())
                return false;
            pos = points[index].position;
            if (in != nullptr)
                *in = points[index].incoming;
            if (out != nullptr)
                *out = points[index].outgoing;
            return true;
        };
        mSpline.SetNodePosition = [](GameObjHandle, GetObjParams*, unsigned int index, const BUVector3& pos,
                                     const BUVector3& in, const BUVector3& out, bool, bool) {
            auto& points = Current()->mSplinePoints;
            // An index past the end changes nothing and reports nothing.
            if (index < points.size())
                points[index] = BSplinePoint{pos, in, out};
        };
        // The node's share of the polyline's length.
        mSpline.GetNodePosInSpline = [](GameObjHandle, GetObjParams*, unsigned int index) -> float {
            // With nodes at 0, 3 and 10 along a line, node 1 gives 3 / 10 = 0.3 and node 2 gives
            // 1. An index past the last node also gives 1, as the loop stops at the last point.
            const auto& points = Current()->mSplinePoints;
            float along = 0.0f;
            for (size_t i = 1; i <= index && i < points.size(); ++i)
                along += std::sqrt(
                    (BXVector3(points[i].position) - BXVector3(points[i - 1].position)).SquaredLength());
            const float length = Current()->PolylineLength();
            // An empty spline, a single node or coincident nodes have no length; they answer 0
            // rather than divide by it.
            return length > 0.0f ? along / length : 0.0f;
        };
        mEngine = {};
        mEngine.FillNotInit();
        mEngine.IsInSingleThreadedState = [] { return true; };
        mEngine.GetDeltaTime = [](DeltaTypes_e) -> float { return Current()->mfDeltaTime; };
        gpAPILogic = &mLogic;
        gpAPIPhysic = &mPhysic;
        gpAPIAnimation = &mAnimation;
        gpAPIResource = &mResource;
        gpAPI3dObj = &mObject;
        gpAPIBSpline = &mSpline;
        gpAPIEngine = &mEngine;
        SetHooks(this);
        mEffectCopies.Install();
        // No ground detection is cached from an earlier test.
        VantorModule::smuiCachedGroundDetectFrame = kNoFrame;
        mhSavedPlayerManager = PlayerManager::smhMyHandle;
        PlayerManager::smhMyHandle = kPlayerManager;
        // Taken before ResetHealth below overwrites these same statics.
        mSavedHealth = {HealthManager::smhHealthManagerHandle, HealthManager::smuiCurrentHealth,
                        HealthManager::smuiMaxHealth, HealthManager::smfRegenRatio, HealthManager::smbDizzy};
        ResetHealth();
        UpgradeManager::SetLoadedData(UpgradeManagerSaveData{});
        GameManager::ResetAll();
    }

    void Uninstall()
    {
        // Undone first, while the object manager and tables that were in place when it was
        // installed are still there.
        mEffectCopies.Uninstall();
        // Destroyed while gDeleteFn is still std::free, the match of the calloc that served
        // allocations during the world's life.
        mManager.reset();
        gpGameObjMgrPtr = mpSavedManager;
        gNewFn = mSaved.newFn;
        gDeleteFn = mSaved.deleteFn;
        gpAPILogic = mSaved.logic;
        gpAPIPhysic = mSaved.physic;
        gpAPIAnimation = mSaved.animation;
        gpAPIResource = mSaved.resource;
        gpAPI3dObj = mSaved.object;
        gpAPIBSpline = mSaved.spline;
        gpAPIEngine = mSaved.engine;
        // Hands the hooks back to the enclosing world, or passes null when this was the outermost
        // one.
        SetHooks(mpPreviousWorld);
        GameManager::ResetAll();
        // Clears mInvincibility, which is not among the saved values. It must come before the
        // restores below, since it would otherwise overwrite them with the defaults.
        ResetHealth();
        HealthManager::smhHealthManagerHandle = mSavedHealth.handle;
        HealthManager::smuiCurrentHealth = mSavedHealth.current;
        HealthManager::smuiMaxHealth = mSavedHealth.maximum;
        HealthManager::smfRegenRatio = mSavedHealth.regenRatio;
        HealthManager::smbDizzy = mSavedHealth.dizzy;
        PlayerManager::smhMyHandle = mhSavedPlayerManager;
        UpgradeManager::SetLoadedData(UpgradeManagerSaveData{});
        // Left until last because the table lambdas go through Current(): calls made while the
        // manager is torn down still need this world.
        Current() = mpPreviousWorld;
    }

    static void SetHooks(FakeHeroWorld* world) { AudioUtilStandIn::SetHooks(world); }

    // A parameter block of that name, its fields written with Set.
    std::vector<uint8_t>& AddBlock(uint32_t name, uint32_t size)
    {
        // The returned reference stays valid while other blocks are added, as map nodes don't
        // move.
        std::vector<uint8_t>& block = mBlocks[name];
        // Adding a name again starts it over: all earlier fields go back to zero.
        block.assign(size, 0);
        // Size, type and 1, the same 12-byte header ArgRecord writes, so size must be at least 12
        // and the first free field offset is 12.
        const uint32_t header[3] = {size, name, 1};
        std::memcpy(block.data(), header, sizeof(header));
        return block;
    }
    template <class T>
    static void Set(std::vector<uint8_t>& block, uint32_t offset, T value)
    {
        // The offset counts from the start of the block, header included, and isn't checked:
        // offset + sizeof(T) must fit in the size given to AddBlock.
        std::memcpy(block.data() + offset, &value, sizeof(T));
    }

    // Returns copies in the order of recording, sent and posted messages together; the posted flag
    // separates them.
    std::vector<Message> Of(uint32_t id) const
    {
        std::vector<Message> found;
        for (const Message& message : mMessages)
            if (message.id == id)
                found.push_back(message);
        return found;
    }
    template <class T>
    static T PayloadAs(const Message& message)
    {
        T value{};
        // The shorter of the two sizes is copied: a 2-byte payload read as a 4-byte T fills two
        // bytes and leaves the rest as value-initialised, and a longer payload is cut. An empty
        // payload therefore reads as a default T, not as an error.
        std::memcpy(static_cast<void*>(&value), message.payload.data(), std::min(sizeof(T), message.payload.size()));
        return value;
    }
    // Works for sent messages because mSendSizes starts with an entry for this id; without it
    // their payloads would be recorded empty.
    std::vector<uint32_t> InflictedDamage() const
    {
        std::vector<uint32_t> damage;
        for (const Message& message : Of(HealthManager::kMsgInflictDamage))
            damage.push_back(PayloadAs<HealthManager::InflictDamage_MsgData>(message).muiDamage);
        return damage;
    }

    uint32_t TriggerNamedAudioEvent(uint32_t event, GameObjHandle object, uint32_t) override
    {
        mSounds.push_back({event, object});
        // The sound's id is the count so far, so the first is 1 and 0 is never returned. An id in
        // mStopped belongs to mSounds[id - 1].
        return static_cast<uint32_t>(mSounds.size());
    }
    void SetAudioVariable(uint32_t id, float value, float, uint32_t, GameObjHandle, uint32_t) override
    {
        mVariables.push_back({id, value});
    }
    void StopSound(uint32_t sound, float, uint32_t) override { mStopped.push_back(sound); }
    // The statistics events posted to the player manager.
    std::vector<uint32_t> LoggedEvents() const
    {
        std::vector<uint32_t> events;
        for (const Message& message : Of(PlayerManager::kMsgLogEventType))
            if (message.to == kPlayerManager)
                events.push_back(PayloadAs<uint8_t>(message));
        return events;
    }

    // The hero's health full at kDefaultHealth, no window open, no manager.
    static void ResetHealth()
    {
        HealthManager::smhHealthManagerHandle = kNoGameObjHandle;
        HealthManager::smuiCurrentHealth = kDefaultHealth;
        HealthManager::smuiMaxHealth = kDefaultHealth;
        HealthManager::smfRegenRatio = 1.0f;
        HealthManager::smbDizzy = false;
        HealthManager::mInvincibility.Clear();
    }
    // The hurt modules' contact effect: its template, named in the default
    // context's effect block. Add it before the hero is built.
    GameObjHandle AddHurtContactEffect()
    {
        static constexpr uint32_t kHurtEffectBlock = 0x7540E9AF;
        static constexpr uint32_t kHurtContactOffset = 16;
        static constexpr uint32_t kHurtContactName = 0xC0F1;
        // The block is 16 + 4 = 20 bytes, just enough for the name at offset 16. AddBlock clears
        // an existing block of that name, so other fields a test wants in it have to be set after
        // this call.
        Set(AddBlock(kHurtEffectBlock, kHurtContactOffset + sizeof(uint32_t)), kHurtContactOffset, kHurtContactName);
        return EffectCopies::Template(kHurtContactName, GAMEOBJ_EMITTER);
    }

    // Scripted answers.
    RayFn mRayFn;
    // Both a script and a record: the test sets the starting value, and the code under test
    // overwrites it through SetLinearVelocity.
    BUVector3 mVelocity{0.0f, 0.0f, 0.0f};
    // The hero's model has this many bones; those in mBones stand where
    // given, the others at the origin.
    static constexpr uint32_t kBoneCount = 64;
    uint32_t muiBoneCount = kBoneCount;
    std::map<uint32_t, BUVector3> mBones;
    std::map<ResourceHandle, float> mTravel;
    std::map<uint32_t, std::vector<uint8_t>> mBlocks;
    std::map<uint32_t, GLParamBlock> mParamBlocks;
    // Binary resources (animation channels, paths) by name.
    std::map<uint32_t, std::vector<uint8_t>> mBinaries;
    // Keyed by the receiver, not the message id, so one function handles all the ids sent to that
    // object. The data pointer is writable, which lets an answer fill in a request's output
    // fields. A receiver with no entry answers 0.
    std::map<GameObjHandle, std::function<uint32_t(uint32_t id, void* data)>> mAnswers;
    // Bytes of a sent message's payload to record, by message id.
    std::map<uint32_t, size_t> mSendSizes{
        {HealthManager::kMsgInflictDamage, sizeof(HealthManager::InflictDamage_MsgData)}};
    float mfAnimDuration = 0.0f;
    float mfDeltaTime = 0.0f;

    // What the code under test did.
    std::vector<Message> mMessages;
    std::vector<PSRayIntersectionIn> mRays;
    std::vector<BUVector3> mVelocitySets;
    std::vector<Play> mPlays;
    // What a play answers: the tree the cue plays on (-1: put off or refused).
    unsigned int muiPlayAnswer = 1;
    std::map<uint32_t, ResourceHandle> mPlaying;
    std::vector<BSplinePoint> mSplinePoints;
    std::vector<float> mDistances;
    std::vector<Sound> mSounds;
    std::vector<Variable> mVariables;
    std::vector<uint32_t> mStopped;
    // The effect start requests posted to the running logic.
    std::vector<AnimEventFXUtil::FXUtilStartFXParams> mEffects;
    // Filled from the message id alone, whichever object the request was sent to.
    std::vector<GameManager::KillHeroData> mKills;
    static constexpr GameObjHandle kPlayerManager = 0x91A7;
    static constexpr uint32_t kDefaultHealth = 100;
    GameObjHandle mhSavedPlayerManager = kNoGameObjHandle;
    struct SavedHealth {
        GameObjHandle handle;
        uint32_t current;
        uint32_t maximum;
        float regenRatio;
        bool dizzy;
    } mSavedHealth{};
    // The effects spawned: their templates and the copies, in order.
    std::vector<GameObjHandle> mSpawned;
    std::vector<GameObjHandle> mSpawnedCopies;
    PSPhysicParams mParams;
    PSMoveByAnimationParams mMoveByAnim;
    // The follow-position targets set, in order.
    std::vector<PSFollowPositionParams> mFollows;
    uint32_t muiContext = 0;
    uint32_t muiPhysicFlags = 0;
    uint32_t muiModuleWrites = 0;
    uint32_t muiNoCRFlags = 0;
    uint32_t muiNoCRChanges = 0;
    uint32_t muiPrimFlagsRemoved = 0;
    uint32_t muiForcedTransitions = 0;
    uint32_t mSplineFlags = 0;
    uint32_t muiSplineSamples = 0;
    // Also the handle of the spline created last.
    uint32_t muiSplineCount = 0;

private:
    uint32_t OnSend(GameObjHandle to, uint32_t id, void* data)
    {
        // The game manager hands a death request to the hero.
        if (id == GameManager::kMsgKillHero && data != nullptr)
            mKills.push_back(*static_cast<const GameManager::KillHeroData*>(data));
        auto size = mSendSizes.find(id);
        // Recorded before the answer runs, so the payload shows what was sent even if the answer
        // writes into it, and messages the answer sends in turn come later in the list.
        // SendMessage carries no length, so an id not in mSendSizes is recorded with no bytes.
        Record(to, id, data, data != nullptr && size != mSendSizes.end() ? size->second : 0, false);
        auto found = mAnswers.find(to);
        return found != mAnswers.end() ? found->second(id, data) : 0;
    }
    void Record(GameObjHandle to, uint32_t id, const void* data, uint32_t length, bool posted)
    {
        // The length is compared before the cast, so a message of another size is kept in
        // mMessages but not read as effect parameters.
        if (posted && id == AnimEventFXUtil::kMsgStartFx && length == sizeof(AnimEventFXUtil::FXUtilStartFXParams))
            mEffects.push_back(*static_cast<const AnimEventFXUtil::FXUtilStartFXParams*>(data));
        // This message is posted to the new copy itself, so the receiver is the copy and its
        // source object is the template. Both lists grow together: equal indexes belong to one
        // spawn.
        if (posted && id == VFXUtil::kMsgSpawnedBy) {
            mSpawned.push_back(GLAPIGameObj::GetSourceGameObj(to, nullptr));
            mSpawnedCopies.push_back(to);
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Null data gives an empty payload whatever the length says.
        mMessages.push_back(
            {to, id, bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>(), posted});
    }
    float PolylineLength() const
    {
        float length = 0.0f;
        for (size_t i = 1; i < mSplinePoints.size(); ++i) {
            const BXVector3 step = BXVector3(mSplinePoints[i].position) - BXVector3(mSplinePoints[i - 1].position);
            length += std::sqrt(step.SquaredLength());
        }
        return length;
    }
    // Walks the segments, taking each one's length off the distance until the rest fits. With
    // nodes at 0, 3 and 10 on a line, distance 5 passes the first segment, leaving 2, and lands
    // 2/7 along the second, at 5. Beyond the end it stays on the last node; a negative distance
    // extends the first segment backwards.
    BUVector3 PointAtDistance(float distance) const
    {
        if (mSplinePoints.empty())
            return BUVector3(0.0f, 0.0f, 0.0f);
        for (size_t i = 1; i < mSplinePoints.size(); ++i) {
            const BXVector3 from = mSplinePoints[i - 1].position;
            const BXVector3 step = BXVector3(mSplinePoints[i].position) - from;
            const float length = std::sqrt(step.SquaredLength());
            // The length test skips coincident nodes, where the division would be 0 / 0.
            if (distance <= length && length > 0.0f)
                return from + step * (distance / length);
            distance -= length;
        }
        return mSplinePoints.back().position;
    }
    void Save()
    {
        // Filled by position, so this list must keep the order of the fields of Saved.
        mSaved = {gpAPILogic,   gpAPIPhysic, gpAPIAnimation, gpAPIResource, gpAPI3dObj,
                  gpAPIBSpline, gpAPIEngine, gNewFn,         gDeleteFn};
    }

    struct Saved {
        APILogic* logic;
        APIPhysic* physic;
        APIAnimation* animation;
        APIResource* resource;
        API3dObj* object;
        APIBSpline* spline;
        APIEngine* engine;
        GLNewFn_t newFn;
        GLDeleteFn_t deleteFn;
    } mSaved{};
    // Links nested worlds into a stack: Uninstall makes this one current again.
    FakeHeroWorld* mpPreviousWorld = nullptr;
    std::unique_ptr<GOGameObjMgr> mManager;
    GOGameObjMgr* mpSavedManager = nullptr;
    APILogic mLogic;
    APIPhysic mPhysic;
    APIAnimation mAnimation;
    APIResource mResource;
    API3dObj mObject;
    APIBSpline mSpline;
    APIEngine mEngine;
    EffectCopies mEffectCopies;
};
