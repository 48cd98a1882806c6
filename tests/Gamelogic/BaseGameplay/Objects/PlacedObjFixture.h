// Fixture of the placed level mechanisms (doors, barriers, fans, props,
// animated objects): the trigger fixture's records, target and persistence,
// with engine families of the test behind the object: named resources,
// animation cues that record what they play, collision primitives with
// their flags, environment materials, material animations, parameter blocks
// of the model, sounds, bones and a body with velocities and mass.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../Common/Util/EffectCopies.h"
#include "../Trigger/TriggerFixture.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"

// Puts a member table behind each engine API pointer that the mechanisms call through. The table
// entries answer from plain fields that a test fills beforehand (names, durations, flags, lengths)
// and write what they are told into other fields that the test reads afterwards. Most entries
// ignore the object handle, so the cue, the body, the bone and the primitives are one shared set
// of state, not one per object. A derived fixture can replace single entries after SetUp, because
// the global pointers refer to the members themselves.
class PlacedObjFixture : public TriggerFixture {
protected:
    // One play on the cue.
    struct Play {
        ResourceHandle anim;
        uint32_t flags;
        float start;
        uint8_t transition;
        float blend;
    };

    // Handles and names the fake lookups agree on. kMaterialIndex is the one index given for a
    // known material, and the material animation lookup accepts no other index, so a caller has to
    // pass on what the first lookup returned.
    static constexpr EnvironmentHandle kEnv = 0x00050001;
    static constexpr uint32_t kEnvName = 0xE11;
    static constexpr ResourceHandle kGeometry = 0x6E0;
    static constexpr uint32_t kMaterialIndex = 3;

    // Table entries are plain function pointers, so their lambdas cannot capture the fixture and
    // reach it through this pointer instead. It is set between SetUp and TearDown; an entry called
    // outside that span would dereference null.
    static PlacedObjFixture*& World()
    {
        static PlacedObjFixture* world = nullptr;
        return world;
    }

