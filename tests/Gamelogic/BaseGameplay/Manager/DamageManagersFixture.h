// Fixture of the area, damage-over-time, delayed-hit, damage-surface,
// bullet and pickable manager tests: fixture objects with a position, a
// front, a package and a killed switch behind the game-object, 3D-object and
// physics slots the managers call; a sphere-cast stand-in that reports
// message 108 for each fixture object inside the sphere; walls as planes
// x = const that stop rays; bullet copies that answer the ready question as
// the test says; every send logged with its payload and every post held
// until the test flushes it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/PhysicSphereCast_MsgData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

// Each of the four engine tables is copied into a member, some slots of the copy are replaced, and
// the global is pointed at the copy, so slots left alone keep what they did before. The
// replacement lambdas become plain function pointers and so cannot capture; they reach the running
// test through Current(). A test places objects with Target, builds managers with Manager, drives
// them, and then reads Sent, PostedTo and HitsOf.
class DamageManagersFixture : public UtilityObjFixture {
protected:
    // A logged send has an empty payload unless its id is in mPayloadSizes; a post keeps the full
    // length it was posted with.
    struct Message {
        GameObjHandle target;
        uint32_t id;
        std::vector<uint8_t> payload;
    };

    // What the fixture knows of an object.
    struct Placement {
        BXVector3 pos;
        BXVector3 front{0.0f, 0.0f, 1.0f};
        unsigned int package = 0;
        uint32_t groupId = 0;
    };

    struct Wall {
        float x;
        // The object that stands for the wall; -1: the environment.
        GameObjHandle object = kNoGameObjHandle;
    };

    struct Cast {
        GameObjHandle requester;
        uint32_t userWord;
        float radius;
    };

    // Points to the running test between SetUp and TearDown and is null otherwise, so a replaced
    // slot must not be called outside that span.
    static DamageManagersFixture*& Current()
    {
        static DamageManagersFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        // The base goes first because the Install methods copy whatever the globals point at by
        // then. The old pointers are saved before they are overwritten, and Current() is set
        // before a replaced slot can run.
        UtilityObjFixture::SetUp();
        Current() = this;
        mSaved = {gpAPIGameObj, gpAPILogic, gpAPIPhysic, gpAPI3dObj};
        // Saved as a copy of the contents, while for the API tables the pointers are enough: the
        // installs change member copies and leave the originals as they were.
        mSavedPlayer = PlayerData::smPlayerInfo;
        InstallLogic();
        InstallGameObj();
        InstallPhysic();
        Install3dObj();
    }

