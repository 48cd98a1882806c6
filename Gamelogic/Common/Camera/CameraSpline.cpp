/*
 * Drives a camera from keys laid out by distance along a guide spline. UpdateInfo loads a binary
 * resource into two arrays owned by the object: camera keys with offset and orientation, and
 * strafe keys that limit sideways movement. Each update projects the anchor onto the guide, turns
 * the result into a distance, shifts the base point within the strafe limits, and blends the
 * camera keys around that distance. Both arrays go through FindKey and share one ease setting.
 * Without camera keys the update leaves the camera object alone.
 */
#include "Gamelogic/Common/Camera/CameraSpline.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Util/AllocUtil.h"
#include "Gamelogic/Main/Util/DataStream.h"

namespace {
constexpr uint32_t kNoName = 0xFFFFFFFFu;

// The memory is raw and no constructor runs, so LoadBin fills the keys before it sets their count.
// FreeKeys returns it under the same tag.
template <typename T>
T* AllocArray(uint32_t count)
{
    return static_cast<T*>(AllocUtil::MemAlloc(static_cast<unsigned int>(sizeof(T) * count), CameraSpline::kAllocTag,
                                               MEMALLOCTYPE_OBJECT));
}
} // namespace

BaseObject* GLInstanciateCameraSpline(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraSpline>(args, first, second);
}

CameraSpline::CameraSpline(const BaseArgs* args)
    : BaseCameraController(args, true), mWantedPos(0.0f, 0.0f, 0.0f), mWantedOri(BXMatrix3::sIdentity)
{}

CameraSpline::~CameraSpline()
{
    FreeKeys();
}

void CameraSpline::FreeKeys()
{
    if (mpKeys != nullptr)
        AllocUtil::MemFree(mpKeys, kAllocTag);
    if (mpStrafeKeys != nullptr)
        AllocUtil::MemFree(mpStrafeKeys, kAllocTag);
    // Clearing the pointers makes a second call harmless, which UpdateInfo followed by LoadBin
    // relies on. The zero counts make the lookups return early.
    mpKeys = nullptr;
    mpStrafeKeys = nullptr;
    muiKeyCount = 0;
    muiStrafeCount = 0;
}

void CameraSpline::Init()
{
    UpdateInfo();
}

void CameraSpline::EnterActive()
{
    // Activation parses the resource again, so key pointers taken before this call no longer hold.
    UpdateInfo();
}

void CameraSpline::ExitActive() {}

bool CameraSpline::HandleTransitionPhysicCollision(float, const BXVector3&, BXVector3&)
{
    // Reports no collision and leaves the output position untouched, so this step does not move
    // the camera off its keyed path.
    return false;
}

uint32_t CameraSpline::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgGetGuideSpline) {
        // The answer is written into the caller's handle; the message counts as handled even
        // without one.
        if (data != nullptr)
            *static_cast<GameObjHandle*>(data) = mhGuideSpline;
        return 1;
    }
    return BaseCameraController::HandleMessage(id, data);
}

void CameraSpline::UpdateInfo()
{
    BaseCameraController::UpdateInfo();
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    mhGuideSpline =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_SPLINE, args->ReadField<uint32_t>(kArgGuideSpline, kNoName));
    mfEase = args->ReadField<float>(kArgEase, 0.0f);
    // Freed before the lookup, so a missing resource leaves no keys instead of those of the
    // previous one.
    FreeKeys();
    if (gpAPIResource != nullptr) {
        const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(
            CM_RESOURCE_BINARY_DATA, args->ReadField<uint32_t>(kArgPathData, kNoName));
        if (resource != kNoResourceHandle) {
            uint32_t size = 0;
            const void* bytes = gpAPIResource->GetBinaryData(resource, &size);
            LoadBin(static_cast<const unsigned char*>(bytes), size);
        }
    }
    const uint32_t anchor = args->ReadField<uint32_t>(kArgAnchor, kNoName);
    mhAnchor =
        anchor == kNoName ? PlayerData::smPlayerInfo.mhHero : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, anchor);
}

