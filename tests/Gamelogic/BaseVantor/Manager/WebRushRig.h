// The web-rush test rig: a level with a web-rush ghost manager, target
// objects carrying ghost blocks (their own or their geometry's), a level
// manager and a contextual manager that record what they get, a hero that
// answers the manager's questions from a table, a camera with a scripted
// frame and lens, an animation stand-in answering first-frame bone
// positions, packages switched on and off by the test, and a box world
// for rays: thin and swept rays against boxes, and ray requests answered
// as message 127 when the test flushes them.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../BaseGameplay/Objects/AntiWebRushZoneBoxes.h"
#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Physic/PSDelayedRayAnswer.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/Common/Util/PlayerData.h"

class WebRushRig : public UtilityObjFixture {
protected:
    using WGM = WebRushGhostManager;
    using P = WebRushGhostParams;

    static constexpr ResourceHandle kFirstGeometry = 0x6000;
    static constexpr ResourceHandle kOutdoorResource = 0x7001;
    static constexpr ResourceHandle kIndoorResource = 0x7002;
    static constexpr uint32_t kHeroBoneIndex = 7;
    static constexpr float kAspect = 1.25f;
    static constexpr float kFov = 1.0f;
    static constexpr float kNear = 0.5f;
    // The fixed part of a ghost block in bytes: 0x9C is 156, or 39 words. Words() puts name arrays
    // and path points behind it.
    static constexpr uint32_t kBlockSize = 0x9C;

    // A ghost block: the fields given by offset, the name arrays and path
    // points appended.
    struct Ghost {
        // Keyed by byte offset, while Words() writes whole words at offset / 4. An offset
        // therefore has to be a multiple of 4 and below kBlockSize, since the vector is no longer
        // than that when these values are stored.
        std::map<size_t, uint32_t> words;
        std::vector<uint32_t> anchorBones;
        std::vector<uint32_t> interactNames;
        uint32_t pathPoints = 0;

        // Returns the ghost itself so that calls can be chained. Setting the same offset twice
        // keeps the later value.
        Ghost& Set(size_t offset, uint32_t value)
        {
            words[offset] = value;
            return *this;
        }
        // Stores the bit pattern, not a converted number: 1.0f goes in as 0x3F800000.
        Ghost& SetFloat(size_t offset, float value) { return Set(offset, std::bit_cast<uint32_t>(value)); }
    };

    // A box of the ray world.
    struct Box {
        // Each min component must not exceed its max. For an axis the ray does not move along,
        // CastRay() tests the start against both bounds, and reversed bounds would never pass.
        BXVector3 min;
        BXVector3 max;
        // Becomes both the result field and the return value of CastRay() when this box is the
        // nearest.
        uint8_t kind = PSRayIntersectionOut::kResultEnvironment;
        GameObjHandle object = kNoGameObjHandle;
    };

    // What the hero answers.
    struct HeroAnswers {
        // OnMessage() copies these into the sender's buffer, so a test may change them between two
        // questions.
        uint8_t inCutscene = 0;
        GameObjHandle destination = kNoGameObjHandle;
        GameObjHandle previous = kNoGameObjHandle;
    };

    // The payload is a copy of the bytes as they arrived, because the sender's buffer may be gone
    // when the test looks. It stays empty when the message had no data or its id has no entry in
    // mPayloadSizes.
    struct Got {
        GameObjHandle to;
        uint32_t id;
        std::vector<uint8_t> payload;
    };

