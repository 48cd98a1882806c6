// Fixture of the effect placement and start tests: real objects in an
// active package (copies work), a box world for the rays (a floor at y = 0
// and a wall at z = 20, both within 10 units of the axes), the player's
// camera, and a log of the messages sent and posted to objects.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "UtilityObjFixture.h"

// An argument record written word by word; nested records and arrays are
// appended after the fixed part and linked self-relative.
class EffectRecord {
public:
    // The size is in bytes and should be a multiple of 4, at least 12, because the words at 0, 4
    // and 8 are written here. The rest of the fixed part starts as zero.
    EffectRecord(uint32_t type, uint32_t size) : mWords(size / 4, 0)
    {
        W(4) = type;
        W(8) = 1;
        Close();
    }

    // Offsets are in bytes from the start of the record. The setters write into words that already
    // exist and return the record, so calls can be chained.
    EffectRecord& U(uint32_t offset, uint32_t value)
    {
        W(offset) = value;
        return *this;
    }
    EffectRecord& F(uint32_t offset, float value)
    {
        // Copies the bits instead of converting the value: 1.0f is stored as 0x3F800000, not as 1.
        std::memcpy(&W(offset), &value, sizeof(value));
        return *this;
    }
    EffectRecord& V(uint32_t offset, const BXVector3& v)
    {
        return F(offset, v.x).F(offset + 4, v.y).F(offset + 8, v.z);
    }
    // Appends the records (each holding its size word) as an array at offset.
    EffectRecord& Records(uint32_t offset, const std::vector<EffectRecord>& records)
    {
        // Taken before the append, so it is the byte offset at which the first new record will
        // start.
        const uint32_t first = Size();
        for (const EffectRecord& r : records)
            mWords.insert(mWords.end(), r.mWords.begin(), r.mWords.end());
        Close();
        // The low half holds the distance from this word to the array, the high half the number of
        // records. With 24 bytes so far, offset 16 and two records it is (24 - 16) | 2 << 16 =
        // 0x00020008. The distance has to fit in 16 bits. Being relative, links inside the
        // appended records stay valid after the copy.
        return U(offset, (first - offset) | uint32_t(records.size()) << 16);
    }

    uint32_t Size() const { return uint32_t(mWords.size() * 4); }
    // The reference lasts only until the next append, which may move the words.
    uint32_t& W(uint32_t offset) { return mWords[offset / 4]; }
    // A view into the record's own words, so it must not outlive the record or be kept across an
    // append.
    template <class T = BaseArgs>
    const T* As() const
    {
        return reinterpret_cast<const T*>(mWords.data());
    }

private:
    // Word 0 holds the total size in bytes, so this has to follow each change of length.
    void Close() { mWords[0] = Size(); }

    std::vector<uint32_t> mWords;
};

class EffectPlacementWorld : public UtilityObjFixture {
public:
    static constexpr uint32_t kPackage = 0;
    static constexpr uint32_t kOtherPackage = 1;
    static constexpr float kFloorHalf = 10.0f;
    static constexpr float kWallZ = 20.0f;

    // The words of a sent payload that the log keeps.
    static constexpr uint32_t kSentWords = 2;