    void TearDown() override
    {
        // Managers end while the replaced slots and Current() are still in place, since a send or
        // post made by Terminate goes through them. A test that terminates a manager itself has to
        // take it out of mManagers, or it would be ended a second time here.
        for (GOGameObj* object : mManagers)
            Instance(object)->Terminate();
        gpAPIGameObj = mSaved.gameObj;
        gpAPILogic = mSaved.logic;
        gpAPIPhysic = mSaved.physic;
        gpAPI3dObj = mSaved.obj3d;
        PlayerData::smPlayerInfo = mSavedPlayer;
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    void InstallLogic()
    {
        mLogic = *gpAPILogic;
        // The slot is kept before it is overwritten because it still does the real delivery, for
        // the logging slot below as well as for the sphere cast and Flush. Those two call it
        // directly, so what they deliver does not appear in mSends.
        smSend = mLogic.SendMessage;
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            // Logged before delivery: a send made inside the handler comes after the one that
            // caused it, and the bytes are those from before the handler could change them.
            Current()->mSends.push_back({target, id, Current()->Bytes(id, data)});
            return smSend(target, params, id, data);
        };
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            // kSelf depends on the object running at the time of the post, and Flush delivers
            // later, so it is turned into a real handle here.
            const GameObjHandle to = target == kSelf ? GLAPIGameObj::GetGameObj(kSelf, nullptr) : target;
            Current()->mPosts.push_back({to, id, std::vector<uint8_t>(bytes, bytes + length)});
            // Flush empties mPosts, so a second copy stays here for the queries made after it.
            Current()->mAllPosts.push_back(Current()->mPosts.back());
        };
        mLogic.IsRunningOnMainThread = []() { return Current()->mbMainThread; };
        gpAPILogic = &mLogic;
    }

    void InstallGameObj()
    {
        mGameObj = *gpAPIGameObj;
        mGameObj.GetPos = [](GameObjHandle h, GetObjParams*, BUVector3* x, BUVector3* y, BUVector3* z, BUVector3* pos) {
            const Placement& p = Current()->mPlaces[h];
            // A caller passes null for the parts it does not want. Only z follows the placement; x
            // and y stay the world axes even when the front is turned, so the three need not be
            // perpendicular.
            if (x != nullptr)
                *x = BUVector3(1.0f, 0.0f, 0.0f);
            if (y != nullptr)
                *y = BUVector3(0.0f, 1.0f, 0.0f);
            if (z != nullptr)
                *z = p.front;
            if (pos != nullptr)
                *pos = p.pos;
        };
        mGameObj.GetPackage = [](GameObjHandle h, GetObjParams*) { return Current()->mPlaces[h].package; };
        mGameObj.SetPackage = [](GameObjHandle h, GetObjParams*, unsigned int package) {
            Current()->mPlaces[h].package = package;
        };
        mGameObj.GetGroupId = [](GameObjHandle h, GetObjParams*) { return Current()->mPlaces[h].groupId; };
        mGameObj.IsKilled = [](GameObjHandle h, GetObjParams*) { return Current()->mKilled.count(h) != 0; };
        mGameObj.Kill = [](GameObjHandle h, GetObjParams*) {
            // The set answers IsKilled, while the list keeps the order and the repeats, so killing
            // one object twice shows as two entries. A killed object still counts as active,
            // because IsActive looks at mInactive alone.
            Current()->mKilled.insert(h);
            Current()->mKills.push_back(h);
        };
        mGameObj.IsActive = [](GameObjHandle h, GetObjParams*) { return Current()->mInactive.count(h) == 0; };
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int crc) -> GameObjHandle {
            const auto& names = Current()->mNamed;
            auto it = names.find({type, crc});
            // An exact match of type and name wins. Only a search with GAMEOBJ_ALL falls back to
            // the name alone, and as the map is sorted by type first, it then returns the entry
            // with the lowest type.
            if (it == names.end() && type == GAMEOBJ_ALL) {
                for (const auto& entry : names)
                    if (entry.first.second == crc)
                        return entry.second;
            }
            return it == names.end() ? kNoGameObjHandle : it->second;
        };
        mGameObj.Copy = [](GameObjHandle source, GetObjParams*, const BaseArgs*, unsigned int) {
            return Current()->CopyOf(source);
        };
        gpAPIGameObj = &mGameObj;
    }

    // The sphere-cast stand-in: message 108 to the requester for each fixture
    // object in the sphere, in the order the objects were placed.
    void InstallPhysic()
    {
        mPhysic = *gpAPIPhysic;
        mPhysic.SphereCast = [](const PSSphereCastIn& in) -> unsigned int {
            DamageManagersFixture& f = *Current();
            f.mCasts.push_back({in.requester, in.userWord, in.radius});
            const BXVector3 centre(in.centre);
            // A copy, because the requester's handler runs inside the loop, and an object placed
            // there would grow mCastOrder and invalidate the iteration.
            const std::vector<GameObjHandle> order = f.mCastOrder;
            for (GameObjHandle h : order) {
                const float d = (f.mPlaces[h].pos - centre).Length();
                // An object exactly on the radius still counts. With radius 2 and objects at
                // distances 1, 2 and 2.5, the first two are reported, each with its own distance
                // in hit.radius, not the radius of the cast. Killed and inactive objects are not
                // filtered out.
                if (d > in.radius)
                    continue;
                PhysicSphereCast_MsgData hit;
                hit.object = h;
                hit.userWord = in.userWord;
                hit.centre = in.centre;
                hit.radius = d;
                smSend(in.requester, nullptr, PhysicSphereCast_MsgData::kMsgId, &hit);
            }
            return 1;
        };
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            DamageManagersFixture& f = *Current();
            f.mRays.push_back(in);
            const float from = in.start.x;
            const float to = in.start.x + in.rayVector.x;
            for (const Wall& wall : f.mWalls) {
                // The signs differ only when the wall lies strictly between both ends. A ray from
                // x = 0 to x = 10 gives -5 * 5 = -25 for a wall at 5, a hit, but -10 * 0 = 0 for a
                // wall at 10, no hit. The first crossed wall in the list is reported, not the
                // nearest, so tests with several walls depend on their order.
                if ((from - wall.x) * (to - wall.x) >= 0.0f)
                    continue;
                out.object = wall.object;
                out.result = wall.object == kNoGameObjHandle ? PSRayIntersectionOut::kResultEnvironment
                                                             : PSRayIntersectionOut::kResultObject;
                return out.result;
            }
            // Only the result is written on a miss; out.object keeps what the caller had in it.
            out.result = PSRayIntersectionOut::kResultNone;
            return 0;
        };
        gpAPIPhysic = &mPhysic;
    }

    void Install3dObj()
    {
        m3dObj = *gpAPI3dObj;
        m3dObj.GetBSphere = [](GameObjHandle h, GetObjParams*, BUVector3* centre, float* radius) {
            *centre = Current()->mPlaces[h].pos;
            *radius = 0.5f;
        };
        m3dObj.BoneGetWorldPos = [](GameObjHandle h, GetObjParams*, uint32_t bone, BUVector3*, BUVector3*, BUVector3*,
                                    BUVector3* pos) {
            // The bone number is recorded for the test, but the position is that of the object,
            // whichever bone is asked for. The axis outputs are not written.
            Current()->mBones.push_back(bone);
            if (pos != nullptr)
                *pos = Current()->mPlaces[h].pos;
        };
        m3dObj.HaloParamsGet = [](GameObjHandle h, GetObjParams*, HaloParams& out) { out = Current()->mHalos[h]; };
        m3dObj.HaloParamsSet = [](GameObjHandle h, GetObjParams*, const HaloParams& in) { Current()->mHalos[h] = in; };
        gpAPI3dObj = &m3dObj;
    }

    // The payload bytes of the messages the tests read back, by id.
    std::vector<uint8_t> Bytes(uint32_t id, const void* data) const
    {
        // A send carries a bare pointer and no length, so the size has to be entered in
        // mPayloadSizes before the send; without an entry the message is logged with no bytes.
        auto it = mPayloadSizes.find(id);
        if (data == nullptr || it == mPayloadSizes.end())
            return {};
        const auto* bytes = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(bytes, bytes + it->second);
    }

    // Delivers the held posts in order, and those they post in turn.
    void Flush()
    {
        while (!mPosts.empty()) {
            // Handlers may post while the batch is being delivered. Swapping the list out keeps
            // the loop's iterators valid and leaves new posts for the next round. Two objects that
            // kept answering each other with posts would keep this loop running for ever.
            std::vector<Message> posts;
            posts.swap(mPosts);
            for (Message& post : posts)
                smSend(post.target, nullptr, post.id, post.payload.empty() ? nullptr : post.payload.data());
        }
    }

    // A recorder object at the position, in group 0x20 unless told otherwise.
    GameObjHandle Target(const char* name, const BXVector3& pos, bool canBeHit = true)
    {
        GOGameObj* object = Built(name);
        if (canBeHit)
            object->groupMask |= HitData::kGroupCanBeHit;
        const GameObjHandle h = object->GetHandle();
        mPlaces[h].pos = pos;
        mNames[h] = name;
        mObjects[h] = object;
        // Only objects placed here join the cast order. Bullets made by CopyOf do not, so the
        // sphere cast does not report them.
        mCastOrder.push_back(h);
        return h;
    }

    void Move(GameObjHandle h, const BXVector3& pos) { mPlaces[h].pos = pos; }

    // A constructed, initialised manager from its argument words (the
    // header is added), its state entered.
    GOGameObj* Manager(const char* className, std::vector<uint32_t> fields = {})
    {
        // The first word is the size of the whole block in bytes, known only once the fields are
        // added: 12 without fields, 20 with two.
        std::vector<uint32_t> words = {0, 0xA465, 1};
        words.insert(words.end(), fields.begin(), fields.end());
        words[0] = static_cast<uint32_t>(words.size() * 4);
        // The test owns the argument block until it ends, so the pointer given to Create stays
        // valid however many managers follow.
        mArgs.push_back(std::make_unique<std::vector<uint32_t>>(std::move(words)));
        GOGameObj* object = Object(className);
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back()->data()),
                                   Instance(object)->mpParamBlock);
        // The parameter block has to be there before the constructor runs, and the state
        // transition comes last so that the returned manager is already in its state. Only then is
        // it listed for TearDown to terminate.
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->HandleStateTransition();
        mManagers.push_back(object);
        return object;
    }

    static void PostLogic(GOGameObj* object, float step)
    {
        GLLogicInstance* instance = Instance(object);
        // The instance is made the current one for the length of the step, as code that asks for
        // the running object needs it; push and pop must stay paired.
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->HandleStateTransition();
        instance->UpdatePostLogicState(step);
        GLLogicMgrBC::PopLogicInstance();
    }

    // A bullet copied from the template: a recorder answering the ready
    // question with 1 while the fixture has ready answers left (-1: always).
    GameObjHandle CopyOf(GameObjHandle source)
    {
        GOGameObj* object = Built("bullet");
        object->groupMask |= HitData::kGroupCanBeHit;
        Logic(object)->mOnMessage = [](TestLogic&, uint32_t id, void*) -> uint32_t {
            // The count is shared by all copies, not kept per bullet: with 2 left, two bullets
            // asking in turn get 1 and 1, and the next question gets 0 from either. A negative
            // count is never lowered.
            int& left = Current()->miReadyAnswersLeft;
            if (id != 0xF8AC8996 || left == 0)
                return 0;
            if (left > 0)
                --left;
            return 1;
        };
        const GameObjHandle h = object->GetHandle();
        mCopies.push_back({source, h});
        return h;
    }

    // The hits posted to each named target, in order.
    std::vector<HitData> HitsOf(GameObjHandle target) const
    {
        std::vector<HitData> hits;
        for (const Message& m : mAllPosts) {
            // A hit message of another size is skipped without failing the test, so a missing hit
            // may also mean a payload of the wrong length.
            if (m.target != target || m.id != HitData::kMsgHit || m.payload.size() != sizeof(HitData))
                continue;
            HitData hit;
            std::memcpy(&hit, m.payload.data(), sizeof(hit));
            hits.push_back(hit);
        }
        return hits;
    }

    // Finds only what went through the logging slot; posts delivered by Flush must be looked up
    // with PostedTo.
    std::vector<Message> Sent(GameObjHandle target, uint32_t id) const
    {
        std::vector<Message> found;
        for (const Message& m : mSends)
            if (m.target == target && m.id == id)
                found.push_back(m);
        return found;
    }

    std::vector<Message> PostedTo(GameObjHandle target, uint32_t id) const
    {
        std::vector<Message> found;
        for (const Message& m : mAllPosts)
            if (m.target == target && m.id == id)
                found.push_back(m);
        return found;
    }

    // A size mismatch fails the test but does not stop it, and the caller gets a zero-initialised
    // value. For a send this is also what happens when its id was not entered in mPayloadSizes.
    // The bytes are copied out because the buffer is not aligned for T.
    template <class T>
    static T Payload(const Message& m)
    {
        T value{};
        EXPECT_EQ(m.payload.size(), sizeof(T));
        if (m.payload.size() == sizeof(T))
            std::memcpy(&value, m.payload.data(), sizeof(T));
        return value;
    }

    static constexpr GameObjHandle kSelf = 0x80000001;
    static inline decltype(APILogic::SendMessage) smSend = nullptr;

    struct {
        APIGameObj* gameObj;
        APILogic* logic;
        APIPhysic* physic;
        API3dObj* obj3d;
    } mSaved{};
    PlayerDataInfo mSavedPlayer;
    APILogic mLogic{};
    APIGameObj mGameObj{};
    APIPhysic mPhysic{};
    API3dObj m3dObj{};

    // The slots read this with operator[], so asking about an object that was never placed adds a
    // default row instead of failing: front along +z, package 0, group 0.
    std::map<GameObjHandle, Placement> mPlaces;
    std::map<GameObjHandle, std::string> mNames;
    std::map<GameObjHandle, GOGameObj*> mObjects;
    // Keyed by object type and then name CRC; tests fill it to make an object findable.
    std::map<std::pair<unsigned int, unsigned int>, GameObjHandle> mNamed;
    std::map<GameObjHandle, HaloParams> mHalos;
    std::set<GameObjHandle> mKilled;
    std::set<GameObjHandle> mInactive;
    std::vector<GameObjHandle> mKills;
    std::vector<GameObjHandle> mCastOrder;
    std::vector<std::pair<GameObjHandle, GameObjHandle>> mCopies;
    std::vector<Wall> mWalls;
    std::vector<Cast> mCasts;
    std::vector<PSRayIntersectionIn> mRays;
    std::vector<uint32_t> mBones;
    std::map<uint32_t, size_t> mPayloadSizes;
    std::vector<Message> mSends;
    std::vector<Message> mPosts;
    std::vector<Message> mAllPosts;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mArgs;
    std::vector<GOGameObj*> mManagers;
    int miReadyAnswersLeft = -1;
    bool mbMainThread = true;
};
