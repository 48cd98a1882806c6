// Fixture of the gatling-gun turret: the placed-object world with a gun
// skeleton (a yaw bone under the turret, a pitch bone under it and two
// muzzles under the pitch bone, children carried when a parent turns), a
// hero with two target bones, a patrol spline of given node parameters,
// templates whose copies are recording objects, and the model's parameter
// block.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../../../BaseGameplay/Objects/PlacedObjFixture.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/SubModelInfo.h"
#include "Gamelogic/BaseEnemies/NPC/Turret/TurretGatlingGun.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectileData.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"

// Replaces the engine's animation, object, spline and physics calls with recorders and prepared
// answers, so that a turret runs without an engine and a test can read what it asked for. The
// replacements capture nothing and reach the running fixture through one static pointer, which is
// valid from SetUp to TearDown. A test first changes the fields it cares about, then builds the
// block and arguments, makes a turret, and reads the recorded vectors. That order counts, since a
// block already built does not see later changes to the limits or muzzle names.
class TurretWorld : public PlacedObjFixture {
protected:
    using TG = TurretGatlingGun;

    static constexpr uint32_t kYawBoneName = 0xB001, kPitchBoneName = 0xB002, kMuzzle0Name = 0xB003,
                              kMuzzle1Name = 0xB004, kEyeBoneName = 0xB005;
    static constexpr uint32_t kYawBone = 1, kPitchBone = 2, kMuzzle0 = 3, kMuzzle1 = 4, kEyeBone = 5;
    static constexpr uint32_t kHeroBone0 = 20, kHeroBone1 = 21;
    static constexpr uint32_t kDeployCue = 0xC01, kStowCue = 0xC02, kSpinUpCue = 0xC03, kLoopCue = 0xC04,
                              kSpinDownCue = 0xC05, kTakedownCue = 0xC06;
    static constexpr uint32_t kAimedTemplate = 0xD01, kSprayTemplate = 0xD02, kLaserTemplate = 0xD03,
                              kFloorTakedown = 0xD04, kCeilingTakedown = 0xD05, kSplineName = 0xD06;
    // Both cue lengths differ from the 0.5 spin-up time that Block sets, so a cue's length and the
    // configured time cannot be mistaken for each other.
    static constexpr float kSpinUpLength = 2.0f;
    static constexpr float kSpinDownLength = 1.0f;
    static constexpr float kPi = 3.14159265f;

    // Actions each list fires at the target: its offset in the block (or
    // the argument record's offset + 0x1000).
    static constexpr uint32_t kArgListTag = 0x1000;

    // World axes and position of one bone. The default axes satisfy right = up ^ at, the rule
    // SetBone keeps when it turns a bone.
    struct BoneFrame {
        BXVector3 right{1.0f, 0.0f, 0.0f};
        BXVector3 up{0.0f, 1.0f, 0.0f};
        BXVector3 at{0.0f, 0.0f, 1.0f};
        BXVector3 pos{0.0f, 0.0f, 0.0f};
    };

    // One recorded SetPos or SetPosAt call. alongAt tells which of the two it was, and pos has
    // meaning only when hasPos is true.
    struct Placement {
        GameObjHandle object;
        BXVector3 up;
        BXVector3 at;
        bool hasPos;
        BXVector3 pos;
        bool alongAt;
    };

    // Fields copied out of a launch message, so they can be checked after the sender's data is
    // gone.
    struct Launch {
        GameObjHandle bullet;
        GameObjHandle shooter;
        GameObjHandle aimObject;
        uint32_t aimBone;
        uint32_t aimType;
    };

    // Returns a reference to the pointer, so that SetUp and TearDown can assign through it. Only
    // one fixture can be current at a time.
    static TurretWorld*& Turret()
    {
        static TurretWorld* world = nullptr;
        return world;
    }