    struct Message {
        GameObjHandle to;
        uint32_t id;
        std::vector<uint8_t> payload;
        bool posted;
    };

protected:
    // The API tables hold plain function pointers, so the lambdas put there can't capture the
    // fixture and reach it through this pointer instead. It is returned by reference so that SetUp
    // and TearDown can assign it.
    static EffectPlacementWorld*& Current()
    {
        static EffectPlacementWorld* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        // A fixed seed makes the random draws repeat from run to run.
        MathUtil::smRandGen.SetSeed(11);
        mSavedPlayer = PlayerData::smPlayerInfo;
        mpSavedPackages = gpPackageMgrPtr;
        mpSavedLogic = gpAPILogic;
        mpSavedPhysic = gpAPIPhysic;
        mPackageMgr = std::make_unique<PKPackageMgr>();
        for (uint32_t index : {kPackage, kOtherPackage}) {
            mPackages.push_back(std::make_unique<PKPackage>(*mPackageMgr));
            mPackages.back()->Preload(index, kNoGameObjHandle, 0, LOADING_PRIORITY_NORMAL, 0);
            // The state is switched by hand from queued to active, so the package counts as active
            // without a load being run.
            mPackages.back()->ClearState(PKPackage::kStateQueued);
            mPackages.back()->SetState(PKPackage::kStateActive);
            mPackageMgr->EnterPackage(index, mPackages.back().get());
        }
        gpPackageMgrPtr = mPackageMgr.get();
        // A copy of the whole table keeps the other calls working. The two originals are stored
        // before their entries are replaced; otherwise the forwarding below would call itself.
        mLogic = *gpAPILogic;
        mSend = mLogic.SendMessage;
        mPost = mLogic.PostMessage;
        mLogic.SendMessage = [](GameObjHandle to, GetObjParams* query, uint32_t id, void* data) {
            // A sent message carries no length, so a fixed 8 bytes are logged, and non-null data
            // must have at least that many. Logging comes before forwarding, so messages a
            // receiver sends in response are listed after the one that caused them.
            Current()->Log(to, id, data, kSentWords * sizeof(uint32_t), false);
            return Current()->mSend(to, query, id, data);
        };
        mLogic.PostMessage = [](GameObjHandle to, GetObjParams* query, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e phase) {
            Current()->Log(to, id, data, length, true);
            Current()->mPost(to, query, id, data, length, phase);
        };
        gpAPILogic = &mLogic;
        mPhysic = APIPhysic{};
        mPhysic.FillNotInit();
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            // Recorded before the test for a hit, so rays that miss are in the list too.
            Current()->mRays.push_back(in);
            return Current()->BoxWorld(in, out) ? 1u : 0u;
        };
        gpAPIPhysic = &mPhysic;
        // Needs the package manager and its active package in place, since the object is assigned
        // to kPackage.
        mCamera = Plain(0xCA, BXVector3(0.0f, 0.0f, 0.0f));
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = mCamera->GetHandle();
    }

    void TearDown() override
    {
        // Runs while the packages, the API tables and Current() are still in place, so a message
        // sent during the base teardown still finds the log.
        UtilityObjFixture::TearDown();
        gpAPILogic = mpSavedLogic;
        gpAPIPhysic = mpSavedPhysic;
        gpPackageMgrPtr = mpSavedPackages;
        // The packages were built with a reference to the manager, so they go first.
        mPackages.clear();
        mPackageMgr.reset();
        PlayerData::smPlayerInfo = mSavedPlayer;
        Current() = nullptr;
    }

    // The floor and the wall; the normal faces against the ray.
    static bool BoxWorld(const PSRayIntersectionIn& in, PSRayIntersectionOut& out)
    {
        const BXVector3 start(in.start);
        const BXVector3 ray(in.rayVector);
        // The ray vector carries the length, so a hit lies at a fraction from 0 to 1, and 2 stands
        // for no hit yet.
        float best = 2.0f;
        BXVector3 normal;
        if (ray.y != 0.0f) {
            // From (0, 5, 0) along (0, -10, 0), t is 0.5 and the hit is the origin with an upward
            // normal. A ray parallel to the floor is skipped above, as it would divide by zero.
            const float t = -start.y / ray.y;
            const BXVector3 p = start + ray * t;
            if (t >= 0.0f && t <= 1.0f && std::fabs(p.x) <= kFloorHalf && std::fabs(p.z) <= kFloorHalf) {
                best = t;
                normal = BXVector3(0.0f, ray.y < 0.0f ? 1.0f : -1.0f, 0.0f);
            }
        }
        if (ray.z != 0.0f) {
            const float t = (kWallZ - start.z) / ray.z;
            const BXVector3 p = start + ray * t;
            // Only a nearer hit replaces the floor, and a tie keeps it. With no floor hit, a wall
            // at t = 1.5 also passes here, which is why the range is checked again below.
            if (t >= 0.0f && t < best && std::fabs(p.x) <= kFloorHalf && std::fabs(p.y) <= kFloorHalf) {
                best = t;
                normal = BXVector3(0.0f, 0.0f, ray.z < 0.0f ? 1.0f : -1.0f);
            }
        }
        if (best > 1.0f)
            return false;
        out.point = start + ray * best;
        out.normal = normal;
        out.fraction = best;
        return true;
    }

    void Log(GameObjHandle to, uint32_t id, const void* data, uint32_t length, bool posted)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The bytes are copied, so the log does not depend on the sender's data staying alive.
        // Null data gives an empty payload whatever the length.
        mMessages.push_back(
            {to, id, bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>{}, posted});
    }

    // The ids sent (s) and posted (p) to the object, in order.
    std::vector<std::string> MessagesTo(GameObjHandle object) const
    {
        std::vector<std::string> out;
        for (const Message& m : mMessages) {
            if (m.to != object)
                continue;
            char text[16];
            // At most 8 hex digits follow the letter and the space, so the text fits in 16
            // characters.
            std::snprintf(text, sizeof(text), "%c %X", m.posted ? 'p' : 's', m.id);
            out.push_back(text);
        }
        return out;
    }

    // A logic-less object with the frame given (right = up x at), named
    // unless name is 0.
    GOGameObj* Plain(uint32_t name, const BXVector3& position, const BXVector3& up = BXVector3(0.0f, 1.0f, 0.0f),
                     const BXVector3& at = BXVector3(0.0f, 0.0f, 1.0f), GameObjectTypes_e type = GAMEOBJ_BASE,
                     uint32_t package = kPackage)
    {
        auto* object = new GOGameObj(0, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        object->nameCrc = name;
        object->packageIndex = static_cast<uint16_t>(package);
        mGameObjMgr->Register(object);
        // With name 0 the object is registered but gets no lookup entry, so it is reached only
        // through its pointer or handle.
        if (name != 0)
            mGameObjMgr->SetObjectHandle(type, name, object->GetHandle());
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &position);
        return object;
    }

    static BXVector3 PosOf(GameObjHandle object)
    {
        BXVector3 p;
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &p);
        return p;
    }
    static BXVector3 UpOf(GameObjHandle object)
    {
        BXVector3 v;
        GLAPIGameObj::GetPos(object, nullptr, nullptr, &v, nullptr, nullptr);
        return v;
    }
    static BXVector3 AtOf(GameObjHandle object)
    {
        BXVector3 v;
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, &v, nullptr);
        return v;
    }
    static BXVector3 RightOf(GameObjHandle object)
    {
        BXVector3 v;
        GLAPIGameObj::GetPos(object, nullptr, &v, nullptr, nullptr, nullptr);
        return v;
    }

    static ::testing::AssertionResult Near(const BXVector3& a, const BXVector3& b, float eps = 1e-4f)
    {
        // Each component is compared on its own, so eps bounds a box and not a distance. A NaN
        // fails the comparison.
        if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
    }

    PlayerDataInfo mSavedPlayer;
    PKPackageMgr* mpSavedPackages = nullptr;
    APILogic* mpSavedLogic = nullptr;
    APIPhysic* mpSavedPhysic = nullptr;
    std::unique_ptr<PKPackageMgr> mPackageMgr;
    std::vector<std::unique_ptr<PKPackage>> mPackages;
    // The global API pointers refer to these two members during a test, so they must live until
    // TearDown has put the saved pointers back.
    APILogic mLogic{};
    APIPhysic mPhysic{};
    decltype(APILogic::SendMessage) mSend = nullptr;
    decltype(APILogic::PostMessage) mPost = nullptr;
    std::vector<Message> mMessages;
    std::vector<PSRayIntersectionIn> mRays;
    GOGameObj* mCamera = nullptr;
};