    // Set in SetUp() and null again after TearDown(). The static sits inside the function, so this
    // header needs no definition in a source file.
    static WebRushRig*& Current()
    {
        static WebRushRig* current = nullptr;
        return current;
    }
    static WebRushRig& Rig() { return *Current(); }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        // Player data is static and outlives the test, so it is saved here and put back at the end
        // of TearDown().
        mSavedPlayer = PlayerData::smPlayerInfo;
        mSavedHeroPos = PlayerData::smHeroPos;
        PlayerData::smPlayerInfo = PlayerDataInfo{};
        PlayerData::smPlayerInfo.muiPlayerContext = 0;
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        ResetStatics();
        InstallAPI();
        mpPreviousPackages = gpPackageMgrPtr;
        mPackageMgr = std::make_unique<PKPackageMgr>();
        gpPackageMgrPtr = mPackageMgr.get();
        // The recorders are registered under the manager's own name constants, so a lookup by
        // those names finds them.
        mhLevelManager = Recorder(WGM::kLevelManagerName);
        mhContextual = Recorder(WGM::kContextualManagerName);
        mhCamera = Plain(0xCA3E, GAMEOBJ_CAMERA);
        PlayerData::smPlayerInfo.mahCameras[0] = mhCamera;
        mhHero = Recorder(WGM::kHeroName, GAMEOBJ_3DOBJ);
        PlayerData::smPlayerInfo.mhHero = mhHero;
        // Only the outdoor limits get a block by default. The indoor resource can be found but
        // reports zero blocks until a test calls SetLimits() for it.
        SetLimits(kOutdoorResource, 210.0f, 20.0f);
    }

    void TearDown() override
    {
        // Objects go back to the state they were listed in.
        for (GOGameObj* object : mTargets) {
            // The block array belongs to the rig and dies with it, so no object may keep pointing
            // at it.
            object->paramBlocks = nullptr;
            object->parent = nullptr;
            // Undoes SetActive(handle, false).
            object->flags |= GOGameObj::kFlagsFullyActive;
        }
        for (GOGameObj* manager : mManagers)
            Instance(manager)->Terminate();
        mManagers.clear();
        // The replacement tables are members of this fixture; leaving a global pointer on one of
        // them would dangle once the fixture is destroyed.
        gpAPI3dObj = mpPrevious3dObj;
        gpAPIResource = mpPreviousResource;
        gpAPIAnimation = mpPreviousAnimation;
        gpAPICamera = mpPreviousCamera;
        gpAPIPackage = mpPreviousPackage;
        gpAPIPhysic = mpPreviousPhysic;
        gpAPIEngine = mpPreviousEngine;
        UtilityObjFixture::TearDown();
        // Put back after the base teardown, which still runs with the rig's package manager in
        // place.
        gpPackageMgrPtr = mpPreviousPackages;
        // Packages go before the manager they were constructed with, as each was given a reference
        // to it.
        mPackages.clear();
        mPackageMgr.reset();
        ResetStatics();
        PlayerData::smPlayerInfo = mSavedPlayer;
        PlayerData::smHeroPos = mSavedHeroPos;
        Current() = nullptr;
    }

    // Called at both ends of a test: at the start against values left by earlier tests, at the end
    // so that later ones do not inherit this test's zones, priorities or tables.
    static void ResetStatics()
    {
        WGM::smbGhostDisplayed = true;
        WGM::smbCombatOnly = false;
        WGM::smuiMinGhostPriority = 0;
        WGM::smuiMinTapGhostPriority = 0;
        WGM::smfCenterTapZoneMinX = WGM::smfCenterZoneMinX = WGM::kDefaultZoneMinX;
        WGM::smfCenterTapZoneMaxX = WGM::smfCenterZoneMaxX = WGM::kDefaultZoneMaxX;
        WGM::smfCenterTapZoneMinY = WGM::smfCenterZoneMinY = WGM::kDefaultZoneMinY;
        WGM::smfCenterTapZoneMaxY = WGM::smfCenterZoneMaxY = WGM::kDefaultZoneMaxY;
        WGM::smfCenterTapZoneWidth = WGM::smfCenterZoneWidth = WGM::kDefaultZoneWidth;
        WGM::smfCenterTapZoneHeight = WGM::smfCenterZoneHeight = WGM::kDefaultZoneHeight;
        WGM::smfCamAspectRatio = WebRushGhost::kUnsetX;
        WGM::smfCheckMaxDistance = WGM::kDefaultMaxDistance;
        WGM::smfCheckMinDistance = WGM::kDefaultMinDistance;
        // The squared limits are separate statics and must be reset together with the plain
        // distances, or the two pairs would disagree.
        WGM::smfCheckMaxSquaredDistance = WGM::kDefaultMaxDistance * WGM::kDefaultMaxDistance;
        WGM::smfCheckMinSquaredDistance = WGM::kDefaultMinDistance * WGM::kDefaultMinDistance;
        WGM::smhWebRushManager = kNoGameObjHandle;
        WGM::smInteractivePackages.Clear();
        PlayerData::smhWebRushManager = kNoGameObjHandle;
        PlayerData::mbIsWebRushSelectorActive = false;
        AntiWebRushZoneBoxes::Clear();
    }

    // --- Engine API stand-ins ---------------------------------------------------------------

    void InstallAPI()
    {
        mpPrevious3dObj = gpAPI3dObj;
        // The current table is copied first and single entries are replaced afterwards, so
        // functions the rig does not override keep the behaviour they had. The other tables below
        // are handled in the same way.
        m3dObj = *gpAPI3dObj;
        m3dObj.GeometryGet = [](GameObjHandle object, GetObjParams*) -> ResourceHandle {
            auto it = Rig().mGeometryOf.find(object);
            return it != Rig().mGeometryOf.end() ? it->second : kNoResourceHandle;
        };
        // The hero's named bone is matched before the mBones lookup, so an mBones entry for that
        // same pair has no effect. An unknown bone gives 0xFFFFFFFF.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle object, GetObjParams*, uint32_t crc) -> uint32_t {
            if (object == Rig().mhHero && crc == WGM::kHeroBoneName)
                return kHeroBoneIndex;
            auto it = Rig().mBones.find({object, crc});
            return it != Rig().mBones.end() ? it->second : 0xFFFFFFFFu;
        };
        // The frame is chosen in three steps: identity, then for the hero a translation to
        // mHeroBonePos whichever bone is asked for, then an mBoneFrames entry, which overrides
        // both. A bone without an entry on another object is thus reported at the world origin,
        // not at its object.
        m3dObj.BoneGetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* position) {
            BXMatrix4 frame = BXMatrix4::sIdentity;
            if (object == Rig().mhHero)
                frame.SetTranslation(Rig().mHeroBonePos);
            auto it = Rig().mBoneFrames.find({object, bone});
            if (it != Rig().mBoneFrames.end())
                frame = it->second;
            // Output order matches the matrix rows: 0 to 2 are the axes and 3 is the position.
            // Callers may pass null for the parts they do not want.
            BUVector3* out[4] = {right, up, at, position};
            for (int row = 0; row < 4; ++row)
                if (out[row] != nullptr)
                    *out[row] = frame.GetRow(row);
        };
        // Without an entry in mSpheres the sphere shrinks to a point: the object's own position
        // with radius 0.
        m3dObj.GetBSphere = [](GameObjHandle object, GetObjParams*, BUVector3* centre, float* radius) {
            auto it = Rig().mSpheres.find(object);
            BXVector3 pos;
            GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
            *centre = it != Rig().mSpheres.end() ? it->second.first : pos;
            *radius = it != Rig().mSpheres.end() ? it->second.second : 0.0f;
        };
        gpAPI3dObj = &m3dObj;

        mpPreviousResource = gpAPIResource;
        mResource = *gpAPIResource;
        // A cue's handle is its CRC, which lets mCueAnims serve both this lookup and the animation
        // queries below with one key. Parameter blocks resolve for the two limit names and for
        // nothing else.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return Rig().mCueAnims.count(crc) != 0 ? crc : kNoResourceHandle;
            if (type != CM_RESOURCE_PARAM_BLOCK)
                return kNoResourceHandle;
            if (crc == WGM::kOutdoorLimitsName)
                return kOutdoorResource;
            if (crc == WGM::kIndoorLimitsName)
                return kIndoorResource;
            return kNoResourceHandle;
        };
        // Indexing the map creates an empty list for an unknown resource, so the count is 0 rather
        // than an error.
        mResource.GetParamBlockCount = [](ResourceHandle resource) -> uint32_t {
            return static_cast<uint32_t>(Rig().mResourceBlocks[resource].size());
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            auto& blocks = Rig().mResourceBlocks[resource];
            return index < blocks.size() ? blocks[index] : nullptr;
        };
        gpAPIResource = &mResource;

        mpPreviousAnimation = gpAPIAnimation;
        mAnimation = *gpAPIAnimation;
        mAnimation.AnimCueResourceGetAnimsCount = [](ResourceHandle cue) -> unsigned int {
            return static_cast<unsigned int>(Rig().mCueAnims[cue].size());
        };
        mAnimation.AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int max,
                                                ResourceHandle* out) -> unsigned int {
            const auto& anims = Rig().mCueAnims[cue];
            // Never writes more than the caller's array holds: with five animations and max 3,
            // three are copied and 3 is returned.
            const unsigned int n = std::min<unsigned int>(max, static_cast<unsigned int>(anims.size()));
            for (unsigned int i = 0; i < n; ++i)
                out[i] = anims[i];
            return n;
        };
        // Succeeds for the hero's bone kHeroBoneIndex and an animation listed in mFirstFrames;
        // otherwise it returns false and leaves position untouched. The three axis outputs are not
        // written in either case.
        mAnimation.AnimGetBoneFirstFramePosition = [](GameObjHandle object, GetObjParams*, unsigned int bone,
                                                      ResourceHandle anim, BUVector3*, BUVector3*, BUVector3*,
                                                      BUVector3* position) -> bool {
            auto it = Rig().mFirstFrames.find(anim);
            if (object != Rig().mhHero || bone != kHeroBoneIndex || it == Rig().mFirstFrames.end())
                return false;
            *position = it->second;
            return true;
        };
        gpAPIAnimation = &mAnimation;

        mpPreviousCamera = gpAPICamera;
        mCamera = *gpAPICamera;
        mCamera.GetAspectRatio = [](GameObjHandle, GetObjParams*) -> float { return kAspect; };
        mCamera.GetFOVAngle = [](GameObjHandle, GetObjParams*) -> float { return kFov; };
        mCamera.GetNearClipping = [](GameObjHandle, GetObjParams*) -> float { return kNear; };
        gpAPICamera = &mCamera;

        mpPreviousPackage = gpAPIPackage;
        mPackage = *gpAPIPackage;
        // Activation is separate from EnterPackage(): a package can be entered and walked while
        // this still reports it as not activated, until the test adds its index to
        // mActivePackages.
        mPackage.IsActivated = [](uint32_t index) -> bool { return Rig().mActivePackages.count(index) != 0; };
        gpAPIPackage = &mPackage;

        mpPreviousPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        // The ray is logged before it is cast, so misses appear in mRays as well.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Rig().mRays.push_back(in);
            return Rig().CastRay(in, out);
        };
        // Nothing is cast here; the request waits for AnswerRays(). Numbers start at 1 because the
        // serial is raised before it is used. These rays go to mRequests and not to mRays.
        mPhysic.RayIntersectRequest = [](const PSRayIntersectionIn& in) -> unsigned int {
            Rig().mRequests.push_back(in);
            Rig().mRequestIds.push_back(++Rig().muiRequestSerial);
            return Rig().muiRequestSerial;
        };
        gpAPIPhysic = &mPhysic;

        mpPreviousEngine = gpAPIEngine;
        mEngine = *gpAPIEngine;
        mEngine.GetDeltaTime = [](DeltaTypes_e) -> float { return Rig().mfDeltaTime; };
        gpAPIEngine = &mEngine;
    }

    // The nearest box the ray (swept by its radius) meets: kind 0 when none.
    unsigned int CastRay(const PSRayIntersectionIn& in, PSRayIntersectionOut& out) const
    {
        // A hit fraction lies between 0 and 1, so 2 is beyond any real hit and the first box met
        // replaces it.
        float best = 2.0f;
        const Box* hit = nullptr;
        for (const Box& box : mBoxes) {
            // The slab method: enter and leave bound the stretch of the ray that lies within the
            // box on the axes tested so far. Starting from 0 and 1 ignores boxes behind the start
            // or beyond the end.
            float enter = 0.0f;
            float leave = 1.0f;
            bool meets = true;
            for (int axis = 0; axis < 3 && meets; ++axis) {
                // Reads x, y and z as an array, which relies on the three floats lying next to
                // each other in the vector.
                const float s = (&in.start.x)[axis];
                const float d = (&in.rayVector.x)[axis];
                // The sweep is done by growing the box by the radius on each side. Corners stay
                // square instead of rounded, so a swept ray passing close to a corner can hit here
                // where a true sphere would pass.
                const float lo = (&box.min.x)[axis] - in.radius;
                const float hi = (&box.max.x)[axis] + in.radius;
                // The ray does not move along this axis, and dividing by d would blow up. It meets
                // the slab for its whole length or not at all, depending on where it starts.
                if (std::fabs(d) < 1e-9f) {
                    meets = s >= lo && s <= hi;
                    continue;
                }
                // For a start at z 0, a ray 100 long in z, a box from z 40 to 50 and radius 0, t0
                // is 0.4 and t1 is 0.5.
                float t0 = (lo - s) / d;
                float t1 = (hi - s) / d;
                // A ray running in the negative direction reaches the high side first, so the two
                // are exchanged to keep t0 as the entry.
                if (t0 > t1)
                    std::swap(t0, t1);
                // A ray that starts inside the box keeps enter at 0 and so hits at its own start.
                enter = std::max(enter, t0);
                leave = std::min(leave, t1);
                meets = enter <= leave;
            }
            // The comparison is strict, so of two boxes met at the same fraction the one earlier
            // in mBoxes wins.
            if (meets && enter < best) {
                best = enter;
                hit = &box;
            }
        }
        // On a miss the point is the end of the ray, and fraction keeps whatever the caller had in
        // it.
        if (hit == nullptr) {
            out.result = PSRayIntersectionOut::kResultNone;
            out.object = PSRayIntersectionOut::kNoObject;
            out.point = in.start + in.rayVector;
            return 0;
        }
        out.result = hit->kind;
        out.object = hit->object;
        out.fraction = best;
        // This is the centre of the swept sphere at the moment of contact, not the spot on the box
        // face. With radius 2 in the example above, the fraction is 0.38 and the point is at z 38,
        // two units before the box.
        out.point = in.start + BXVector3(in.rayVector) * best;
        return hit->kind;
    }

    // Answers every waiting ray request (the engine does it after the
    // frame) as message 127 to its requester.
    void AnswerRays()
    {
        std::vector<PSRayIntersectionIn> requests;
        std::vector<uint32_t> ids;
        // Both lists are emptied before any answer is sent. A receiver that asks for a new ray
        // while handling its answer adds to the fresh lists, and that ray waits for the next call.
        requests.swap(mRequests);
        ids.swap(mRequestIds);
        for (size_t i = 0; i < requests.size(); ++i) {
            PSDelayedRayAnswer answer;
            CastRay(requests[i], answer.result);
            // The number handed out by the request and the two user words go back with the result,
            // so the requester can match the answer to its question.
            answer.result.requestNumber = ids[i];
            answer.result.userWord0 = requests[i].userWord0;
            answer.result.userWord1 = requests[i].userWord1;
            answer.query = requests[i];
            gpAPILogic->SendMessage(requests[i].requester, nullptr, WGM::kMsgRaycastAnswer, &answer);
        }
    }

    // --- Objects ----------------------------------------------------------------------------

    static std::vector<uint32_t> Words(const Ghost& ghost)
    {
        // Builds the raw block: defaults first, then the test's own fields, then the appended
        // arrays. The arrays come last because each one stores its distance from its field, which
        // depends on the length of the data so far.
        std::vector<uint32_t> words(kBlockSize / 4, 0);
        words[0] = kBlockSize;
        words[1] = P::kTypeId;
        words[2] = 1;
        words[P::kLinkedObjectCRC / 4] = P::kNoName;
        words[P::kTargetCRC / 4] = P::kNoName;
        words[P::kAnimCueCRC / 4] = P::kNoName;
        words[P::kGhostType / 4] = WebRushGhost::kDefaultType;
        words[P::kStatic / 4] = 1;
        words[P::kMaxCentreDistance / 4] = std::bit_cast<uint32_t>(10.0f);
        // Runs after the defaults so the test can replace any of them, including the three header
        // words, though the size in word 0 is rewritten below.
        for (const auto& [offset, value] : ghost.words)
            words[offset / 4] = value;
        AppendNames(words, P::kAnchorBones, ghost.anchorBones);
        AppendNames(words, P::kInteractNames, ghost.interactNames);
        if (ghost.pathPoints != 0) {
            // An array field packs two values: the low 16 bits hold the distance in bytes from the
            // field itself to the first record, the high 16 bits the number of records.
            words[P::kPathPoints / 4] = static_cast<uint32_t>(words.size() * 4 - P::kPathPoints) | ghost.pathPoints
                                                                                                       << 16;
            for (uint32_t i = 0; i < ghost.pathPoints; ++i) {
                // Nine words make the 36 bytes given in the first. The fifth carries the point's
                // index as a float, so the points can be told apart in order.
                const uint32_t record[] = {36, 0x9A7, 1,          P::kNoName, std::bit_cast<uint32_t>(float(i)),
                                           0,  0,     P::kNoName, 0};
                words.insert(words.end(), std::begin(record), std::end(record));
            }
        }
        // The final size includes everything appended: two anchor bones and nothing else give 156
        // + 2 * 16 = 188 bytes.
        words[0] = static_cast<uint32_t>(words.size() * 4);
        return words;
    }

    // An empty list leaves the field as it was. Otherwise it is packed like the path points: for a
    // field at byte 100, records starting at byte 156 and two names, the value is 0x00020038.
    static void AppendNames(std::vector<uint32_t>& words, size_t field, const std::vector<uint32_t>& names)
    {
        if (names.empty())
            return;
        words[field / 4] = static_cast<uint32_t>(words.size() * 4 - field) | uint32_t(names.size()) << 16;
        // Each record is four words, 16 bytes as its first word says, with the name in the last.
        for (uint32_t name : names)
            words.insert(words.end(), {16, 0x4A3E, 1, name});
    }

    GLParamBlock* Block(const std::vector<uint32_t>& words)
    {
        // The words and the block each get their own heap allocation, held until the rig is
        // destroyed, so the returned pointer stays valid however many blocks are added later.
        mWordStore.push_back(std::make_unique<std::vector<uint32_t>>(words));
        mBlocks.push_back(std::make_unique<GLParamBlock>());
        mBlocks.back()->SetParamBlock(reinterpret_cast<const BaseArgs*>(mWordStore.back()->data()));
        return mBlocks.back().get();
    }

    // A plain, active, named object at a position.
    GameObjHandle Plain(uint32_t name, GameObjectTypes_e type = GAMEOBJ_3DOBJ, const BXVector3& pos = {})
    {
        GOGameObj* object = new GOGameObj(name, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        object->worldMatrix.SetIdentity();
        object->worldMatrix.SetRow(3, pos);
        mGameObjMgr->Register(object);
        // Name 0 means unnamed: the object is registered but cannot be looked up by name, so many
        // such targets can exist side by side.
        if (name != 0)
            mGameObjMgr->SetObjectHandle(type, name, object->GetHandle());
        // Target() takes the new object from the back of this list, so it has to be appended last.
        mTargets.push_back(object);
        return object->GetHandle();
    }

    // The package entered with the package manager, so that a query by
    // package walks its objects.
    void EnterPackage(uint32_t index)
    {
        // Several targets may share a package; the first one enters it and later calls do nothing.
        if (mEntered.count(index) != 0)
            return;
        mEntered.insert(index);
        mPackages.push_back(std::make_unique<PKPackage>(*mPackageMgr));
        PKPackage& package = *mPackages.back();
        package.Preload(index, kNoGameObjHandle, 0, LOADING_PRIORITY_NORMAL, 0);
        package.ClearState(PKPackage::kStateQueued);
        package.SetState(PKPackage::kStateActive);
        mPackageMgr->EnterPackage(index, &package);
    }

    // A target object of the package with its own blocks.
    GameObjHandle Target(uint32_t package, const std::vector<std::vector<uint32_t>>& blocks, const BXVector3& pos = {},
                         uint32_t name = 0, GameObjectTypes_e type = GAMEOBJ_3DOBJ)
    {
        EnterPackage(package);
        const GameObjHandle handle = Plain(name, type, pos);
        GOGameObj* object = mTargets.back();
        // The index is stored in 16 bits, so package numbers above 65535 would be cut.
        object->packageIndex = static_cast<uint16_t>(package);
        mArrays.push_back(std::make_unique<GLParamBlockArray>());
        GLParamBlockArray& array = *mArrays.back();
        mBlockPointers.push_back(std::make_unique<std::vector<GLParamBlock*>>());
        for (const std::vector<uint32_t>& words : blocks)
            mBlockPointers.back()->push_back(Block(words));
        // One block is stored directly in the array and several go through a pointer list. With no
        // blocks the count is 0 and neither pointer is set.
        array.muiCount = static_cast<uint32_t>(blocks.size());
        if (blocks.size() == 1)
            array.mpBlock = mBlockPointers.back()->front();
        else if (!blocks.empty())
            array.mppBlocks = mBlockPointers.back()->data();
        object->paramBlocks = &array;
        return handle;
    }

    void GiveGeometry(GameObjHandle object, const std::vector<std::vector<uint32_t>>& blocks)
    {
        // Handles are numbered by how many objects already have geometry: 0x6000 for the first,
        // 0x6001 for the second. Call this once per object and pass all its blocks together,
        // because a repeated call does not raise that number.
        const ResourceHandle geometry = kFirstGeometry + static_cast<ResourceHandle>(mGeometryOf.size());
        mGeometryOf[object] = geometry;
        for (const std::vector<uint32_t>& words : blocks)
            mResourceBlocks[geometry].push_back(Block(words));
    }

    // Searches the objects made by Plain(), Target() and the recorders. Objects returned by
    // Manager() are kept in another list and give null here.
    GOGameObj* ObjectOf(GameObjHandle handle) const
    {
        for (GOGameObj* object : mTargets)
            if (object->GetHandle() == handle)
                return object;
        return nullptr;
    }

    // Out of range reads as inactive (the flag is put back at the end).
    void SetActive(GameObjHandle handle, bool active)
    {
        // The handle must belong to an object the rig made, since the result is used without a
        // null check.
        GOGameObj* object = ObjectOf(handle);
        if (active)
            object->flags |= GOGameObj::kFlagsFullyActive;
        else
            object->flags &= ~GOGameObj::kFlagInRange;
    }

    void SetLimits(ResourceHandle resource, float maxDistance, float minDistance, float cone = 30.0f,
                   float reach = 2.0f, float cone2 = 30.0f)
    {
        // Replaces the earlier limits instead of adding to them, so the resource holds exactly one
        // block. The manager may already have read the old one, so set limits before the step that
        // reads them.
        mResourceBlocks[resource].clear();
        mResourceBlocks[resource].push_back(
            Block({36, WGM::kLimitBlockTypeId, 1, std::bit_cast<uint32_t>(maxDistance),
                   std::bit_cast<uint32_t>(minDistance), std::bit_cast<uint32_t>(cone), std::bit_cast<uint32_t>(reach),
                   std::bit_cast<uint32_t>(cone2), std::bit_cast<uint32_t>(5.0f)}));
    }

    // A named object whose messages are logged, answered by mAnswer when
    // the test gives one for the object.
    GameObjHandle Recorder(uint32_t name, GameObjectTypes_e type = GAMEOBJ_BASE)
    {
        GOGameObj* object = new GOGameObj(name, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        object->worldMatrix.SetIdentity();
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("TestLogic")->GetHandle());
        object->AddLogicInstance(instance);
        mGameObjMgr->Register(object);
        mGameObjMgr->SetObjectHandle(type, name, object->GetHandle());
        // The logic has to be constructed before Logic(object) is used below to attach the message
        // hook.
        instance->Constructor();
        const GameObjHandle handle = object->GetHandle();
        // The handle is captured by value because one OnMessage() serves all recorders and needs
        // to know which of them was addressed.
        Logic(object)->mOnMessage = [handle](TestLogic&, uint32_t id, void* data) -> uint32_t {
            return Rig().OnMessage(handle, id, data);
        };
        mTargets.push_back(object);
        return handle;
    }

    // Gives the recorder object the logic that answers target questions.
    GameObjHandle AnsweringTarget(uint32_t package, const std::vector<std::vector<uint32_t>>& blocks,
                                  const BXVector3& pos, uint32_t name)
    {
        EnterPackage(package);
        const GameObjHandle handle = Recorder(name, GAMEOBJ_3DOBJ);
        GOGameObj* object = mTargets.back();
        object->packageIndex = static_cast<uint16_t>(package);
        // Recorder() leaves its object at the origin, so the position is set afterwards. The
        // answers themselves come from mAnswers, keyed by this object's handle and the message id.
        object->worldMatrix.SetRow(3, pos);
        mArrays.push_back(std::make_unique<GLParamBlockArray>());
        mBlockPointers.push_back(std::make_unique<std::vector<GLParamBlock*>>());
        for (const std::vector<uint32_t>& words : blocks)
            mBlockPointers.back()->push_back(Block(words));
        mArrays.back()->muiCount = static_cast<uint32_t>(blocks.size());
        if (blocks.size() == 1)
            mArrays.back()->mpBlock = mBlockPointers.back()->front();
        else
            mArrays.back()->mppBlocks = mBlockPointers.back()->data();
        object->paramBlocks = mArrays.back().get();
        return handle;
    }

    // Logs first and answers second, so the payload shows what the sender passed in and not what
    // was written back. Each message returns 1.
    uint32_t OnMessage(GameObjHandle to, uint32_t id, void* data)
    {
        Got got{to, id, {}};
        if (data != nullptr && mPayloadSizes.count(id) != 0) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            // The size registered for an id must not exceed the sender's structure, or the copy
            // would read past its end.
            got.payload.assign(bytes, bytes + mPayloadSizes[id]);
        }
        mGot.push_back(got);
        if (to == mhHero && data != nullptr) {
            if (id == kMsgIsInCutscene)
                *static_cast<uint8_t*>(data) = mHeroAnswers.inCutscene;
            if (id == kMsgDestination) {
                auto* record = static_cast<CurrentDestinationGhost_MsgData*>(data);
                record->Destination = mHeroAnswers.destination;
                record->Previous = mHeroAnswers.previous;
            }
        }
        // Runs after the built-in hero answers, so a test's own function can overwrite them.
        // Messages without data are logged but not answered.
        auto answer = mAnswers.find({to, id});
        if (answer != mAnswers.end() && data != nullptr)
            answer->second(data);
        return 1;
    }

    // Messages come back in the order they arrived.
    std::vector<Got> GotBy(GameObjHandle to, uint32_t id) const
    {
        std::vector<Got> got;
        for (const Got& message : mGot)
            if (message.to == to && message.id == id)
                got.push_back(message);
        return got;
    }

    // Delivers the posted messages, and those they post in turn.
    void FlushAll()
    {
        // Each round runs the three flush phases in order; the repeats give messages posted by a
        // handler a chance to be delivered too. The number of rounds is fixed, so two handlers
        // that keep posting to each other cannot hang the test.
        for (int round = 0; round < kFlushRounds; ++round)
            for (EngineStates_e phase :
                 {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
                mLogicMgr->ProcessPostedMessages(phase);
    }
    static constexpr int kFlushRounds = 3;

    // --- The manager ------------------------------------------------------------------------

    GOGameObj* Manager(bool postInit = true)
    {
        // The argument words are kept in the rig because the parameter block is created from a
        // pointer to them.
        mArgWords.push_back(std::make_unique<std::vector<uint32_t>>(std::vector<uint32_t>{12, 0xA465, 1}));
        GOGameObj* object = Object("WebRushGhostManager");
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgWords.back()->data()),
                                   Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        // Passing false stops after Init(), so the test can look at or change things before it
        // calls PostInit() itself.
        if (postInit)
            Instance(object)->PostInit();
        mManagers.push_back(object);
        return object;
    }

    // The manager's logic destroyed, as when its level goes.
    void Destroy(GOGameObj* manager)
    {
        Instance(manager)->Terminate();
        // Taken off the list so that TearDown() does not terminate it a second time. The manager
        // must be one that Manager() returned and that has not been destroyed yet, as the search
        // result is erased unchecked.
        mManagers.erase(std::find(mManagers.begin(), mManagers.end(), manager));
    }

    static WGM* Of(GOGameObj* object) { return As<WGM>(object); }

    void Loaded(GOGameObj* manager, uint32_t package)
    {
        // The package goes in the first word; KillLevel() sends the same layout with the other
        // message.
        uint32_t level[2] = {package, 0xBEEF};
        Send(manager, WGM::kMsgLevelLoaded, level);
    }

    void KillLevel(GOGameObj* manager, uint32_t package)
    {
        uint32_t level[2] = {package, 0xBEEF};
        Send(manager, WGM::kMsgKillLevel, level);
    }

    // The objects of every table, in table order, with the package id.
    std::vector<std::pair<uint32_t, std::vector<GameObjHandle>>> Tables() const
    {
        // Handles are copied out, so a result taken earlier can be compared with the tables after
        // they change.
        std::vector<std::pair<uint32_t, std::vector<GameObjHandle>>> tables;
        for (const PackageInteractiveObject& table : WGM::smInteractivePackages) {
            std::vector<GameObjHandle> objects;
            for (uint32_t i = 0; i < table.Count; ++i)
                objects.push_back(table.Items[i].Object);
            tables.push_back({table.PackageId, objects});
        }
        return tables;
    }

    // Gives the first match in table order, or null when no table lists the object. The pointer
    // leads into the manager's static tables, so fetch it again after anything that may add or
    // remove entries.
    const WebRushInteractiveObject* Entry(GameObjHandle object) const
    {
        for (const PackageInteractiveObject& table : WGM::smInteractivePackages)
            for (uint32_t i = 0; i < table.Count; ++i)
                if (table.Items[i].Object == object)
                    return &table.Items[i];
        return nullptr;
    }

    // Places the camera at pos looking along +z (right +x, up +y).
    void CameraAt(const BXVector3& pos)
    {
        GOGameObj* camera = ObjectOf(mhCamera);
        camera->worldMatrix.SetIdentity();
        camera->worldMatrix.SetRow(3, pos);
    }

    // The hero's position is held in three places: the static player matrix, the bone answer and
    // the object's own matrix. They are moved together here; a test that wants the bone apart from
    // the body changes mHeroBonePos afterwards.
    void HeroAt(const BXVector3& pos)
    {
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        PlayerData::smHeroPos.SetTranslation(pos);
        mHeroBonePos = pos;
        GOGameObj* hero = ObjectOf(mhHero);
        hero->worldMatrix.SetIdentity();
        hero->worldMatrix.SetRow(3, pos);
    }

    static constexpr uint32_t kMsgIsInCutscene = 0xEA53975C;
    static constexpr uint32_t kMsgDestination = 0xB796A648;

    PlayerDataInfo mSavedPlayer;
    BXMatrix4 mSavedHeroPos;
    GameObjHandle mhLevelManager = kNoGameObjHandle;
    GameObjHandle mhContextual = kNoGameObjHandle;
    GameObjHandle mhCamera = kNoGameObjHandle;
    GameObjHandle mhHero = kNoGameObjHandle;
    BXVector3 mHeroBonePos;
    HeroAnswers mHeroAnswers;
    // Read at each call, so a test can change the step between two updates.
    float mfDeltaTime = 1.0f / 30.0f;

    API3dObj m3dObj{};
    API3dObj* mpPrevious3dObj = nullptr;
    APIResource mResource{};
    APIResource* mpPreviousResource = nullptr;
    APIAnimation mAnimation{};
    APIAnimation* mpPreviousAnimation = nullptr;
    APICamera mCamera{};
    APICamera* mpPreviousCamera = nullptr;
    APIPackage mPackage{};
    APIPackage* mpPreviousPackage = nullptr;
    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
    APIEngine mEngine{};
    APIEngine* mpPreviousEngine = nullptr;

    std::map<GameObjHandle, ResourceHandle> mGeometryOf;
    // Shared by geometry handles and the two limit resources, whose number ranges are kept apart
    // by the constants at the top.
    std::map<ResourceHandle, std::vector<GLParamBlock*>> mResourceBlocks;
    // From object and bone name to bone index. The frame is looked up by that index in
    // mBoneFrames, so a bone that is to be found by name and also placed needs an entry in both.
    std::map<std::pair<GameObjHandle, uint32_t>, uint32_t> mBones;
    std::map<std::pair<GameObjHandle, uint32_t>, BXMatrix4> mBoneFrames;
    std::map<GameObjHandle, std::pair<BXVector3, float>> mSpheres;
    std::map<ResourceHandle, std::vector<ResourceHandle>> mCueAnims;
    std::map<ResourceHandle, BXVector3> mFirstFrames;
    std::set<uint32_t> mActivePackages;
    std::vector<Box> mBoxes;
    std::vector<PSRayIntersectionIn> mRays;
    std::vector<PSRayIntersectionIn> mRequests;
    // Runs parallel to mRequests: entry i is the number given out for request i.
    std::vector<uint32_t> mRequestIds;
    uint32_t muiRequestSerial = 0;
    std::map<std::pair<GameObjHandle, uint32_t>, std::function<void(void*)>> mAnswers;
    std::map<uint32_t, size_t> mPayloadSizes;
    std::vector<Got> mGot;

    PKPackageMgr* mpPreviousPackages = nullptr;
    // Declared before mPackages, so even without TearDown() the members would be destroyed with
    // the packages first.
    std::unique_ptr<PKPackageMgr> mPackageMgr;
    std::vector<std::unique_ptr<PKPackage>> mPackages;
    std::set<uint32_t> mEntered;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mWordStore;
    std::vector<std::unique_ptr<GLParamBlock>> mBlocks;
    std::vector<std::unique_ptr<GLParamBlockArray>> mArrays;
    std::vector<std::unique_ptr<std::vector<GLParamBlock*>>> mBlockPointers;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mArgWords;
    // Plain pointers that the rig does not delete; the list serves lookups and the cleanup in
    // TearDown().
    std::vector<GOGameObj*> mTargets;
    std::vector<GOGameObj*> mManagers;
};
