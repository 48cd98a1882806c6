// The prototype boss's test world: the boss made from arguments built field
// by field, a hero, a fight object, a cutscene, a persistence manager with
// a scripted record, weak spots and turbines as recording objects, and the
// physics calls the boss makes on them recorded.
#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../../BaseGameplay/Trigger/TriggerFixture.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss.h"
#include "Gamelogic/Common/Cutscene/CutscenePlayer.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"

namespace protobossfixture {

using PB = ProtoBoss;
using A = ProtoBoss::Args;

// These numbers double as object names and action ids. Each name given to an object and each
// action id here has its own value, so a lookup or a recorded action can be traced back to the one
// object or list it came from. A new constant has to keep that up.
inline constexpr uint32_t kBossName = 0xB055;
inline constexpr uint32_t kHeroName = 0x4E40;
inline constexpr uint32_t kFightName = 0xF167;
inline constexpr uint32_t kCutsceneName = 0xC075;
// The animation a played cue reports as its own in an end message: never a
// cue's handle.
inline constexpr ResourceHandle kCuesOwnAnimation = 0x7FFF0A01;
inline constexpr uint32_t kPersistName = 0x9E55;
inline constexpr uint32_t kHealthName = 0x4EA1;
// The array sizes come from the boss's own limits while the values are written out. If a limit
// shrinks, the list no longer compiles; if it grows, the extra entries become zero names, so add
// values here along with the limit.
inline constexpr uint32_t kWeakspotNames[PB::kMaxWeakspots] = {0x5B00, 0x5B01, 0x5B02, 0x5B03};
inline constexpr uint32_t kAttachedNames[PB::kMaxWeakspots] = {0x5A00, 0x5A01, 0x5A02, 0x5A03};
inline constexpr uint32_t kTurbineNames[PB::kMaxTurbines] = {0x7B00, 0x7B01, 0x7B02, 0x7B03, 0x7B04, 0x7B05};
inline constexpr float kStep = 0.1f;
// Actions fired at the target by the boss, one per list.
inline constexpr uint32_t kActPhase1 = 0xA1, kActPhase2 = 0xA2, kActPhase3 = 0xA3, kActPhase4 = 0xA4, kActPhase5 = 0xA5;
inline constexpr uint32_t kActExplosion = 0xAE, kActExplosionEnd = 0xAF, kActWeakspotDestroyed = 0xAD;
inline constexpr uint32_t kBeamTemplateName = 0xBEA0;
// Twelve names although BossArgs asks for ten eyes, so a test can pass a larger count to
// AddMegaLaser and still get distinct objects up to twelve.
inline constexpr uint32_t kEyeNames[12] = {0xE700, 0xE701, 0xE702, 0xE703, 0xE704, 0xE705,
                                           0xE706, 0xE707, 0xE708, 0xE709, 0xE70A, 0xE70B};
inline constexpr uint32_t kEyeBeamTemplateName = 0xEB00, kMainBeamName = 0xEB01;
inline constexpr uint32_t kActMegaCharge = 0x3C0, kActMegaFire = 0x3C1, kActMegaImpact = 0x3C2,
                          kActEyeDestroyed = 0x3C3;
inline constexpr uint32_t kActDodgeEnd = 0x3C4, kActDodgeBegin = 0x3C5, kActEyePunched = 0x3C6,
                          kActDodgeNoTarget = 0x3C7;
inline constexpr uint32_t kActMegaLock = 0x3C8, kActDodgeHit = 0x3C9, kActMegaHeroHit = 0x3CA;
inline constexpr uint32_t kPodTemplateName = 0x90D0, kMissileTemplateName = 0x3155, kCustomTargetName = 0xC057;
inline constexpr uint32_t kLauncherNames[8] = {0x1A00, 0x1A01, 0x1A02, 0x1A03, 0x1A04, 0x1A05, 0x1A06, 0x1A07};
inline constexpr uint32_t kActMissileGround = 0x2C0, kActPodLaunch = 0x2C1, kActPodBurst = 0x2C2,
                          kActMissileWall = 0x2C3;
inline constexpr uint32_t kActMissileVehicle = 0x2C4, kActMissileExpired = 0x2C5, kActMissileHero = 0x2C6;
inline constexpr uint32_t kActLockBegin = 0x2C7, kActDodgeOpen = 0x2C8, kActLockEnd = 0x2C9, kActDodgeClose = 0x2CA;
inline constexpr uint32_t kActMissileExplosion = 0x2CB, kActRevengeWait = 0x2CC, kActNoDodge = 0x2CD;
inline constexpr uint32_t kActRevengeExploded = 0x2CE, kActMissileHeroLate = 0x2CF;
inline constexpr uint32_t kActLaserCharge = 0x1C0, kActLaserFire = 0x1C1, kActLaserVehicle = 0x1C2,
                          kActWallBegin = 0x1C3;
inline constexpr uint32_t kActGroundBegin = 0x1C4, kActGroundEnd = 0x1C5, kActWallEnd = 0x1C6, kActLaserHero = 0x1C7;

// Runs a real ProtoBoss against recorder objects and patched engine tables. SetUp builds the
// recorders and swaps the tables but makes no boss: a test first sets its scripted state
// (mbHasRecord, mPhysicsAt, mNormal), then calls MakeBoss or StartedBoss, drives the boss with
// Step, Act or EndBodyAnim, and reads the recorded vectors. The patched entries find their state
// through Current(), so one fixture at a time can be live.
class ProtoBossFixture : public TriggerFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the rest creates recorders and later copies the
        // engine tables the global pointers refer to. Current() is set before anything patched can
        // be called.
        TriggerFixture::SetUp();
        Current() = this;
        // The difficulty value is a static that outlives the test, so it is saved here and put
        // back in TearDown; tests may change it freely in between.
        mSavedDDT = DDT::smfDDTValue;
        mpHero = Recorder("hero", kHeroName);
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        // Keeps just the id of each message, in order of arrival; the payload is dropped. Every
        // message is answered with 1, so the hero accepts whatever it is sent.
        Logic(mpHero)->mOnMessage = [this](TestLogic&, uint32_t id, void*) {
            mHeroMessages.push_back(id);
            return 1u;
        };
        mpFight = Recorder("fight", kFightName);
        mpCutscene = Recorder("cutscene", kCutsceneName);
        GOGameObj* persist = Recorder("persist", kPersistName);
        PersistanceManager::smhMyHandle = persist->GetHandle();
        // Plays the persistence manager. With mbHasRecord set, a memory request gets a pointer to
        // muiRecord itself, so a write through that pointer shows up in the fixture. Without it,
        // mpData stays as the sender left it, which is how a test presents a boss with no record.
        Logic(persist)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == PersistanceManager::kMsgGetMemory && mbHasRecord)
                static_cast<PersistanceManager::GetMemory_MsgData*>(data)->mpData = &muiRecord;
            return 1u;
        };
        // The health manager's static handle points to a plain recorder, so messages sent to that
        // handle reach a known object. TearDown clears the handle again.
        GOGameObj* health = Recorder("health", kHealthName);
        HealthManager::smhHealthManagerHandle = health->GetHandle();
        for (uint32_t i = 0; i < PB::kMaxWeakspots; ++i) {
            mWeakspots[i] = Recorder("weakspot", kWeakspotNames[i])->GetHandle();
            mAttached[i] = Recorder("attached", kAttachedNames[i])->GetHandle();
        }
        for (uint32_t i = 0; i < PB::kMaxTurbines; ++i)
            mTurbines[i] = Recorder("turbine", kTurbineNames[i])->GetHandle();
        for (uint32_t i = 0; i < 8; ++i)
            mLaunchers[i] = Recorder("launcher", kLauncherNames[i])->GetHandle();
        // No handles are kept for these: the templates and the custom target are reached through
        // the names written into the arguments, so it is enough that a lookup finds them.
        for (uint32_t name : {kPodTemplateName, kMissileTemplateName, kCustomTargetName})
            Recorder("missile part", name);
        for (uint32_t i = 0; i < 12; ++i)
            mEyes[i] = Recorder("eye", kEyeNames[i])->GetHandle();
        mMainBeam = Recorder("main beam", kMainBeamName)->GetHandle();
        // Goes last, so all the recorders above are created through the base fixture's tables and
        // the patched ones come into play afterwards.
        InstallWorld();
    }

    // The order matters. The boss is terminated while the patched tables are still installed, so
    // calls it makes on the way out land in this fixture. Then the tables go back, the base tears
    // down with its own tables in place, and Current() is cleared last because the patched entries
    // dereference it without a check.
    void TearDown() override
    {
        if (mpBoss != nullptr)
            Instance(mpBoss)->Terminate();
        gpAPIGameObj = mpPreviousGameObj;
        gpAPI3dObj = mpPrevious3dObj;
        gpAPIPhysic = mpPreviousPhysic;
        gpAPIResource = mpPreviousResource;
        HealthManager::smhHealthManagerHandle = kNoGameObjHandle;
        DDT::smfDDTValue = mSavedDDT;
        TriggerFixture::TearDown();
        Current() = nullptr;
    }

    // The patched table entries are lambdas without captures, so they cannot hold a this pointer;
    // this static is their way to the running fixture. It is null outside SetUp to TearDown.
    static ProtoBossFixture*& Current()
    {
        static ProtoBossFixture* current = nullptr;
        return current;
    }

    // The boss's skeleton: body, neck chain, head bone, six legs of a hip
    // and four chain bones; locals are what animation would leave.
    struct Bone {
        uint32_t muiName;
        // An index into mBones, or kNoBone for the root. BuildSkeleton puts a parent before its
        // children, and BoneWorld relies on the chain ending at a root.
        uint32_t muiParent;
        BXMatrix4 mLocal;
    };

    static BXMatrix4 Offset(const BXVector3& at)
    {
        BXMatrix4 m = BXMatrix4::sIdentity;
        m.SetTranslation(at);
        return m;
    }

    // Fills mBones in an order the indices depend on: body at 0, then the neck chain, the head,
    // and the legs. Calling it again discards every pose written through BoneSetLocalPos.
    void BuildSkeleton()
    {
        mBones.clear();
        // The body has to be the first bone, because the hips below name their parent with a
        // literal 0. It sits 10 units above the boss's own origin.
        mBones.push_back({PB::kBodyBoneName, GLAPI3dObj::kNoBone, Offset(BXVector3(0.0f, 10.0f, 0.0f))});
        for (uint32_t i = 0; i < PB::kHeadBoneCount; ++i) {
            const BXVector3 at = i == 0 ? BXVector3(0.0f, 2.0f, 5.0f) : BXVector3(0.0f, 0.0f, 2.0f);
            // The parent is the bone pushed just before this one, which for the first neck bone is
            // the body. With the boss unrotated at the origin, the first neck bone is at (0, 12,
            // 5), the next at (0, 12, 7), and so on by 2 along Z.
            mBones.push_back({PB::skaHeadBoneNames[i], static_cast<uint32_t>(mBones.size() - 1), Offset(at)});
        }
        mBones.push_back(
            {PB::kHeadBoneName, static_cast<uint32_t>(mBones.size() - 1), Offset(BXVector3(0.0f, 0.0f, 1.0f))});
        // Distances between successive chain bones, indexed by j. Entry 0 is a placeholder, since
        // the first chain bone sits right on its hip. The other three add up to a leg 21 units
        // long, against a body height of 10.
        static constexpr float kSegments[] = {0.0f, 8.4f, 7.0f, 5.6f};
        for (uint32_t leg = 0; leg < PB::kLegCount; ++leg) {
            // Even legs go to negative X and odd legs to positive X, and the integer division
            // pairs them into rows at Z -6, 0 and 6. Leg 3, for example, gets side 1 and row 0, so
            // its hip is at (4, 0, 0) from the body.
            const float side = (leg % 2) == 0 ? -1.0f : 1.0f;
            const float row = -6.0f + 6.0f * static_cast<float>(leg / 2);
            const uint32_t hip = static_cast<uint32_t>(mBones.size());
            mBones.push_back({PB::skaLegBones[leg].muiHip, 0, Offset(BXVector3(4.0f * side, 0.0f, row))});
            for (uint32_t j = 0; j < 4; ++j) {
                BXMatrix4 local = BXMatrix4::sIdentity;
                // The first chain bone carries just a rotation: a quarter turn about X, then 0.7
                // radians about Z with the sign of the side, which mirrors left and right legs.
                // Later bones bend by a slight 0.1 radians and then move out along Z, so the chain
                // is not perfectly straight.
                if (j == 0) {
                    local.Rotate(BXVector3::sUnitX, 1.5707964f);
                    local.Rotate(BXVector3::sUnitZ, 0.7f * side);
                } else {
                    local.Rotate(BXVector3::sUnitY, 0.1f);
                    local.SetTranslation(BXVector3(0.0f, 0.0f, kSegments[j]));
                }
                const uint32_t parent = j == 0 ? hip : static_cast<uint32_t>(mBones.size() - 1);
                mBones.push_back({PB::skaLegBones[leg].mauiChain[j], parent, local});
            }
        }
    }

    // Turns kSelf into the handle of the object whose logic is running, so a velocity set by the
    // boss on itself is stored under the same key a test would use. It asks the unpatched table
    // and is meaningful while some logic instance is running.
    GameObjHandle Resolved(GameObjHandle object) const
    {
        return object == kSelf ? mpPreviousGameObj->GetGameObj(kSelf, nullptr) : object;
    }

    // Decides which objects own the skeleton. kSelf counts as the boss outright. mpBoss stays null
    // until MakeTrigger has returned, so for calls made before that the running object is taken to
    // be the boss.
    bool IsBoss(GameObjHandle object) const
    {
        if (object == kSelf)
            return true;
        if (mpBoss != nullptr)
            return object == mpBoss->GetHandle();
        return object != kNoGameObjHandle && object == mpPreviousGameObj->GetGameObj(kSelf, nullptr);
    }

    // Reads the boss's real placement from the object table, so bones follow wherever the boss has
    // been moved.
    BXMatrix4 BossFrame(GameObjHandle object) const
    {
        BUVector3 x;
        BUVector3 y;
        BUVector3 z;
        BUVector3 p;
        mpPreviousGameObj->GetPos(object, nullptr, &x, &y, &z, &p);
        return BXMatrix4::FromRows(x, y, z, p);
    }

    // Walks up the parents, multiplying local by parent in row-vector order, and ends with the
    // object's own frame. For leg 0 and a boss unrotated at the origin, the hip's (-4, 0, -6) plus
    // the body's (0, 10, 0) gives (-4, 10, -6). An index beyond the list yields the object's frame
    // itself.
    BXMatrix4 BoneWorld(GameObjHandle object, uint32_t bone) const
    {
        if (bone >= mBones.size())
            return BossFrame(object);
        const Bone& b = mBones[bone];
        return b.mLocal * (b.muiParent == GLAPI3dObj::kNoBone ? BossFrame(object) : BoneWorld(object, b.muiParent));
    }

    // Outputs are optional: a caller that wants just the position passes null for the axes, so
    // each pointer is tested on its own.
    static void Write(const BXMatrix4& m, BUVector3* x, BUVector3* y, BUVector3* z, BUVector3* p)
    {
        if (x != nullptr)
            *x = m.GetRow(0);
        if (y != nullptr)
            *y = m.GetRow(1);
        if (z != nullptr)
            *z = m.GetRow(2);
        if (p != nullptr)
            *p = m.GetTranslation();
    }

    void Install3dObj()
    {
        BuildSkeleton();
        mpPrevious3dObj = gpAPI3dObj;
        // The whole table is copied first and single entries replaced afterwards, so calls not
        // patched here keep the behaviour they had. The previous pointer is kept for forwarding
        // and for TearDown.
        m3dObj = *gpAPI3dObj;
        // Returns the position in mBones as the bone index, which is the index the other patched
        // bone calls expect. Objects other than the boss have no bones here, and an unknown name
        // gives kNoBone.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle object, GetObjParams*, uint32_t crc) -> uint32_t {
            if (!Current()->IsBoss(object))
                return GLAPI3dObj::kNoBone;
            const auto& bones = Current()->mBones;
            for (uint32_t i = 0; i < bones.size(); ++i) {
                if (bones[i].muiName == crc)
                    return i;
            }
            return GLAPI3dObj::kNoBone;
        };
        m3dObj.BoneGetParent = [](GameObjHandle object, GetObjParams*, uint32_t bone) -> uint32_t {
            const auto& bones = Current()->mBones;
            return Current()->IsBoss(object) && bone < bones.size() ? bones[bone].muiParent : GLAPI3dObj::kNoBone;
        };
        // An unknown object or bone gives the identity, so the requested outputs are written in
        // every case.
        m3dObj.BoneGetLocalPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, BUVector3* x, BUVector3* y,
                                    BUVector3* z, BUVector3* p) {
            const auto& bones = Current()->mBones;
            const bool known = Current()->IsBoss(object) && bone < bones.size();
            Write(known ? bones[bone].mLocal : BXMatrix4::sIdentity, x, y, z, p);
        };
        // Other objects go to the previous table, so the skeleton does not alter what the base
        // fixture answers for the recorders.
        m3dObj.BoneGetWorldPos = [](GameObjHandle object, GetObjParams* params, uint32_t bone, BUVector3* x,
                                    BUVector3* y, BUVector3* z, BUVector3* p) {
            if (!Current()->IsBoss(object)) {
                Current()->mpPrevious3dObj->BoneGetWorldPos(object, params, bone, x, y, z, p);
                return;
            }
            Write(Current()->BoneWorld(object, bone), x, y, z, p);
        };
        // Takes just the Y and Z axes and the position, and rebuilds X as their cross product: Y
        // (0, 1, 0) and Z (0, 0, 1) give X (1, 0, 0). All three pointers must be set. The pose
        // stays in mBones across steps, since no animation runs to overwrite it; later world
        // positions of the bone and its children include it.
        m3dObj.BoneSetLocalPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, const BUVector3* y,
                                    const BUVector3* z, const BUVector3* p) {
            auto& bones = Current()->mBones;
            if (!Current()->IsBoss(object) || bone >= bones.size())
                return;
            Current()->mBones[bone].mLocal = BXMatrix4::FromRows(BXVector3(*y) ^ BXVector3(*z), *y, *z, *p);
        };
        gpAPI3dObj = &m3dObj;
    }

    void InstallWorld()
    {
        Install3dObj();
        mpPreviousGameObj = gpAPIGameObj;
        mGameObj = *gpAPIGameObj;
        // Names resolve whatever type is asked: the recorders stand for 3D objects too.
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int name) -> GameObjHandle {
            // The requested type is tried first, so an exact match wins; the base type is the
            // fallback that finds the recorders.
            const GameObjHandle found = Current()->mpPreviousGameObj->FindGameObjFromCRC(type, name);
            return found != kNoGameObjHandle ? found
                                             : Current()->mpPreviousGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, name);
        };
        // Leaving a parent is noted and nothing else: the call is not passed on, so tests check
        // mLeftParent rather than the object's actual attachment.
        mGameObj.LeaveParent = [](GameObjHandle object, GetObjParams*) { Current()->mLeftParent.push_back(object); };
        mGameObj.GetParentBone = [](GameObjHandle, GetObjParams*) -> unsigned int { return 0xFFFF; };
        gpAPIGameObj = &mGameObj;

        mpPreviousPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        // The latest velocity goes into mVelocities for reading back, and faster ones are also
        // listed in mPushes. The limit is exclusive: (0, 0, 0.5) updates just the map, while (3,
        // 0, 4), with length 5, is recorded in both. Nothing here moves the object.
        mPhysic.SetLinearVelocity = [](GameObjHandle object, GetObjParams*, const BUVector3& v) {
            object = Current()->Resolved(object);
            Current()->mVelocities[object] = v;
            if (BXVector3(v).Length() > 1.0f)
                Current()->mPushes.push_back({object, v});
        };
        // Returns what was last set on the object, or zero if nothing was, so code that reads a
        // velocity, changes it and writes it back works over several steps.
        mPhysic.GetLinearVelocity = [](GameObjHandle object, GetObjParams*, BUVector3& v) {
            auto it = Current()->mVelocities.find(Current()->Resolved(object));
            v = it != Current()->mVelocities.end() ? it->second : BUVector3(0.0f, 0.0f, 0.0f);
        };
        mPhysic.GetCenterOfMassWorld = [](GameObjHandle, GetObjParams*, BUVector3& centre) {
            centre = BUVector3(0.0f, 0.0f, 0.0f);
        };
        // Every object reports the same unrotated transform at mPhysicsAt. A test that needs a
        // body elsewhere sets that field before the boss asks.
        mPhysic.GetPhysicTransform = [](GameObjHandle, GetObjParams*, BUMatrix& m) {
            BXMatrix4 frame = BXMatrix4::sIdentity;
            frame.SetTranslation(Current()->mPhysicsAt);
            m = frame;
            return true;
        };
        // Ignores the manifold pointer, so a test may pass anything there. Just the normal is
        // filled in; the other fields keep what the caller had put in them.
        mPhysic.ManifoldGetContactPointInfo = [](void*, PSContactPoint_Info* out) { out->normal = Current()->mNormal; };
        gpAPIPhysic = &mPhysic;

        mpPreviousResource = gpAPIResource;
        mResource = *gpAPIResource;
        // A cue's handle is its own name, so tests can compare what the boss plays with the
        // numbers in BossArgs and pass the same numbers to EndBodyAnim. Other resource types and a
        // zero name give no resource.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_ANIMATION_CUE && crc != 0 ? crc : kNoResourceHandle;
        };
        gpAPIResource = &mResource;
    }

    // The boss's arguments: four weak spots, six turbines, one phase entry.
    TriggerArgs BossArgs(uint32_t weakspots = PB::kMaxWeakspots, bool phaseSettings = true, uint32_t validity = 0)
    {
        // Every action list holds a single entry aimed at kTarget with an id of its own, so the id
        // seen at the target tells which list was fired. The parameters trim the set: weakspots
        // must not exceed kMaxWeakspots because it indexes the name arrays, and phaseSettings
        // false leaves that list out.
        TriggerArgs args(A::kSize);
        args.U32(A::kFightObject, kFightName)
            .U32(A::kIntroCutscene, kCutsceneName)
            .U32(A::kValidity1, validity)
            .U32(A::kValidity2, 0)
            .U32(A::kIdleAnim, 0x1D1E)
            .U32(A::kLateIdleAnim, 0x1D1F)
            .U32(A::kTauntAnim, 0x7A07)
            .U32(A::kCryAnim, 0xC277)
            .U32(A::kAimAnim, 0xA100)
            .U32(A::kAimReturnAnim, 0xA101)
            .U32(A::kStruggleAnim, 0x5777)
            .U32(A::kWarning1Anim, 0x3A01)
            .U32(A::kWarning2Anim, 0x3A02)
            .List(A::kPhase1Actions, {{kTarget, kActPhase1}})
            .List(A::kPhase2Actions, {{kTarget, kActPhase2}})
            .List(A::kPhase3Actions, {{kTarget, kActPhase3}})
            .List(A::kPhase4Actions, {{kTarget, kActPhase4}})
            .List(A::kPhase5Actions, {{kTarget, kActPhase5}})
            .List(A::kExplosionActions, {{kTarget, kActExplosion}})
            .List(A::kExplosionEndActions, {{kTarget, kActExplosionEnd}})
            .List(A::kWeakspotDestroyedActions, {{kTarget, kActWeakspotDestroyed}});
        AddMegaLaser(args);
        AddMissiles(args, {MissilePreset()});
        args.Records(static_cast<uint32_t>(A::kLaserSettings), {LaserSettings()});
        // The level record is made before its nested sphere hit, since the next call addresses
        // element 0 of this list.
        args.Records(static_cast<uint32_t>(PB::LaserModule::kBossArgLevels), {LaserLevel()});
        args.ElementValues(static_cast<uint32_t>(PB::LaserModule::kBossArgLevels), 0,
                           static_cast<uint32_t>(PB::LaserModule::kLevelSphereHit), LaserSphereHit());
        std::vector<SubRecordLayout> spots;
        for (uint32_t i = 0; i < weakspots; ++i)
            spots.push_back(
                {PB::WeakspotArgs::kSize,
                 {{PB::WeakspotArgs::kObject, kWeakspotNames[i]}, {PB::WeakspotArgs::kAttached, kAttachedNames[i]}},
                 {}});
        args.Records(A::kWeakspots, spots);
        args.Values(A::kTurbines, std::vector<uint32_t>(std::begin(kTurbineNames), std::end(kTurbineNames)));
        if (phaseSettings) {
            // Both lasers get a range from 0 to 1000, wide enough that distances of ordinary test
            // size fall inside it. The missile cooldown of 8 differs from the 5 of the two lasers.
            args.Records(A::kPhaseSettings, {{PB::PhaseSettingsArgs::kSize,
                                              {{PB::PhaseSettingsArgs::kLaserCooldown, FloatBits(5.0f)},
                                               {PB::PhaseSettingsArgs::kMegaLaserCooldown, FloatBits(5.0f)},
                                               {PB::PhaseSettingsArgs::kMissileCooldown, FloatBits(8.0f)},
                                               {PB::PhaseSettingsArgs::kLaserMinDistance, FloatBits(0.0f)},
                                               {PB::PhaseSettingsArgs::kLaserMaxDistance, FloatBits(1000.0f)},
                                               {PB::PhaseSettingsArgs::kMegaLaserMinDistance, FloatBits(0.0f)},
                                               {PB::PhaseSettingsArgs::kMegaLaserMaxDistance, FloatBits(1000.0f)}},
                                              {}}});
        }
        return args;
    }

    // The missile pods: eight launchers, the two templates, one action per
    // list, and the presets given, each with the phases and lists given.
    struct PresetLayout {
        // Plain fields are written with the preset record itself, whereas phases and value lists
        // hang off an existing record. They are kept apart so that AddMissiles can add them in
        // that order and a test can change one part alone.
        std::vector<std::pair<uint32_t, uint32_t>> mFields;
        std::vector<SubRecordLayout> mPhases;
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> mLists;
    };

    // A baseline that tests copy and adjust. The damage of 9.7 is not whole, so cutting it to 9
    // and rounding it to 10 give different results. The lock delay of 1000 lies far beyond the 20
    // seconds StepUntilPhase can cover. The single phase carries a missile about 20 units.
    static PresetLayout MissilePreset()
    {
        using P = PB::MissileModule::PresetArgs;
        using Ph = PB::MissileModule::PhaseArgs;
        PresetLayout layout;
        layout.mFields = {{P::kMissilesPerPod, 3},
                          {P::kLifetime, FloatBits(10.0f)},
                          {P::kWeightCustom, FloatBits(100.0f)},
                          {P::kBlastRadius, FloatBits(3.0f)},
                          {P::kDamage, FloatBits(9.7f)},
                          {P::kHitType, 4},
                          {P::kPodInterval, FloatBits(0.5f)},
                          {P::kGroupSize, 1},
                          {P::kLockDelay, FloatBits(1000.0f)},
                          {P::kLocksPerActivation, 1},
                          {P::kDodgeDistance, FloatBits(5.0f)},
                          {P::kBurstLead, FloatBits(0.0f)}};
        // One phase: keep heading at 20 units a second for a second.
        layout.mPhases = {{Ph::kSize,
                           {{Ph::kMode, 0},
                            {Ph::kDuration, FloatBits(1.0f)},
                            {Ph::kTarget, 0xFFFFFFFFu},
                            {Ph::kTargetBone, 0xFFFFFFFFu},
                            {Ph::kSpeedLow, FloatBits(20.0f)},
                            {Ph::kSpeedHigh, FloatBits(20.0f)},
                            {Ph::kSpeedByDistanceCurve, 0xFFFFFFFFu},
                            {Ph::kSpeedByTargetSpeedCurve, 0xFFFFFFFFu},
                            {Ph::kTurnByDistanceCurve, 0xFFFFFFFFu}},
                           {}}};
        layout.mLists = {{P::kPodList, {0}},      {P::kFreeList, {0}},     {P::kLeaderList, {0}},
                         {P::kFollowerList, {0}}, {P::kRetargetList, {0}}, {P::kRevengeList, {0}}};
        return layout;
    }

    static SubRecordLayout MissileSettings()
    {
        using S = PB::MissileModule::SettingsArgs;
        std::vector<std::pair<uint32_t, ActionEntries>> lists;
        // The first entry alone spells out std::pair; the element type of the list is deduced from
        // it and the braces after it convert. Keep a typed entry in first place when reordering.
        for (auto [field, action] : {std::pair{S::kGroundActions, kActMissileGround},
                                     {S::kPodLaunchActions, kActPodLaunch},
                                     {S::kPodBurstActions, kActPodBurst},
                                     {S::kWallActions, kActMissileWall},
                                     {S::kVehicleActions, kActMissileVehicle},
                                     {S::kExpiredActions, kActMissileExpired},
                                     {S::kHeroBlastActions, kActMissileHero},
                                     {S::kLockBeginActions, kActLockBegin},
                                     {S::kDodgeOpenActions, kActDodgeOpen},
                                     {S::kLockEndActions, kActLockEnd},
                                     {S::kDodgeCloseActions, kActDodgeClose},
                                     {S::kExplosionActions, kActMissileExplosion},
                                     {S::kRevengeWaitActions, kActRevengeWait},
                                     {S::kNoDodgeActions, kActNoDodge},
                                     {S::kRevengeExplodedActions, kActRevengeExploded},
                                     {S::kHeroBlastLateActions, kActMissileHeroLate}})
            lists.push_back({static_cast<uint32_t>(field), {{kTarget, action}}});
        return {0x8c,
                {{S::kPodTemplate, kPodTemplateName},
                 {S::kMissileTemplate, kMissileTemplateName},
                 {S::kPodMaterial, 0xFFFFFFFFu},
                 {S::kPodMaterialAnim, 0xFFFFFFFFu},
                 {S::kLockAnim, 0xFFFFFFFFu},
                 {S::kDodgeBone, 0xFFFFFFFFu}},
                lists};
    }

    // Builds from the outside in: the settings record, then its pods and targets in element 0,
    // then the preset records, then each preset's phases and lists by its index. The pods argument
    // may exceed eight, in which case launchers are used again from the first.
    static void AddMissiles(TriggerArgs& args, const std::vector<PresetLayout>& presets, uint32_t pods = 8,
                            std::vector<uint32_t> targets = {kCustomTargetName})
    {
        using S = PB::MissileModule::SettingsArgs;
        const uint32_t settings = static_cast<uint32_t>(A::kMissileSettings);
        args.Records(settings, {MissileSettings()});
        std::vector<SubRecordLayout> podRecords;
        for (uint32_t i = 0; i < pods; ++i)
            podRecords.push_back({S::kPodSize, {{S::kPodLauncher, kLauncherNames[i % 8]}}, {}});
        args.ElementRecords(settings, 0, S::kPods, podRecords);
        args.ElementValues(settings, 0, S::kCustomTargets, targets);
        std::vector<SubRecordLayout> records;
        for (const PresetLayout& preset : presets)
            records.push_back({PB::MissileModule::PresetArgs::kSize, preset.mFields, {}});
        const uint32_t field = static_cast<uint32_t>(PB::MissileModule::kBossArgPresets);
        args.Records(field, records);
        // The index must match the order in which the presets were pushed above, since it selects
        // the record these nested lists belong to.
        for (unsigned i = 0; i < presets.size(); ++i) {
            args.ElementRecords(field, i, PB::MissileModule::PresetArgs::kPhases, presets[i].mPhases);
            for (const auto& list : presets[i].mLists)
                args.ElementValues(field, i, list.first, list.second);
        }
    }

    // The mega laser: ten eyes with a shared beam template, the main beam,
    // the four materials and six animations, one action per list, one level.
    static SubRecordLayout MegaLaserSettings()
    {
        using M = PB::MegaLaserModule::SettingsArgs;
        std::vector<std::pair<uint32_t, uint32_t>> fields;
        // Materials come first and animations after, so the loop gives the materials 0xA0 to 0xA3
        // and the animations 0xA4 to 0xA9. The loop's count of 10 has to follow the length of this
        // array.
        const size_t names[] = {M::kMaterial0, M::kMaterial1, M::kMaterial2, M::kMaterial3, M::kAnim0,
                                M::kAnim1,     M::kAnim2,     M::kAnim3,     M::kAnim4,     M::kAnim5};
        for (uint32_t i = 0; i < 10; ++i)
            fields.push_back({static_cast<uint32_t>(names[i]), 0xA0 + i});
        std::vector<std::pair<uint32_t, ActionEntries>> lists;
        for (auto [field, action] : {std::pair{M::kChargeActions, kActMegaCharge},
                                     {M::kFireActions, kActMegaFire},
                                     {M::kFirstImpactActions, kActMegaImpact},
                                     {M::kEyeDestroyedActions, kActEyeDestroyed},
                                     {M::kDodgeEndActions, kActDodgeEnd},
                                     {M::kDodgeBeginActions, kActDodgeBegin},
                                     {M::kEyePunchedActions, kActEyePunched},
                                     {M::kDodgeNoTargetActions, kActDodgeNoTarget},
                                     {M::kLockActions, kActMegaLock},
                                     {M::kDodgeHitActions, kActDodgeHit},
                                     {M::kHeroHitActions, kActMegaHeroHit}})
            lists.push_back({static_cast<uint32_t>(field), {{kTarget, action}}});
        return {M::kSize, fields, lists};
    }

    // The low and high dodge delay are both 0.5, which leaves a single possible value and keeps
    // the timing repeatable. Damage 13 and dodge damage 21 differ from each other and from the
    // laser's 7 and its sphere's 11, so a recorded amount points to its source.
    static SubRecordLayout MegaLaserLevel()
    {
        using L = PB::MegaLaserModule;
        return {L::kLevelSize,
                {{L::kLevelChargeTime, FloatBits(1.0f)},
                 {L::kLevelFiringTime, FloatBits(1.0f)},
                 {L::kLevelSweepRadius, FloatBits(4.0f)},
                 {L::kLevelDamage, 13},
                 {L::kLevelHitType, 2},
                 {L::kLevelAimSpeedCurve, 0xFFFFFFFFu},
                 {L::kLevelAimExtensionCurve, 0xFFFFFFFFu},
                 {L::kLevelDodgeWindow, FloatBits(1.0f)},
                 {L::kLevelDodgeDamage, 21},
                 {L::kLevelHurtLaunchSpeed, FloatBits(12.0f)},
                 {L::kLevelDodgeDelayLow, FloatBits(0.5f)},
                 {L::kLevelDodgeDelayHigh, FloatBits(0.5f)},
                 {L::kLevelDodgeShortening, FloatBits(0.2f)},
                 {L::kLevelLockTime, FloatBits(1.0f)},
                 {L::kLevelCloseInTime, FloatBits(0.5f)}},
                {}};
    }

    // Eye names wrap after twelve, so a larger count repeats objects instead of reading past the
    // array. The eyes share one beam template, while the main beam is a named object of its own.
    static void AddMegaLaser(TriggerArgs& args, uint32_t eyes = 10)
    {
        using M = PB::MegaLaserModule::SettingsArgs;
        const uint32_t field = static_cast<uint32_t>(A::kMegaLaserSettings);
        args.Records(field, {MegaLaserSettings()});
        std::vector<SubRecordLayout> eyeRecords;
        for (uint32_t i = 0; i < eyes; ++i)
            eyeRecords.push_back({M::kEyeSize,
                                  {{M::kEyeObject, kEyeNames[i % 12]},
                                   {M::kEyeDestroyedGeometry, 0xD00},
                                   {M::kEyeBeamTemplate, kEyeBeamTemplateName},
                                   {M::kEyeBeamStartBone, 0xFFFFFFFFu},
                                   {M::kEyeBeamEndBone, 0xFFFFFFFFu},
                                   {M::kEyeOriginBone, 0xFFFFFFFFu}},
                                  {}});
        args.ElementRecords(field, 0, M::kEyes, eyeRecords);
        args.ElementRecords(field, 0, M::kMainBeam,
                            {{0x24,
                              {{M::kMainBeamObject, kMainBeamName},
                               {M::kMainBeamStartBone, 0xFFFFFFFFu},
                               {M::kMainBeamEndBone, 0xFFFFFFFFu},
                               {M::kMainBeamAimBone, 0xFFFFFFFFu}},
                              {}}});
        args.Records(static_cast<uint32_t>(PB::MegaLaserModule::kBossArgLevels), {MegaLaserLevel()});
    }

    // The laser: a beam template with two bones, one action per list.
    static SubRecordLayout LaserSettings()
    {
        using L = PB::LaserModule::SettingsArgs;
        return {0x50,
                {{L::kBeamTemplate, kBeamTemplateName}, {L::kBeamStartBone, 0xB51}, {L::kBeamEndBone, 0xB52}},
                {{L::kChargeActions, {{kTarget, kActLaserCharge}}},
                 {L::kFireActions, {{kTarget, kActLaserFire}}},
                 {L::kVehicleHitActions, {{kTarget, kActLaserVehicle}}},
                 {L::kWallBeginActions, {{kTarget, kActWallBegin}}},
                 {L::kGroundBeginActions, {{kTarget, kActGroundBegin}}},
                 {L::kGroundEndActions, {{kTarget, kActGroundEnd}}},
                 {L::kWallEndActions, {{kTarget, kActWallEnd}}},
                 {L::kHeroHitActions, {{kTarget, kActLaserHero}}}}};
    }

    // One laser level: charge 0.5 s, fire 2 s, ray damage 7 of type 3,
    // an end sphere of radius 2.
    static SubRecordLayout LaserLevel(float charge = 0.5f, float firing = 2.0f)
    {
        using L = PB::LaserModule;
        return {L::kLevelSize,
                {{L::kLevelChargeTime, FloatBits(charge)},
                 {L::kLevelFiringTime, FloatBits(firing)},
                 {L::kLevelDamage, 7},
                 {L::kLevelHitType, 3},
                 {L::kLevelRumble, 0xFFFFFFFFu},
                 {L::kLevelAimSpeedCurve, 0xFFFFFFFFu},
                 {L::kLevelLengthCurve, 0xFFFFFFFFu},
                 {L::kLevelSphereRadius, FloatBits(2.0f)}},
                {}};
    }

    // The end sphere's hit: type 5, element 0, level 2, scale 1.5, damage 11 at every difficulty.
    static std::vector<uint32_t> LaserSphereHit() { return {48, 0x5B, 1, 5, 0, 2, FloatBits(1.5f), 0, 4, 11, 11, 11}; }

    // Creates the boss without activating it, for tests that need to act before the fight starts.
    // mpBoss is set here, after construction, and the entry in mNames labels the boss by its
    // handle. The returned reference belongs to the boss's logic instance, so it must not be used
    // once the boss is gone.
    PB& MakeBoss(const TriggerArgs& args)
    {
        mpBoss = MakeTrigger("ProtoBoss", args, kBossName);
        mNames[mpBoss->GetHandle()] = "boss";
        return *static_cast<PB*>(Instance(mpBoss)->GetLogic());
    }

    PB& MakeBoss() { return MakeBoss(BossArgs()); }

    // A frame followed by a flush, so a test looks at the state after both have run.
    void Step(float dt = kStep)
    {
        Frame(mpBoss, dt);
        Flush();
    }

    // Activation and the fight start, settled.
    PB& StartedBoss(const TriggerArgs& args)
    {
        // Activation is sent and flushed before the first step, so that step already runs on an
        // activated boss. A test therefore starts with one kStep of time used up.
        PB& boss = MakeBoss(args);
        Send(mpBoss, PB::kMsgActivate, nullptr);
        Flush();
        Step();
        return boss;
    }

    PB& StartedBoss() { return StartedBoss(BossArgs()); }

    // Hides the base version in order to fix the receiver to the boss and to flush afterwards. The
    // answer is the one returned by the send itself, before the flush.
    uint32_t Act(uint32_t action, uint32_t param = 0, GameObjHandle sender = kNoGameObjHandle)
    {
        const uint32_t answer = TriggerFixture::Act(mpBoss, action, param, sender);
        Flush();
        return answer;
    }

    // An action whose parameter is a difficulty triple (all three the same).
    uint32_t ActMulti(uint32_t action, int value)
    {
        // A hand-built action record of seven 32-bit words; the leading 28 matches its length in
        // bytes. The last three words repeat the value, so the result does not depend on the
        // difficulty chosen.
        uint32_t record[7] = {
            28, action, 1, 4, static_cast<uint32_t>(value), static_cast<uint32_t>(value), static_cast<uint32_t>(value)};
        ActionContext context(kNoGameObjHandle, 0);
        // The context points to the local array, which stays alive through both the send and the
        // flush.
        context.mpAction = reinterpret_cast<const BaseArgs*>(record);
        const uint32_t answer = Send(mpBoss, TriggerUtil::kMsgDoAction, &context);
        Flush();
        return answer;
    }

    // Puts the object at the position with Y up and Z forward, dropping any rotation it had.
    static void Place(GameObjHandle object, const BXVector3& position)
    {
        const BUVector3 up = BXVector3::sUnitY;
        const BUVector3 at = BXVector3::sUnitZ;
        const BUVector3 p = position;
        gpAPIGameObj->SetPos(object, nullptr, &up, &at, &p);
    }

    // The hero stands there: its object and the shared hero frame.
    void HeroAt(const BXVector3& position)
    {
        // Both places are updated because the hero's position can be read from the object or from
        // the shared frame; moving just one would make them disagree. The identity assignment also
        // clears a rotation left in the frame.
        Place(mpHero->GetHandle(), position);
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        PlayerData::smHeroPos.SetTranslation(position);
    }

    // Runs fn as the boss's own logic would (calls on the running object
    // reach the boss).
    template <class F>
    void AsBoss(F fn)
    {
        // Makes the boss the running instance, which is what kSelf resolves against. fn has to
        // return normally for the pop to happen; a fatal gtest assertion inside a lambda just
        // leaves the lambda, so the stack is still restored.
        GLLogicMgrBC::PushLogicInstance(Instance(mpBoss));
        fn();
        GLLogicMgrBC::PopLogicInstance();
    }

    uint32_t Phase(const PB& boss) const { return boss.GetCurrentState(PB::LAYER_PHASE); }
    uint32_t Action(const PB& boss) const { return boss.GetCurrentState(PB::LAYER_ACTION); }

    // Steps until the phase state is reached; false after too many.
    bool StepUntilPhase(const PB& boss, uint32_t phase)
    {
        // The state is checked before each step, so a boss already in the phase is not advanced at
        // all. The limit of 200 steps of 0.1 s comes to 20 s of game time and keeps a stuck phase
        // from hanging the test.
        for (int i = 0; i < 200; ++i) {
            if (Phase(boss) == phase)
                return true;
            Step();
        }
        return false;
    }

    // Reports the end of a cue the way a test needs to fake it: anim is the cue's handle, which
    // here equals its name, such as 0x1D1E for the idle. The ended animation is set to a different
    // handle, so logic comparing the wrong field does not match. Unlike Act, this does not flush.
    void EndBodyAnim(uint32_t anim, uint32_t cue = PB::kCueBody)
    {
        AnimCueEnd_MsgData end;
        end.muiCueName = cue;
        // As the engine reports it: the cue played, and the animation of its
        // own that the cue played.
        end.muiCue = anim;
        end.muiEndedAnim = kCuesOwnAnimation;
        Send(mpBoss, PB::kMsgAnimEnd, &end);
    }

    // Null until MakeBoss has run. TearDown tests it, so a test may finish without ever making a
    // boss.
    GOGameObj* mpBoss = nullptr;
    GOGameObj* mpHero = nullptr;
    GOGameObj* mpFight = nullptr;
    GOGameObj* mpCutscene = nullptr;
    GameObjHandle mWeakspots[PB::kMaxWeakspots] = {};
    GameObjHandle mAttached[PB::kMaxWeakspots] = {};
    GameObjHandle mTurbines[PB::kMaxTurbines] = {};
    GameObjHandle mLaunchers[8] = {};
    GameObjHandle mEyes[12] = {};
    GameObjHandle mMainBeam = kNoGameObjHandle;
    bool mbHasRecord = false;
    uint32_t muiRecord = 0;
    std::vector<uint32_t> mHeroMessages;
    std::vector<GameObjHandle> mLeftParent;
    std::map<GameObjHandle, BUVector3> mVelocities;
    // Velocities set faster than 1 unit a second, in order.
    std::vector<std::pair<GameObjHandle, BUVector3>> mPushes;
    // Points straight up by default, as contact with flat ground would; a test of a wall hit sets
    // a horizontal normal.
    BUVector3 mNormal{0.0f, 1.0f, 0.0f};
    BXVector3 mPhysicsAt;
    float mSavedDDT = 0.5f;
    APIGameObj* mpPreviousGameObj = nullptr;
    // The global pointer refers to this member while the test runs, so it must stay in place until
    // TearDown has restored the previous table. The same holds for the other three copied tables.
    APIGameObj mGameObj{};
    std::vector<Bone> mBones;
    API3dObj* mpPrevious3dObj = nullptr;
    API3dObj m3dObj{};
    APIPhysic* mpPreviousPhysic = nullptr;
    APIPhysic mPhysic{};
    APIResource* mpPreviousResource = nullptr;
    APIResource mResource{};
};

} // namespace protobossfixture
