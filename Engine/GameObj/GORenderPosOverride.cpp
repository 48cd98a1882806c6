/*
 * Moves listed objects to a render position for drawing and puts them back afterwards. Update
 * collects the eligible objects, lets the override object's logic edit their matrices in place,
 * and recomputes world matrices from the result; Restore recomputes them from the untouched local
 * matrices. The list holds plain pointers, so an object must be removed before it is destroyed.
 */
#include "Engine/GameObj/GORenderPosOverride.h"

#include <algorithm>

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"

namespace {

GORenderPosOverride::Record IdentityRecord(uint32_t handle)
{
    return {handle, {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}}};
}

// The record's 4 x 3 matrix with the column (0, 0, 0, 1) added.
BUMatrix ToMatrix(const GORenderPosOverride::Record& record)
{
    BUMatrix m;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column)
            m.m[row][column] = record.matrix[row][column];
        m.m[row][3] = row == 3 ? 1.0f : 0.0f;
    }
    return m;
}

} // namespace

void GORenderPosOverride::Add(GOGameObj* object)
{
    // The flag on the object marks membership, which prevents duplicates without searching the
    // list.
    if (object->flags & GOGameObj::kFlagRenderPosOverrideListed)
        return;
    object->flags |= GOGameObj::kFlagRenderPosOverrideListed;
    object->AddFlagsRecursive(GOGameObj::kFlagRenderPosOverridden, false);
    mObjects.push_back(object);
}

void GORenderPosOverride::Remove(GOGameObj* object)
{
    if (!(object->flags & GOGameObj::kFlagRenderPosOverrideListed))
        return;
    object->flags &= ~GOGameObj::kFlagRenderPosOverrideListed;
    object->RemoveFlagsRecursive(GOGameObj::kFlagRenderPosOverridden, false);
    const auto found = std::find(mObjects.begin(), mObjects.end(), object);
    if (found == mObjects.end())
        return;
    *found = mObjects.back();
    mObjects.pop_back();
}

bool GORenderPosOverride::Offered(const GOGameObj& object)
{
    // A child is left out because it follows its parent's world matrix.
    return (object.flags & GOGameObj::kFlagRegistered) && !object.parent;
}

void GORenderPosOverride::Update(GOGameObjMgrBC& manager)
{
    const GOGameObj* overrider = manager.GetObj(mhManager, nullptr, nullptr, GAMEOBJ_ALL, false, true);
    if (!overrider)
        return;
    mRecords.clear();
    // Kept in step with mRecords, since skipped objects make its indices differ from those of
    // mObjects: if the second of three is skipped, record 1 belongs to the third.
    mOffered.clear();
    for (GOGameObj* object : mObjects) {
        if (!Offered(*object))
            continue;
        mRecords.push_back(IdentityRecord(object->GetHandle()));
        mOffered.push_back(object);
    }
    Message message{static_cast<uint32_t>(mRecords.size()), mRecords.data()};
    // The message points into mRecords, so the logic's changes are there to read once the call
    // returns. A record it leaves alone stays identity and moves nothing.
    overrider->SendMessage(kMsgRenderPosOverride, &message);
    for (size_t i = 0; i < mOffered.size(); ++i) {
        GOGameObj* object = mOffered[i];
        const BUMatrix saved = object->localMatrix;
        saved.Multiply(object->localMatrix, ToMatrix(mRecords[i]));
        object->UpdateFrame();
        // The local matrix was changed only so that UpdateFrame would carry the offset into the
        // world matrix. Putting it back keeps the offset from building up frame after frame.
        object->localMatrix = saved;
    }
}

void GORenderPosOverride::Restore(GOGameObjMgrBC& manager)
{
    if (!manager.GetObj(mhManager, nullptr, nullptr, GAMEOBJ_ALL, false, true))
        return;
    for (GOGameObj* object : mObjects) {
        if (Offered(*object))
            object->UpdateFrame();
    }
}