// The data holds a count and its camera keys, then a second count and its strafe keys. Old keys
// are dropped first, so data that is refused leaves the camera with none.
void CameraSpline::LoadBin(const unsigned char* data, size_t size)
{
    FreeKeys();
    if (data == nullptr || size < 2 * sizeof(uint32_t))
        return;
    uint32_t n = 0;
    const unsigned char* p = DataStream::ReadInt32(data, n);
    // Sizes in 64 bits so no count can wrap them.
    const uint64_t strafeHead = sizeof(uint32_t) + static_cast<uint64_t>(n) * kKeyBytes;
    // The second count must fit as well, otherwise nothing is loaded.
    if (strafeHead + sizeof(uint32_t) > size)
        return;
    uint32_t m = 0;
    DataStream::ReadInt32(data + strafeHead, m);
    const uint64_t needed = strafeHead + sizeof(uint32_t) + static_cast<uint64_t>(m) * kStrafeKeyBytes;
    // A strafe block that is cut short drops only the strafe keys; the camera keys still load.
    if (needed > size)
        m = 0;
    if (n > 0) {
        mpKeys = AllocArray<CameraKey>(n);
        for (uint32_t k = 0; k < n; ++k) {
            CameraKey& key = mpKeys[k];
            p = DataStream::ReadFloat(p, key.mfDistance);
            p = DataStream::ReadVector(p, key.mOffset);
            for (int row = 0; row < 3; ++row) {
                BXVector3 v;
                p = DataStream::ReadVector(p, v);
                key.mOrientation.SetRow(row, v);
            }
        }
        muiKeyCount = n;
    }
    if (m > 0) {
        // Found from the computed size, so it also holds when there are no camera keys and the
        // loop above never ran.
        p = data + strafeHead + sizeof(uint32_t);
        mpStrafeKeys = AllocArray<StrafeKey>(m);
        for (uint32_t j = 0; j < m; ++j) {
            StrafeKey& key = mpStrafeKeys[j];
            p = DataStream::ReadFloat(p, key.mfDistance);
            p = DataStream::ReadVector(p, key.mUp);
            p = DataStream::ReadVector2(p, key.mMin);
            p = DataStream::ReadVector2(p, key.mMax);
        }
        muiStrafeCount = m;
    }
}

// Speeds up over the first c of the way, runs evenly, and slows down over the last c, where c is
// half the ease fraction. A fraction of 0.5 gives c = 0.25 and k = 0.375: s = 0.125 yields 0.042,
// and at s = 0.25 the curved and straight parts meet at 0.167. A fraction of 1 leaves no even
// middle, and 0 returns s itself.
float CameraSpline::Ease(float s, float easeFraction)
{
    s = std::clamp(s, 0.0f, 1.0f);
    const float c = easeFraction * 0.5f;
    if (c <= 0.0f)
        return s;
    const float k = 2.0f * c * (1.0f - c);
    float e;
    if (s < c)
        e = s * s / k;
    else if (s <= 1.0f - c)
        e = (s - c * 0.5f) / (1.0f - c);
    else
        e = (s - c * 0.5f) / (1.0f - c) - (s - (1.0f - c)) * (s - (1.0f - c)) / k;
    return std::clamp(e, 0.0f, 1.0f);
}

// Returns the first key at or beyond the distance, and in e the eased share of the way to it from
// the key before. With keys at 0, 10 and 20, a distance of 15 gives index 2 and a raw share of
// 0.5. Index 0 or count means no pair encloses the distance, and callers must test for both before
// reading key i - 1. The keys are expected in ascending order.
template <typename Key>
uint32_t CameraSpline::FindKey(const Key* keys, uint32_t count, float distance, float ease, float& e)
{
    uint32_t i = 0;
    while (i < count && distance > keys[i].mfDistance)
        ++i;
    e = 1.0f;
    if (i == 0 || i == count)
        return i;
    const float d0 = keys[i - 1].mfDistance;
    const float d1 = keys[i].mfDistance;
    // Equal or unsorted neighbours: the later key.
    if (d1 - d0 > kMinKeyGap)
        e = Ease((distance - d0) / (d1 - d0), ease);
    return i;
}

void CameraSpline::GetWantedCamPos(const BXVector3& base, float distance, BXVector3* pos, BXMatrix3* ori) const
{
    // The outputs stay as they were, so callers need values of their own for this case.
    if (muiKeyCount == 0)
        return;
    float e = 1.0f;
    const uint32_t i = FindKey(mpKeys, muiKeyCount, distance, mfEase, e);
    // At or before the first key and past the last one, the end key holds; nothing is
    // extrapolated.
    if (i == 0 || i == muiKeyCount) {
        const CameraKey& key = mpKeys[i == 0 ? 0 : muiKeyCount - 1];
        if (pos != nullptr)
            *pos = base + key.mOffset;
        if (ori != nullptr)
            *ori = key.mOrientation;
        return;
    }
    const CameraKey& a = mpKeys[i - 1];
    const CameraKey& b = mpKeys[i];
    if (pos != nullptr)
        *pos = base + a.mOffset + (b.mOffset - a.mOffset) * e;
    // The same share as for the position, so turn and movement reach the next key together.
    if (ori != nullptr)
        ori->Slerp(a.mOrientation, b.mOrientation, e);
}