    void SetUp() override
    {
        PlacedObjFixture::SetUp();
        // Set before anything that may call a replaced function, since each of those dereferences
        // it.
        Turret() = this;
        // The list is static and outlives a fixture. Handles left by an earlier test would
        // otherwise show up as targets here.
        WebshotTargetModule::smTargetList.Clear();
        mpPersistence = Persistence();
        for (uint32_t cue : {kDeployCue, kStowCue, kSpinUpCue, kLoopCue, kSpinDownCue, kTakedownCue})
            Resource(CM_RESOURCE_ANIMATION_CUE, cue);
        mDurations[kSpinUpCue] = kSpinUpLength;
        mDurations[kSpinDownCue] = kSpinDownLength;
        mBones = {{kYawBoneName, kYawBone},
                  {kPitchBoneName, kPitchBone},
                  {kMuzzle0Name, kMuzzle0},
                  {kMuzzle1Name, kMuzzle1},
                  {kEyeBoneName, kEyeBone}};
        // 255 means no parent, the same answer BoneGetParent gives for a bone that is not listed.
        // The eye hangs under the pitch bone like the muzzles, so it turns with the gun.
        mParents = {{kYawBone, 255u},
                    {kPitchBone, kYawBone},
                    {kMuzzle0, kPitchBone},
                    {kMuzzle1, kPitchBone},
                    {kEyeBone, kPitchBone}};
        // Yaw and pitch share one pivot, so turning the yaw bone leaves the pitch pivot in place.
        // The muzzles sit 0.5 in front of it and 0.2 to either side.
        mFrames[kYawBone].pos = BXVector3(0.0f, 1.0f, 0.0f);
        mFrames[kPitchBone].pos = BXVector3(0.0f, 1.0f, 0.0f);
        mFrames[kMuzzle0].pos = BXVector3(-0.2f, 1.0f, 0.5f);
        mFrames[kMuzzle1].pos = BXVector3(0.2f, 1.0f, 0.5f);
        mFrames[kEyeBone].pos = BXVector3(0.0f, 1.2f, 0.0f);
        Install();
        // Templates: each named under its object type.
        Template(GAMEOBJ_3DOBJ, kAimedTemplate, "aimed");
        Template(GAMEOBJ_3DOBJ, kSprayTemplate, "spray");
        Template(GAMEOBJ_3DOBJ, kLaserTemplate, "laserTemplate");
        Template(GAMEOBJ_BASE, kFloorTakedown, "floorTakedown");
        Template(GAMEOBJ_BASE, kCeilingTakedown, "ceilingTakedown");
        mpSpline = Template(GAMEOBJ_SPLINE, kSplineName, "spline");
        // The bone position replacement compares each object with the hero, so the hero must exist
        // before a turret asks for a bone.
        mpHero = Recorder("hero", 0xE0E0);
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        PlayerData::smPlayerInfo.mauiBoneIndices[TG::kHeroFirstTargetBone] = kHeroBone0;
        PlayerData::smPlayerInfo.mauiBoneIndices[TG::kHeroSecondTargetBone] = kHeroBone1;
        // Player data is static too, so the flags are reset for each test.
        PlayerData::smuiHeroStateFlags = 0;
        // Ten units straight ahead of the unturned gun and level with its pivot, so aiming there
        // needs no turn.
        HeroAt(BXVector3(0.0f, 1.0f, 10.0f));
    }

    void TearDown() override
    {
        WebshotTargetModule::smTargetList.Clear();
        Turret() = nullptr;
        PlacedObjFixture::TearDown();
    }

    GOGameObj* Template(GameObjectTypes_e type, uint32_t name, const std::string& label)
    {
        // A recording object of the type: only looked up and copied through
        // the test's families, so the plain object serves.
        GOGameObj* object = new GOGameObj(0, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("TestLogic")->GetHandle());
        object->AddLogicInstance(instance);
        mGameObjMgr->Register(object);
        instance->Constructor();
        Logic(object)->mName = label;
        // Raised by hand, because a template is sent no initialising message here.
        instance->AddFlags(GLLogicInstance::kFlagInitialised);
        Name(object, name, label);
        return object;
    }