    void SetUp() override
    {
        // The base comes first because the steps below copy its game object table and wrap the
        // PostMessage entry of its logic table.
        TriggerFixture::SetUp();
        // The bodies come from the physics pools.
        static const bool pools = (PSRigidBodyGO::StaticInit(), true);
        (void)pools;
        // Set before the tables go in, since their entries dereference it on the first call.
        World() = this;
        // The old pointers have to be saved before the first gpAPI assignment below; saved later,
        // TearDown would restore pointers into this fixture, which is about to be destroyed.
        Save(mPrev);
        mResource = StubTable<APIResource>();
        // Type and name are matched together, so a name registered for one type is not found under
        // another. The handle given back is the name hash itself, which lets a test compare
        // handles with the names it registered.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return World()->mResources.count({type, crc}) != 0 ? crc : kNoResourceHandle;
        };
        mResource.GetParamBlockCount = [](ResourceHandle r) -> uint32_t {
            return r == kGeometry ? static_cast<uint32_t>(World()->mModelBlocks.size()) : 0u;
        };
        // An index past the last block gives null instead of reading beyond the vector; with two
        // blocks, indices 0 and 1 answer and 2 gives null.
        mResource.GetParamBlock = [](ResourceHandle r, uint32_t i) -> GLParamBlock* {
            return r == kGeometry && i < World()->mModelBlocks.size() ? World()->mModelBlocks[i] : nullptr;
        };
        // Resources with a duration play as plain animations.
        mResource.GetResourceType = [](ResourceHandle r) -> uint32_t {
            // Adding a duration therefore does two things: it sets the length and turns the
            // resource from a cue into an animation. A test that wants a cue must leave it out of
            // mDurations.
            return World()->mDurations.count(r) != 0 ? CM_RESOURCE_HANIM : CM_RESOURCE_ANIMATION_CUE;
        };
        // The inverse of the lookup above, where handle and name hash are the same number.
        mResource.GetResourceCRC = [](ResourceHandle r) -> uint32_t { return r; };
        gpAPIResource = &mResource;
        InstallAnimation();
        Install3dObj();
        InstallPhysic();
        InstallAudio();
        mEnvironment = StubTable<APIEnvironment>();
        mEnvironment.FindEnvironmentFromCRC = [](uint32_t crc) {
            return crc == kEnvName ? kEnv : GLAPIEnvironment::kNoEnvironment;
        };
        gpAPIEnvironment = &mEnvironment;
        mZone = StubTable<APIZone>();
        // One flag answers for every pair of object and zone, so a test cannot put one object
        // inside and another outside through this entry.
        mZone.IsObjInZone = [](GameObjHandle, GetObjParams*, GameObjHandle, GetObjParams*) {
            return World()->mbHeroInZone;
        };
        gpAPIZone = &mZone;
        mSpline = StubTable<APIBSpline>();
        mSpline.GetLength = [](GameObjHandle, GetObjParams*) { return World()->mfSplineLength; };
        // The distance is not clamped to mfSplineLength: asking for 12 on the default length of 10
        // records 12 and returns (12, 0, 0). Code that has to stop at the end of the spline must
        // limit the distance itself, and mSplineQueries shows whether it did.
        mSpline.GetPosAtDistance = [](GameObjHandle, GetObjParams*, float distance, BUVector3* pos, BUVector3* dir,
                                      BSplineCursor*) {
            World()->mSplineQueries.push_back(distance);
            *pos = BUVector3(distance, 0.0f, 0.0f);
            *dir = BUVector3(1.0f, 0.0f, 0.0f);
        };
        gpAPIBSpline = &mSpline;
        // A copy of the base fixture's table, not a stub, so creation, positions and the other
        // entries keep working while Copy is replaced here without changing the original table.
        mGameObj = *gpAPIGameObj;
        // Creates nothing: it notes the source and returns the handle the test put in mhCopy,
        // which is kNoGameObjHandle by default, so a caller sees a failed copy unless the test
        // sets one.
        mGameObj.Copy = [](GameObjHandle source, GetObjParams*, const BaseArgs*, unsigned int) {
            World()->mCopied.push_back(source);
            return World()->mhCopy;
        };
        gpAPIGameObj = &mGameObj;
        // Effect start requests are seen as they are posted.
        mQueuePost = mLogic.PostMessage;
        // The earlier entry is kept in mQueuePost first, because this one passes each message on
        // to it after looking. Id, null and length are checked before the cast, so other messages
        // are forwarded without being read as a start record.
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams* query, uint32_t id, const void* data,
                                uint32_t length, EngineStates_e phase) {
            if (id == AnimEventFXUtil::kMsgStartFx && data != nullptr &&
                length == sizeof(AnimEventFXUtil::FXUtilStartFXParams))
                World()->mFx.mStarts.push_back(*static_cast<const AnimEventFXUtil::FXUtilStartFXParams*>(data));
            World()->mQueuePost(target, query, id, data, length, phase);
        };
        // Goes in last and comes out first in TearDown, so it is active only while the tables
        // above are in place.
        mEffectCopies.Install();
    }

    // Puts back the saved pointers before the base tears down, so that the base finds its own
    // tables and not members of this fixture.
    void TearDown() override
    {
        mEffectCopies.Uninstall();
        gpAPIGameObj = mPrev.gameObj;
        gpAPIBSpline = mPrev.spline;
        // The blocks only borrow their data from mBlockRecords. The pointer is cleared so that no
        // block still refers to a record while the members are being destroyed.
        for (GLParamBlock* block : mModelBlocks)
            block->mpData = nullptr;
        gpAPIResource = mPrev.resource;
        gpAPIAnimation = mPrev.animation;
        gpAPI3dObj = mPrev.object3d;
        gpAPIPhysic = mPrev.physic;
        gpAPIAudio2 = mPrev.audio;
        gpAPIEnvironment = mPrev.environment;
        gpAPIZone = mPrev.zone;
        World() = nullptr;
        TriggerFixture::TearDown();
    }

    // Zeroes the table, then lets FillNotInit fill the entries. The callers assign the handful
    // they need afterwards; doing it the other way round would risk losing those assignments.
    template <class Table>
    static Table StubTable()
    {
        Table table{};
        table.FillNotInit();
        return table;
    }

    // Models a single cue for the whole test. A play replaces the current one, and time, speed and
    // pause act on whatever was played last, whichever object or cue was named in the call.
    void InstallAnimation()
    {
        mAnimation = StubTable<APIAnimation>();
        mAnimation.TreeInitializeFromResourceID = [](GameObjHandle, GetObjParams*, ResourceHandle) {
            ++World()->muiTrees;
        };
        // Besides recording the call, a play moves the cue to its start time and lifts a pause.
        // The speed is left as it was, so a speed set for an earlier play is still there after a
        // new one.
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&,
                                    const AnimCuePlayParams* p) -> unsigned int {
            World()->mPlays.push_back({p->muiCue, p->muiFlags, p->mfStartTime, p->mucTransition, p->mfTransitionTime});
            World()->mPlaying = p->muiCue;
            World()->mfCueTime = p->mfStartTime;
            World()->mbCuePaused = false;
            return 1;
        };
        // The cue and its playing animation are the same handle. It stays set until the next play;
        // neither passing time nor EndAnim clears it.
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return World()->mPlaying;
        };
        mAnimation.AnimCueGetPlayingAnim = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) {
            return World()->mPlaying;
        };
        // An unknown animation lasts 0 seconds, the same answer as one registered with length 0.
        mAnimation.AnimationGetDuration = [](ResourceHandle anim) {
            auto it = World()->mDurations.find(anim);
            return it != World()->mDurations.end() ? it->second : 0.0f;
        };
        // A cue's first animation is the cue itself here.
        mAnimation.AnimCueResourceGetAnimsCount = [](ResourceHandle cue) -> unsigned int {
            return cue != kNoResourceHandle ? 1u : 0u;
        };
        mAnimation.AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int, ResourceHandle* out) -> unsigned int {
            *out = cue;
            return 1;
        };
        mAnimation.AnimCueSetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&, float t) {
            World()->mfCueTime = t;
        };
        mAnimation.AnimCueSetSpeed = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&, float s) {
            World()->mfCueSpeed = s;
        };
        mAnimation.AnimCuePause = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&, bool paused) {
            World()->mbCuePaused = paused;
        };
        mAnimation.UpdateFrequencySetParams = [](GameObjHandle, GetObjParams*, const UpdateFrequencyParams&) {
            ++World()->muiAnimFrequencies;
        };
        gpAPIAnimation = &mAnimation;
    }

    void Install3dObj()
    {
        mObject3d = StubTable<API3dObj>();
        // Each object reports the same geometry, which is what connects it to the parameter blocks
        // served by the resource table.
        mObject3d.GeometryGet = [](GameObjHandle, GetObjParams*) -> ResourceHandle { return kGeometry; };
        mObject3d.HierarchyReset = [](GameObjHandle, GetObjParams*, bool) { ++World()->muiHierarchyResets; };
        // Materials and their animations share the set mMaterials. To make an animation playable,
        // a test adds both the material's name and the animation's name; with the first missing,
        // the index lookup already fails with kNoIndex.
        mObject3d.FindMaterialIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return World()->mMaterials.count(crc) != 0 ? kMaterialIndex : GLAPI3dObj::kNoIndex;
        };
        mObject3d.FindMaterialAnimHandleFromCRC = [](GameObjHandle, GetObjParams*, uint32_t material,
                                                     uint32_t crc) -> MaterialAnimHandle {
            return material == kMaterialIndex && World()->mMaterials.count(crc) != 0 ? crc : kNoMaterialAnimHandle;
        };
        mObject3d.MaterialAnimPlay = [](GameObjHandle, GetObjParams*, uint32_t, MaterialAnimHandle anim, uint32_t mode,
                                        GameObjHandle target, GetObjParams*) {
            World()->mMaterialPlays.push_back({anim, mode, target});
        };
        mObject3d.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            auto it = World()->mBones.find(crc);
            return it != World()->mBones.end() ? it->second : GLAPI3dObj::kNoBone;
        };
        // Any of the four outputs may be null. The up axis is the one part that remembers a
        // change; right, at and position are constants, so the axes need not stay perpendicular
        // once up has been set.
        mObject3d.BoneGetLocalPos = [](GameObjHandle, GetObjParams*, uint32_t, BUVector3* right, BUVector3* up,
                                       BUVector3* at, BUVector3* pos) {
            if (right != nullptr)
                *right = BUVector3(1.0f, 0.0f, 0.0f);
            if (up != nullptr)
                *up = World()->mBoneUp;
            if (at != nullptr)
                *at = BUVector3(0.0f, 0.0f, 1.0f);
            if (pos != nullptr)
                *pos = BUVector3(0.0f, 0.0f, 0.0f);
        };
        // Keeps the up vector and drops at and position. A null up leaves the stored one
        // untouched.
        mObject3d.BoneSetLocalPos = [](GameObjHandle, GetObjParams*, uint32_t, const BUVector3* up, const BUVector3*,
                                       const BUVector3*) {
            if (up != nullptr)
                World()->mBoneUp = *up;
        };
        mObject3d.GetBSphere = [](GameObjHandle, GetObjParams*, BUVector3* centre, float* radius) {
            *centre = BUVector3(0.0f, 0.0f, 0.0f);
            *radius = World()->mfRadius;
        };
        mObject3d.GetClipDistance = [](GameObjHandle, GetObjParams*) { return 40.0f; };
        gpAPI3dObj = &mObject3d;
    }

    void InstallPhysic()
    {
        mPhysic = StubTable<APIPhysic>();
        // The count comes from mPrimObjFlags, so the three flag vectors must have equal length;
        // Primitives() sizes them together.
        mPhysic.ColPrimGetNb = [](GameObjHandle, GetObjParams*) -> unsigned int {
            return static_cast<unsigned int>(World()->mPrimObjFlags.size());
        };
        mPhysic.ColPrimFindIndexFromCRC = [](GameObjHandle, GetObjParams*, unsigned int crc) -> unsigned int {
            auto it = World()->mPrimNames.find(crc);
            return it != World()->mPrimNames.end() ? it->second : 0xFFFFFFFFu;
        };
        // at() throws std::out_of_range for an index beyond the primitives, so a wrong index,
        // including the 0xFFFFFFFF of a failed lookup, surfaces as an exception instead of writing
        // outside the vector.
        mPhysic.ColPrimCollisionFlagsObjAdd = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
            World()->mPrimObjFlags.at(p) |= f;
        };
        // Clears the given bits and leaves the others: removing 0x1 from 0x5 leaves 0x4.
        mPhysic.ColPrimCollisionFlagsObjRemove = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
            World()->mPrimObjFlags.at(p) &= ~f;
        };
        mPhysic.ColPrimFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
            World()->mPrimFlags.at(p) |= f;
        };
        mPhysic.ColPrimFlagsRemove = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
            World()->mPrimFlags.at(p) &= ~f;
        };
        mPhysic.ColPrimDisableCollisionFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
            World()->mPrimDisableFlags.at(p) |= f;
        };
        // Needs the handle kEnv as well as a known name, so code that skipped or failed the
        // environment lookup gets -1 even for a registered material.
        mPhysic.ColMaterialFindIndexFromCRC = [](EnvironmentHandle env, unsigned int crc) -> int32_t {
            auto it = World()->mEnvMaterials.find(crc);
            return env == kEnv && it != World()->mEnvMaterials.end() ? static_cast<int32_t>(it->second) : -1;
        };
        // The map creates a missing entry as 0, so flags can be added to or removed from a
        // material index the test never prepared.
        mPhysic.ColMaterialAddCollisionFlags = [](EnvironmentHandle, unsigned int m, unsigned int f) {
            World()->mMaterialFlags[m] |= f;
        };
        mPhysic.ColMaterialRemoveCollisionFlags = [](EnvironmentHandle, unsigned int m, unsigned int f) {
            World()->mMaterialFlags[m] &= ~f;
        };
        // Bits accumulate here, as no entry of this table takes them away again.
        mPhysic.AddFlags = [](GameObjHandle, GetObjParams*, unsigned int f) { World()->muiBodyFlags |= f; };
        mPhysic.SetMass = [](GameObjHandle, GetObjParams*, float m) { World()->mfMass = m; };
        mPhysic.GetMass = [](GameObjHandle, GetObjParams*) { return World()->mfMass; };
        mPhysic.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& out) { out = World()->mParams; };
        mPhysic.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& in) { World()->mParams = in; };
        // The order of the states is kept, so a test can check the sequence of wake and sleep
        // requests and not just the last one.
        mPhysic.SetBodyActivationState = [](GameObjHandle, GetObjParams*, PSBody::ActivationState s) {
            World()->mActivationStates.push_back(static_cast<unsigned>(s));
        };
        // The frame number stands still until the test changes muiPhysicFrame; running object
        // frames does not advance it.
        mPhysic.GetPhysicFrameCount = []() -> unsigned int { return World()->muiPhysicFrame; };
        mPhysic.GetLinearVelocity = [](GameObjHandle, GetObjParams*, BUVector3& v) { v = World()->mLinear; };
        mPhysic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) { World()->mLinear = v; };
        mPhysic.GetAngularVelocity = [](GameObjHandle, GetObjParams*, BUVector3& v) { v = World()->mAngular; };
        // Fills in the result kind and nothing else. Point, normal and object keep what the caller
        // had in the record, so a test that depends on them has to install its own entry.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            World()->mRays.push_back(in);
            out.result =
                World()->mbRayHits ? PSRayIntersectionOut::kResultEnvironment : PSRayIntersectionOut::kResultNone;
            return World()->mbRayHits ? 1u : 0u;
        };
        mPhysic.SetPSUpdateFrequency = [](GameObjHandle, GetObjParams*, const PSUpdateFrequencyParams&) {
            ++World()->muiPhysicFrequencies;
        };
        gpAPIPhysic = &mPhysic;
    }

    void InstallAudio()
    {
        mAudio = StubTable<APIAudio2>();
        // The handle is derived from the count after the push: the first sound gets 0x501, the
        // second 0x502. A handle found in mStopped thus tells which element of mSounds was
        // stopped.
        mAudio.TriggerEvent = [](GameObjHandle, GetObjParams*, uint32_t, ResourceHandle event, GameObjHandle,
                                 GetObjParams*, uint32_t) -> AudioHandle {
            World()->mSounds.push_back(event);
            return static_cast<AudioHandle>(0x500 + World()->mSounds.size());
        };
        mAudio.StopHandle = [](ADAPIStopHandleType, AudioHandle sound, float, ADAPICurveInterpolation) {
            World()->mStopped.push_back(sound);
        };
        // Keeps the history of values per parameter id, in call order, so a ramp can be checked
        // step by step.
        mAudio.SetRTPCValue = [](GameObjHandle, GetObjParams*, uint32_t, uint32_t id, float value, float,
                                 ADAPICurveInterpolation) { World()->mRtpcs[id].push_back(value); };
        gpAPIAudio2 = &mAudio;
    }

    // A named resource of the type the lookups answer with its name hash.
    void Resource(CMResourceTypes_e type, uint32_t name) { mResources.insert({type, name}); }

    // A parameter block of the model, built from a record.
    void ModelBlock(const TriggerArgs& record)
    {
        // The block points into the stored record, not into the caller's. A deque keeps its
        // elements in place on push_back, so blocks made earlier stay valid; a vector could move
        // the records and leave those pointers dangling.
        mBlockRecords.push_back(record);
        mBlocks.emplace_back(std::make_unique<GLParamBlock>());
        mBlocks.back()->mpData = const_cast<BaseArgs*>(mBlockRecords.back().Args());
        mModelBlocks.push_back(mBlocks.back().get());
    }

    // count primitives, named name0, name0 + 1, ...
    void Primitives(unsigned count, uint32_t name0 = 0x9000)
    {
        // Resets all flags, but adds to the names without clearing them. After a second call with
        // fewer primitives, old names still lead to indices beyond the new count. With count 3 and
        // the default base, name 0x9002 leads to index 2.
        mPrimObjFlags.assign(count, 0);
        mPrimFlags.assign(count, 0);
        mPrimDisableFlags.assign(count, 0);
        for (unsigned i = 0; i < count; ++i)
            mPrimNames[name0 + i] = i;
    }

    // A constructed, initialised object of the class (PostInit unless told
    // otherwise), with a body when asked.
    GOGameObj* MakeObject(const char* className, const TriggerArgs& args, bool physic, uint32_t name = kTriggerName,
                          bool postInit = true)
    {
        // The record is stored first because the parameter block is created from the stored copy,
        // so the caller may pass a temporary.
        mRecords.push_back(args);
        GOGameObj* object = Object(className);
        Name(object, name, "object");
        // The body is attached before the life cycle calls below, so that Constructor, Init and
        // PostInit already see it.
        if (physic)
            object->physicBody = new PSRigidBodyGO;
        // Parameters have to be in place before Constructor and Init, which may read them.
        gpParamBlockMgrPtr->Create(mRecords.back().Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        // Skipping this lets a test set up or check the object between Init and PostInit, and then
        // call PostInit itself.
        if (postInit)
            Instance(object)->PostInit();
        return object;
    }

    // Flushes the posts and runs one frame of the object, twice so that a
    // posted request is served.
    void Step(GOGameObj* object, float dt = 0.0f)
    {
        // The first frame takes the whole dt; the second runs with 0, so posts made during the
        // first are handled without time passing twice. Step(object, 0.5f) advances the object by
        // 0.5 in total.
        Flush();
        Frame(object, dt);
        Flush();
        Frame(object, 0.0f);
    }

    // Reports the end of the animation on the cue; the message as answered.
    AnimCueEnd_MsgData EndAnim(GOGameObj* object, ResourceHandle anim)
    {
        // Cue and ended animation get the same handle, in line with the fake cue being its own
        // first animation. The record is passed by address, so changes the receiver makes to it
        // are in the returned copy.
        AnimCueEnd_MsgData end;
        end.muiCue = anim;
        end.muiEndedAnim = anim;
        Send(object, 0, &end);
        return end;
    }

    struct MaterialPlay {
        MaterialAnimHandle anim;
        uint32_t mode;
        GameObjHandle target;
    };
    // Save() fills this by position, so its list has to follow the order of these fields. The
    // pointer types differ, so a mix-up fails to compile.
    struct Previous {
        APIResource* resource;
        APIAnimation* animation;
        API3dObj* object3d;
        APIPhysic* physic;
        APIAudio2* audio;
        APIEnvironment* environment;
        APIZone* zone;
        APIGameObj* gameObj;
        APIBSpline* spline;
    } mPrev{};

    static void Save(Previous& prev)
    {
        prev = {gpAPIResource,    gpAPIAnimation, gpAPI3dObj,   gpAPIPhysic, gpAPIAudio2,
                gpAPIEnvironment, gpAPIZone,      gpAPIGameObj, gpAPIBSpline};
    }

    // The global pointers refer to these members, so a change to an entry takes effect at the next
    // call, and the pointers must be restored before the fixture goes away.
    APIResource mResource{};
    APIAnimation mAnimation{};
    API3dObj mObject3d{};
    APIPhysic mPhysic{};
    APIAudio2 mAudio{};
    APIEnvironment mEnvironment{};
    APIZone mZone{};
    APIGameObj mGameObj{};
    APIBSpline mSpline{};
    // A straight spline along +X of this length; the distances asked.
    float mfSplineLength = 10.0f;
    std::vector<float> mSplineQueries;

    // The effects started, as the start records posted to the running
    // logic; effects placed at once are the copies of their templates.
    struct FxRecorder {
        std::vector<AnimEventFXUtil::FXUtilStartFXParams> mStarts;
    } mFx;
    // The PostMessage entry from before the wrapper; each post is still delivered through it.
    decltype(APILogic::PostMessage) mQueuePost = nullptr;
    EffectCopies mEffectCopies;
    std::vector<GameObjHandle> mCopied;
    GameObjHandle mhCopy = kNoGameObjHandle;

    std::set<std::pair<CMResourceTypes_e, uint32_t>> mResources;
    std::deque<TriggerArgs> mBlockRecords;
    // Owns the blocks, while mModelBlocks lists them by raw pointer in the order the model reports
    // them. The unique_ptr keeps each block at its address when the vector grows.
    std::vector<std::unique_ptr<GLParamBlock>> mBlocks;
    std::vector<GLParamBlock*> mModelBlocks;
    unsigned muiTrees = 0;
    std::vector<Play> mPlays;
    ResourceHandle mPlaying = kNoResourceHandle;
    float mfCueTime = 0.0f;
    float mfCueSpeed = 1.0f;
    bool mbCuePaused = false;
    std::map<ResourceHandle, float> mDurations;
    unsigned muiAnimFrequencies = 0;
    unsigned muiHierarchyResets = 0;
    std::set<uint32_t> mMaterials;
    std::vector<MaterialPlay> mMaterialPlays;
    std::map<uint32_t, uint32_t> mBones;
    BUVector3 mBoneUp{0.0f, 1.0f, 0.0f};
    float mfRadius = 1.0f;
    std::map<uint32_t, unsigned> mPrimNames;
    std::vector<uint32_t> mPrimObjFlags;
    std::vector<uint32_t> mPrimFlags;
    std::vector<uint32_t> mPrimDisableFlags;
    std::map<uint32_t, unsigned> mEnvMaterials;
    std::map<unsigned, uint32_t> mMaterialFlags;
    uint32_t muiBodyFlags = 0;
    float mfMass = 1.0f;
    PSPhysicParams mParams;
    std::vector<unsigned> mActivationStates;
    unsigned muiPhysicFrame = 1;
    BUVector3 mLinear{0.0f, 0.0f, 0.0f};
    BUVector3 mAngular{0.0f, 0.0f, 0.0f};
    std::vector<PSRayIntersectionIn> mRays;
    // Rays hit by default, so a test of the free path has to clear this.
    bool mbRayHits = true;
    unsigned muiPhysicFrequencies = 0;
    std::vector<ResourceHandle> mSounds;
    std::vector<AudioHandle> mStopped;
    std::map<uint32_t, std::vector<float>> mRtpcs;
    bool mbHeroInZone = false;
};