BXMatrix3 CameraSpline::StrafeFrame(const StrafeKey& key) const
{
    float length = 0.0f;
    if (gpAPIBSpline != nullptr && mhGuideSpline != kNoGameObjHandle)
        length = gpAPIBSpline->GetLength(mhGuideSpline, nullptr);
    // The world z axis serves as the direction when there is no guide spline.
    BUVector3 dir(0.0f, 0.0f, 1.0f);
    // Key distances beyond kMaxStrafeShare of the guide's length read the direction at that point
    // instead.
    if (gpAPIBSpline != nullptr && mhGuideSpline != kNoGameObjHandle)
        gpAPIBSpline->GetPosAtDistance(mhGuideSpline, nullptr, std::min(key.mfDistance, length * kMaxStrafeShare),
                                       nullptr, &dir, nullptr);
    BXMatrix3 frame;
    // The key's up axis leads, and the guide's direction only settles the turn about it.
    frame.FromUpAndWantedAt(key.mUp, BXVector3(dir));
    return frame;
}

void CameraSpline::GetWantedStrafe(float distance, BXMatrix3* frame, BXVector2* min, BXVector2* max) const
{
    if (muiStrafeCount == 0)
        return;
    float e = 1.0f;
    const uint32_t i = FindKey(mpStrafeKeys, muiStrafeCount, distance, mfEase, e);
    if (i == 0 || i == muiStrafeCount) {
        const StrafeKey& key = mpStrafeKeys[i == 0 ? 0 : muiStrafeCount - 1];
        if (frame != nullptr)
            *frame = StrafeFrame(key);
        if (min != nullptr)
            *min = key.mMin;
        if (max != nullptr)
            *max = key.mMax;
        return;
    }
    const StrafeKey& a = mpStrafeKeys[i - 1];
    const StrafeKey& b = mpStrafeKeys[i];
    if (frame != nullptr)
        frame->Slerp(StrafeFrame(a), StrafeFrame(b), e);
    if (min != nullptr)
        *min = a.mMin + (b.mMin - a.mMin) * e;
    if (max != nullptr)
        *max = a.mMax + (b.mMax - a.mMax) * e;
}

void CameraSpline::UpdateWantedPosAndOriCam()
{
    BUVector3 anchor;
    GLAPIGameObj::GetPos(mhAnchor, nullptr, nullptr, nullptr, nullptr, &anchor);
    mPointOfInterestBase = BXVector3(anchor);
    BUVector3 nearest(0.0f, 0.0f, 0.0f);
    float t = 0.0f;
    float length = 0.0f;
    if (gpAPIBSpline != nullptr && mhGuideSpline != kNoGameObjHandle) {
        t = gpAPIBSpline->GetNearestPoint(mhGuideSpline, nullptr, 0, anchor, &nearest, nullptr);
        length = gpAPIBSpline->GetLength(mhGuideSpline, nullptr);
    }
    // The nearest-point result is treated as a share of the length, so 0.25 on a guide of 40
    // becomes a distance of 10, the unit the keys use.
    const float d = std::clamp(t, 0.0f, 1.0f) * length;
    BXVector3 s(nearest);
    // GetWantedStrafe writes nothing when there are no strafe keys, so the frame and limits may be
    // read only under this test.
    if (muiStrafeCount > 0) {
        BXMatrix3 frame;
        BXVector2 lo, hi;
        GetWantedStrafe(d, &frame, &lo, &hi);
        const BXVector3 delta = BXVector3(anchor) - s;
        // The product is a dot product, the anchor's offset along the right axis. An anchor 3 to
        // the right with a limit of 2 moves the base by 2, and offset along the frame's forward
        // axis is ignored. std::clamp needs each minimum to be no greater than its maximum.
        const float a = std::clamp(delta * frame.GetRight(), lo.x, hi.x);
        const float b = std::clamp(delta * frame.GetUp(), lo.y, hi.y);
        s = s + frame.GetRight() * a + frame.GetUp() * b;
    }
    GetWantedCamPos(s, d, &mWantedPos, &mWantedOri);
}

void CameraSpline::UpdateActive(float)
{
    if (muiKeyCount == 0)
        return;
    BUVector3 up;
    GLAPIGameObj::GetPos(mhAnchor, nullptr, nullptr, &up, nullptr, nullptr);
    mPointOfInterestOffset = BXVector3(up);
    // Has to come before the reads below, which take the wanted position and orientation it
    // stores.
    UpdateWantedPosAndOriCam();
    const BUVector3 camUp = mWantedOri.GetUp();
    const BUVector3 camAt = mWantedOri.GetAt();
    const BUVector3 camPos = mWantedPos;
    GLAPIGameObj::SetPos(mhSelf, nullptr, &camUp, &camAt, &camPos);
}