    void Install()
    {
        // Saved before the slot is overwritten. The wrapper forwards to it, so the base fixture
        // still records the play; saved afterwards, the wrapper would call itself without end.
        mPlayCue = mAnimation.AnimCuePlay;
        mAnimation.AnimCuePlay = [](GameObjHandle object, GetObjParams* query, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* p) -> unsigned int {
            Turret()->mSpeeds.push_back(p->mfSpeed);
            return Turret()->mPlayCue(object, query, cue, p);
        };
        // A name missing from the table gives kNoBone, which lets a test remove a bone by erasing
        // its entry.
        mObject3d.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            auto it = Turret()->mBones.find(crc);
            return it != Turret()->mBones.end() ? it->second : GLAPI3dObj::kNoBone;
        };
        mObject3d.BoneGetParent = [](GameObjHandle, GetObjParams*, uint32_t bone) -> uint32_t {
            auto it = Turret()->mParents.find(bone);
            return it != Turret()->mParents.end() ? it->second : 255u;
        };
        mObject3d.BoneGetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, BUVector3* right,
                                       BUVector3* up, BUVector3* at, BUVector3* pos) {
            BoneFrame frame;
            // Hero bones have a position of their own but default axes. Every other object reads
            // the one shared skeleton, so two turrets in a test turn the same bones.
            if (object == Turret()->mpHero->GetHandle())
                frame.pos = Turret()->mHeroBones[bone];
            else if (Turret()->mFrames.count(bone) != 0)
                frame = Turret()->mFrames[bone];
            if (right != nullptr)
                *right = frame.right;
            if (up != nullptr)
                *up = frame.up;
            if (at != nullptr)
                *at = frame.at;
            if (pos != nullptr)
                *pos = frame.pos;
        };
        // The position argument is dropped: the turned bone stays where it is, and only the bones
        // below it move.
        mObject3d.BoneSetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, const BUVector3* up,
                                       const BUVector3* at, const BUVector3*) { Turret()->SetBone(bone, *up, *at); };
        mObject3d.AddChild = [](GameObjHandle, GetObjParams*, GameObjHandle child, GetObjParams*,
                                uint32_t bone) -> uint32_t {
            Turret()->mBoneChildren.push_back({child, bone});
            return 1;
        };
        mObject3d.GetObjectLightGridEnable = [](GameObjHandle, GetObjParams*) { return true; };
        // The answers ignore the resource handle, so mSubModels describes whatever model is asked
        // about.
        mObject3d.GetNbSubModel = [](ResourceHandle) -> uint32_t {
            return static_cast<uint32_t>(Turret()->mSubModels.size());
        };
        mObject3d.GetSubModelInfo = [](ResourceHandle, uint32_t i, SubModelInfo& info) {
            if (i >= Turret()->mSubModels.size())
                return false;
            info.muiGeometryCRC = Turret()->mSubModels[i].first;
            info.muiWord = Turret()->mSubModels[i].second;
            return true;
        };
        mObject3d.SetGeometry = [](GameObjHandle, GetObjParams*, ResourceHandle geometry) {
            Turret()->mGeometries.push_back(geometry);
        };
        // Makes a recording object instead of a true copy. Its number is the count before the
        // push, so the first is copy0 with name 0x6000. Handle and source are pushed together, and
        // the same index in both vectors belongs to one copy.
        mGameObj.Copy = [](GameObjHandle source, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            TurretWorld& world = *Turret();
            const std::string name = "copy" + std::to_string(world.mCopies.size());
            GOGameObj* copy = world.Recorder(name, 0x6000 + static_cast<uint32_t>(world.mCopies.size()));
            world.mCopies.push_back(copy->GetHandle());
            world.mCopySources.push_back(source);
            world.Logic(copy)->mOnMessage = [&world, copy](TestLogic&, uint32_t id, void* data) {
                // Every message id is logged before any data is looked at, so messages without
                // data are recorded as well.
                world.mCopyMessages[copy->GetHandle()].push_back(id);
                if (id == SimpleProjectileData::kMsgLaunchProjectile && data != nullptr) {
                    const auto* launch = static_cast<const SimpleProjectileData*>(data);
                    world.mLaunches.push_back({copy->GetHandle(), launch->mhShooter, launch->mAimPoint.GetObjHandle(),
                                               launch->mAimPoint.GetBone(),
                                               static_cast<uint32_t>(launch->mAimPoint.GetOffsetType())});
                }
                if (id == WebRushScripted::kMsgAddObjectAnims && data != nullptr) {
                    const auto* add = static_cast<const WebRushScripted::AddObjectAnims_MsgData*>(data);
                    // The field is read in spite of its name: the takedown test expects 5 here
                    // while a single record is sent.
                    world.mTakedownCapacity = add->muiUnused;
                    for (uint32_t i = 0; i < add->muiCount; ++i)
                        world.mTakedownEntries.push_back(add->mpRecords[i]);
                }
                return 1u;
            };
            return copy->GetHandle();
        };
        // The same axes and the origin are given for any object. They are separate from the bone
        // frames, so changing mTurretRows alters the mounting but does not turn the skeleton.
        mGameObj.GetPos = [](GameObjHandle, GetObjParams*, BUVector3* right, BUVector3* up, BUVector3* at,
                             BUVector3* pos) {
            const TurretWorld& world = *Turret();
            if (right != nullptr)
                *right = world.mTurretRows.GetRight();
            if (up != nullptr)
                *up = world.mTurretRows.GetUp();
            if (at != nullptr)
                *at = world.mTurretRows.GetAt();
            if (pos != nullptr)
                *pos = BXVector3(0.0f, 0.0f, 0.0f);
        };
        // The placement is only recorded and nothing moves; a later GetPos still answers from
        // mTurretRows. A null position is allowed and noted, while up and at are required.
        mGameObj.SetPos = [](GameObjHandle object, GetObjParams*, const BUVector3* up, const BUVector3* at,
                             const BUVector3* pos) {
            Turret()->mPlacements.push_back(
                {object, *up, *at, pos != nullptr, pos != nullptr ? BXVector3(*pos) : BXVector3(), false});
        };
        mGameObj.SetPosAt = [](GameObjHandle object, GetObjParams*, const BUVector3* up, const BUVector3* at,
                               const BUVector3* pos) {
            Turret()->mPlacements.push_back(
                {object, *up, *at, pos != nullptr, pos != nullptr ? BXVector3(*pos) : BXVector3(), true});
        };
        mSpline.GetCircular = [](GameObjHandle, GetObjParams*) { return Turret()->mbCircular; };
        mSpline.GetNodeCount = [](GameObjHandle, GetObjParams*) -> unsigned int {
            return static_cast<unsigned int>(Turret()->mNodeParams.size());
        };
        // at() throws on an index past the last node, so a wrong index fails the test instead of
        // returning a made-up parameter.
        mSpline.GetNodePosInSpline = [](GameObjHandle, GetObjParams*, unsigned int i) {
            return Turret()->mNodeParams.at(i);
        };
        // Null for a node without an entry, so nodes carry no data unless a test adds some.
        mSpline.GetNodeData = [](GameObjHandle, GetObjParams*, unsigned int i) -> const BaseArgs* {
            auto it = Turret()->mNodeData.find(i);
            return it != Turret()->mNodeData.end() ? it->second.Args() : nullptr;
        };
        // The point is the same for every parameter. Progress along the spline is therefore
        // checked through mSplineParams, and the aim is moved by changing mSplinePoint.
        mSpline.GetPos = [](GameObjHandle, GetObjParams*, float t, BUVector3* pos, BUVector3* dir, BSplineCursor*) {
            *pos = Turret()->mSplinePoint;
            if (dir != nullptr)
                *dir = BUVector3(1.0f, 0.0f, 0.0f);
            Turret()->mSplineParams.push_back(t);
        };
        // No result follows by itself. The request is kept, and the test decides the outcome later
        // with RayResult.
        mPhysic.RayIntersectRequest = [](const PSRayIntersectionIn& in) -> unsigned int {
            Turret()->mRequests.push_back(in);
            return 1;
        };
        mPhysic.ColPrimGetDim = [](GameObjHandle, GetObjParams*, unsigned int, BUVector3& out) {
            out = BUVector3(0.1f, 0.3f, 0.0f);
        };
    }

    // Sets a bone's world axes; the bones below it turn with it.
    void SetBone(uint32_t bone, const BXVector3& up, const BXVector3& at)
    {
        // A full copy, because the old axes are still needed for the children after the entry
        // itself is overwritten.
        const BoneFrame before = mFrames[bone];
        // The reference survives the insertions that mFrames[child] may make further down, as map
        // elements do not move.
        BoneFrame& frame = mFrames[bone];
        frame.up = up;
        frame.at = at;
        frame.right = up ^ at;
        // Walks the table once per bone and recurses into the children, so mParents must not
        // contain a loop.
        for (const auto& [child, parent] : mParents) {
            if (parent != bone)
                continue;
            const BoneFrame old = mFrames[child];
            const auto carry = [&](const BXVector3& v) {
                // Splits a vector into its parts along the old axes and rebuilds it on the new
                // ones. Turning yaw to at = (1, 0, 0) with up unchanged gives right = (0, 0, -1).
                // Muzzle 0 lies at (-0.2, 0, 0.5) from the pivot, so its offset becomes (0.5, 0,
                // 0.2) and its position (0.5, 1, 0.2).
                const float r = v * before.right, u = v * before.up, a = v * before.at;
                return frame.right * r + frame.up * u + frame.at * a;
            };
            SetBone(child, carry(old.up), carry(old.at));
            mFrames[child].pos = frame.pos + carry(old.pos - before.pos);
        }
    }

    // The block with every list firing its own offset at the target.
    TriggerArgs Block(uint32_t hitsToStun = 3, float recovery = 1.5f, uint32_t lasers = 3, bool floorRecord = true,
                      bool ceilingRecord = true)
    {
        // The yaw limit, lose-sight time and muzzle names are copied from the fixture's fields at
        // this moment; the other settings are parameters or fixed values.
        TriggerArgs block(0xD0);
        block.U32(4, TG::kParamsTypeId)
            .U32(TG::kParamYawBone, kYawBoneName)
            .U32(TG::kParamPitchBone, kPitchBoneName)
            .F32(TG::kParamYawLimit, mfYawLimit)
            .F32(TG::kParamPitchUpLimit, 45.0f)
            .F32(TG::kParamTurnSpeed, 90.0f)
            .F32(TG::kParamPitchDownLimit, 45.0f)
            .F32(TG::kParamLoseSightTime, mfLoseSight)
            .U32(TG::kParamAimedBullet, kAimedTemplate)
            .U32(TG::kParamSprayBullet, kSprayTemplate)
            .U32(TG::kParamHitsToStun, hitsToStun)
            .F32(TG::kParamStunRecovery, recovery)
            .U32(TG::kParamDeployCue, kDeployCue)
            .U32(TG::kParamStowCue, kStowCue)
            .U32(TG::kParamSpinUpCue, kSpinUpCue)
            .U32(TG::kParamLoopCue, kLoopCue)
            .U32(TG::kParamSpinDownCue, kSpinDownCue)
            .F32(TG::kParamSpinUpTime, 0.5f)
            .F32(TG::kParamSearchTime, 3.0f)
            .F32(TG::kParamAimedInterval, 0.25f)
            .F32(TG::kParamSprayInterval, 0.1f)
            .U32(TG::kParamLaser, kLaserTemplate)
            .U32(TG::kParamLaserCount, lasers);
        // Lists sit 4 bytes apart, and the end is inclusive so that the stun-end list is filled
        // too. As each fires its own offset, a value read from the record names the field it came
        // from.
        for (uint32_t offset = TG::kParamOnEnabled; offset <= TG::kParamOnStunEnd; offset += 4)
            block.List(offset, {{kTarget, offset}});
        block.List(TG::kParamOnDestroyed, {{kTarget, TG::kParamOnDestroyed}});
        block.List(TG::kParamOnSpotted, {{kTarget, TG::kParamOnSpotted}});
        block.Values(TG::kParamMuzzles, mMuzzleNames);
        block.Records(TG::kParamEye, {{0x24, {{TG::kEyeBone, kEyeBoneName}, {TG::kEyeOffsetType, 2}}, {}}});
        // Leaving a record out leaves its field without an entry, which is how a test gets a
        // turret whose mounting has no takedown.
        if (floorRecord)
            block.Records(TG::kParamTakedownFloor,
                          {{0x18, {{TG::kTakedownCue, kTakedownCue}, {TG::kTakedownTemplate, kFloorTakedown}}, {}}});
        if (ceilingRecord)
            block.Records(TG::kParamTakedownCeiling,
                          {{0x18, {{TG::kTakedownCue, kTakedownCue}, {TG::kTakedownTemplate, kCeilingTakedown}}, {}}});
        return block;
    }

    TriggerArgs Args(bool startEnabled = true, float patrolDuration = 3.0f, float range = 20.0f, float cone = 60.0f)
    {
        TriggerArgs args(0x28);
        args.F32(TG::kArgPatrolDuration, patrolDuration)
            .U32(TG::kArgPatrolSpline, kSplineName)
            .U32(TG::kArgStartEnabled, startEnabled ? 1 : 0)
            .F32(TG::kArgRange, range)
            .F32(TG::kArgViewCone, cone)
            .List(TG::kArgOnDestroyed, {{kTarget, kArgListTag + TG::kArgOnDestroyed}})
            .List(TG::kArgOnSpotted, {{kTarget, kArgListTag + TG::kArgOnSpotted}});
        return args;
    }

    // The model's first parameter block from now on (the earlier ones stay
    // listed behind it until the fixture releases them).
    void UseBlock(const TriggerArgs& block)
    {
        ModelBlock(block);
        // Moves the last element to the front and keeps the others in order: A, B, C becomes C, A,
        // B.
        std::rotate(mModelBlocks.begin(), mModelBlocks.end() - 1, mModelBlocks.end());
    }

    // A turret made, initialised and restored (the PostInit message served).
    GOGameObj* MakeTurret(const TriggerArgs& args, const TriggerArgs& block, uint32_t name = kTriggerName)
    {
        UseBlock(block);
        GOGameObj* turret = MakeObject("TurretGatlingGun", args, false, name);
        Step(turret);
        return turret;
    }

    // A turret restored as enabled and deployed: detection and patrol run.
    GOGameObj* DeployedTurret(const TriggerArgs& args, const TriggerArgs& block)
    {
        // The arguments must start the turret enabled. A stowed one plays no deploy cue, so
        // reporting its end would not deploy it.
        GOGameObj* turret = MakeTurret(args, block);
        EndAnim(turret, kDeployCue);
        Step(turret);
        // Drops the lists fired during setup, so that a test's first read shows only its own
        // actions.
        Fired();
        return turret;
    }

    static TG* Gun(GOGameObj* turret) { return As<TG>(turret); }
    static uint32_t Layer(GOGameObj* turret, uint32_t layer)
    {
        // Gives kNoState for a layer in which nothing runs, which the tests use to check that a
        // layer has stopped.
        return Instance(turret)->GetLogic()->GetCurrentState(layer);
    }

    // Runs frames of dt until the time has passed.
    void Run(GOGameObj* turret, float seconds, float dt)
    {
        // The small margin absorbs rounding in the summed time, which could otherwise add a frame.
        // One second at 0.25 runs four frames, at 0, 0.25, 0.5 and 0.75.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            Flush();
            Frame(turret, dt);
        }
        // Work queued by the last frame is flushed and handled in a frame of zero length, so no
        // extra time passes.
        Flush();
        Frame(turret, 0.0f);
    }

    void HeroAt(const BXVector3& point)
    {
        // The hero's place is stored in both target bones and in the player matrix, whose row 3
        // holds the translation. They are written together so that code reading either one sees
        // the same point.
        mHeroBones[kHeroBone0] = point;
        mHeroBones[kHeroBone1] = point;
        PlayerData::smHeroPos.SetIdentity();
        PlayerData::smHeroPos.m[3][0] = point.x;
        PlayerData::smHeroPos.m[3][1] = point.y;
        PlayerData::smHeroPos.m[3][2] = point.z;
    }

    void WebShot(GOGameObj* turret, uint32_t type = TG::kWebShotHitType)
    {
        HitData hit;
        hit.type = type;
        Send(turret, TG::kMsgHit, &hit);
    }

    uint8_t Decay(GOGameObj* turret)
    {
        // Delivers the expiry of the turret's own timer directly, without running frames. The
        // reply field starts at 0, so a 1 in it comes from the turret.
        GOTimer::Message message{Gun(turret)->GetHitDecayTimer(), 0, 0.5f, 0, 0};
        Send(turret, TG::kMsgTimer, &message);
        return message.reply;
    }

    void RayResult(GOGameObj* turret, uint8_t result, GameObjHandle object)
    {
        PSRayIntersectionOut out;
        out.result = result;
        out.object = object;
        Send(turret, TG::kMsgRayResult, &out);
    }

    // Commits the saved records and loads them back, as a reload does.
    void Reload()
    {
        PersistanceSaveData block;
        // All three messages use the same local block, which therefore has to live until the load.
        // Clearing in between ensures that what is found afterwards came from the block.
        PersistanceManager::CommittedBlock_MsgData request{&block};
        Send(mpPersistence, PersistanceManager::kMsgCommitMemory, &request);
        Send(mpPersistence, PersistanceManager::kMsgClearMemory, nullptr);
        Send(mpPersistence, PersistanceManager::kMsgLoadCommittedMemory, &request);
    }

    std::vector<Play> PlaysOf(ResourceHandle cue) const
    {
        // Returns copies in the order played, so the result stays valid when mPlays is cleared or
        // grows.
        std::vector<Play> plays;
        for (const Play& play : mPlays)
            if (play.anim == cue)
                plays.push_back(play);
        return plays;
    }

    decltype(APIAnimation::AnimCuePlay) mPlayCue = nullptr;
    std::vector<float> mSpeeds;
    std::map<uint32_t, uint32_t> mParents;
    std::map<uint32_t, BoneFrame> mFrames;
    std::map<uint32_t, BXVector3> mHeroBones;
    std::vector<std::pair<GameObjHandle, uint32_t>> mBoneChildren;
    // Geometry name first, then the word that marks the sub-model to swap in on an explosion.
    std::vector<std::pair<uint32_t, uint32_t>> mSubModels;
    std::vector<ResourceHandle> mGeometries;
    std::vector<GameObjHandle> mCopies;
    std::vector<GameObjHandle> mCopySources;
    std::map<GameObjHandle, std::vector<uint32_t>> mCopyMessages;
    std::vector<Launch> mLaunches;
    std::vector<WebRushObjectAndAnim> mTakedownEntries;
    uint32_t mTakedownCapacity = 0;
    std::vector<Placement> mPlacements;
    // Identity means an upright turret, so the floor takedown record applies unless a test tilts
    // the up row.
    BXMatrix3 mTurretRows = BXMatrix3::sIdentity;
    bool mbCircular = false;
    std::vector<float> mNodeParams{0.0f, 0.5f, 1.0f};
    std::map<unsigned, TriggerArgs> mNodeData;
    BXVector3 mSplinePoint{0.0f, 1.0f, 10.0f};
    std::vector<float> mSplineParams;
    std::vector<PSRayIntersectionIn> mRequests;
    // Names, not bone indices: the block stores these, and FindBoneIndexFromCRC turns them into 3
    // and 4.
    std::vector<uint32_t> mMuzzleNames{kMuzzle0Name, kMuzzle1Name};
    float mfYawLimit = 60.0f;
    float mfLoseSight = 1.0f;
    GOGameObj* mpPersistence = nullptr;
    GOGameObj* mpSpline = nullptr;
    GOGameObj* mpHero = nullptr;
};
