// Fixture of the hunter weapon tests: the effect placement world (copies,
// the box world's floor and wall for launch rays) with the object rays
// scripted, and a word builder for the weapon records: the shared settings,
// a design with its phases and phase list, and phase records.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../../../../Common/Util/EffectPlacementWorld.h"
#include "Engine/Physic/PSRayIntersectionVsGOIn.h"
#include "Engine/Physic/PSRayIntersectionVsGOOut.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/ProjectileArgs.h"

// An argument record built word by word; arrays are appended behind the
// fixed part and linked {u16 offset from the field, u16 count}.
class WeaponRecord {
public:
    WeaponRecord(uint32_t size) : mWords(size / 4, 0)
    {
        mWords[2] = 1;
        Close();
    }
    WeaponRecord& U(uint32_t offset, uint32_t value)
    {
        mWords[offset / 4] = value;
        return *this;
    }
    WeaponRecord& F(uint32_t offset, float value)
    {
        std::memcpy(&mWords[offset / 4], &value, sizeof(value));
        return *this;
    }
    WeaponRecord& V(uint32_t offset, const BXVector3& v)
    {
        return F(offset, v.x).F(offset + 4, v.y).F(offset + 8, v.z);
    }
    WeaponRecord& Records(uint32_t offset, const std::vector<WeaponRecord>& records)
    {
        const uint32_t first = Size();
        for (const WeaponRecord& r : records)
            mWords.insert(mWords.end(), r.mWords.begin(), r.mWords.end());
        return Link(offset, first, records.size());
    }
    WeaponRecord& Ints(uint32_t offset, const std::vector<int>& values)
    {
        const uint32_t first = Size();
        for (int v : values)
            mWords.push_back(static_cast<uint32_t>(v));
        return Link(offset, first, values.size());
    }
    uint32_t Size() const { return static_cast<uint32_t>(mWords.size() * 4); }
    template <class T = BaseArgs>
    const T* As() const
    {
        return reinterpret_cast<const T*>(mWords.data());
    }

private:
    WeaponRecord& Link(uint32_t offset, uint32_t first, size_t count)
    {
        mWords[offset / 4] = (first - offset) | static_cast<uint32_t>(count) << 16;
        Close();
        return *this;
    }
    void Close() { mWords[0] = Size(); }

    std::vector<uint32_t> mWords;
};

class HunterWeaponWorld : public EffectPlacementWorld {
protected:
    using Phase = ParamDescBlocks::ProjectilePhaseArgs;
    using Design = ParamDescBlocks::ProjectileDesignSettingsArgs;

    static HunterWeaponWorld*& Weapons()
    {
        static HunterWeaponWorld* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        EffectPlacementWorld::SetUp();
        Weapons() = this;
        mPhysic.RayIntersectVsGameObject = [](GameObjHandle, GetObjParams*, const PSRayIntersectionVsGOIn& in,
                                              PSRayIntersectionVsGOOut& out) -> unsigned int {
            return Weapons()->ObjectRay(in, out) ? 1u : 0u;
        };
        // Sent payloads here are single words: the log keeps none.
        mLogic.SendMessage = [](GameObjHandle to, GetObjParams* query, uint32_t id, void* data) {
            Weapons()->Log(to, id, nullptr, 0, false);
            return Weapons()->mSend(to, query, id, data);
        };
        mPhysic.GetLinearVelocity = [](GameObjHandle, GetObjParams*, BUVector3& v) { v = BUVector3(0, 0, 0); };
    }

    void TearDown() override
    {
        Weapons() = nullptr;
        EffectPlacementWorld::TearDown();
    }

    // An object struck at mHitPoint when the step passes within 0.5 of it.
    bool ObjectRay(const PSRayIntersectionVsGOIn& in, PSRayIntersectionVsGOOut& out) const
    {
        if (mhRayObject == kNoGameObjHandle)
            return false;
        const BXVector3 start(in.start), ray(in.rayVector);
        const float length = ray.SquaredLength();
        const float t = length > 0.0f ? std::fmin(std::fmax(((mHitPoint - start) * ray) / length, 0.0f), 1.0f) : 0.0f;
        if ((start + ray * t - mHitPoint).SquaredLength() > 0.25f)
            return false;
        out.point = mHitPoint;
        out.object = mhRayObject;
        out.fraction = t;
        return true;
    }

    // A phase: mode, constant speed and turn rate (degrees per second).
    static WeaponRecord MakePhase(uint32_t mode, float speed, float turn, float duration = 0.0f)
    {
        WeaponRecord phase(Phase::kFieldsEnd);
        phase.U(Phase::kMode, mode).F(Phase::kDuration, duration).F(Phase::kSpeedMin, speed).F(Phase::kSpeedMax, speed);
        phase.F(Phase::kTurnMin, turn).F(Phase::kTurnMax, turn).F(Phase::kLowestHeight, -1000.0f);
        for (uint32_t curve : {Phase::kTarget, Phase::kTargetBone, Phase::kSpeedByDistance, Phase::kSpeedByClosing,
                               Phase::kTurnByDistance, Phase::kTurnByHeight})
            phase.U(curve, 0xFFFFFFFFu);
        return phase;
    }

    // A design of the phases, its list at the gun's list offset.
    static WeaponRecord MakeDesign(const std::vector<WeaponRecord>& phases, const std::vector<int>& list,
                                   float lifetime = 10.0f, size_t size = 92)
    {
        WeaponRecord design(static_cast<uint32_t>(size));
        design.F(Design::kLifetime, lifetime);
        design.Records(Design::kPhases, phases);
        design.Ints(ParamDescBlocks::HunterProjectilePresetArgs::kPhaseList, list);
        return design;
    }

    GameObjHandle mhRayObject = kNoGameObjHandle;
    BXVector3 mHitPoint;
};
