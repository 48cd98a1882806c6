/*
 * Runs one query record over game objects and returns the first match, or the nearest or farthest
 * one. Run turns the query handle into a starting point, SetUpSource picks what to walk (the
 * manager's type lists, one package's list or a root's descendants), and Walk steps through it
 * with Next, testing candidates with Passes. Finish writes the result back into the record as its
 * cursor, where a later next-query resumes. The record carries the state between queries, while
 * the source, package and back-at-root flag belong to a single run.
 */
#include "Engine/GameObj/GOGameObjQuery.h"

#include <cfloat>

#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

namespace {

constexpr uint32_t kTypeBitsAll = 0x7F;
constexpr uint32_t kGraphBit = 0x80;
constexpr uint32_t kDistanceFlags = GetObjParams::kFlagCloser | GetObjParams::kFlagNotCloser;
constexpr uint32_t kBestOfFlags = GetObjParams::kFlagNearest | GetObjParams::kFlagFarthest;
constexpr unsigned kPackageCount = 4096;

bool IsListedType(unsigned type)
{
    return type >= GAMEOBJ_BASE && type <= GAMEOBJ_GRAPH;
}

} // namespace

GOGameObjQuery::GOGameObjQuery(const GOGameObjMgrBC& manager, GetObjParams& params, GameObjectTypes_e type,
                               bool includeKilled)
    : mManager(manager), mParams(params), meType(type), mbIncludeKilled(includeKilled), muiFlags(params.muiFlags)
{
    // With none of the low seven bits set there is no type restriction, so all seven are turned
    // on. Flags 0x05 give bits 0 and 2; flags 0x80 have empty low bits and so give 0x7F, with the
    // graph bit still read from muiFlags.
    muiTypeBits = muiFlags & kTypeBitsAll;
    if (muiTypeBits == 0)
        muiTypeBits = kTypeBitsAll;
}

GOGameObj* GOGameObjQuery::GetCursor(const GetObjParams& params)
{
    if (params.mpCursor == nullptr)
        return nullptr;
    GOGameObj* live = GOGameObjMgrBC::ResolveHandle(params.muiUnused, true);
    return live == params.mpCursor ? live : nullptr;
}

void GOGameObjQuery::SetCursor(GetObjParams& params, GOGameObj* object)
{
    params.mpCursor = object;
    params.muiUnused = object ? object->GetHandle() : GOGameObjMgrBC::kNoHandle;
}

GOGameObj* GOGameObjQuery::Run(GameObjHandle handle, GOGameObj* current)
{
    const bool hierarchy = (muiFlags & GetObjParams::kFlagIterate) != 0;
    if (hierarchy && (muiFlags & GOGameObjMgrBC::kQueryFlagIterateNone))
        return nullptr;
    GOGameObj* after = nullptr;
    // A first-query takes no current object and ignores the record's old cursor. The other handles
    // need an object to continue from, and they refuse nearest and farthest, since a best match
    // comes from the whole walk and has no successor.
    if (handle == GOGameObjMgrBC::kHandleQueryFirst) {
        if (current)
            return nullptr;
    } else {
        after = handle == GOGameObjMgrBC::kHandleQueryNext ? GetCursor(mParams) : current;
        if (!after || (muiFlags & kBestOfFlags))
            return nullptr;
    }
    if (!SetUpSource())
        return nullptr;
    if (hierarchy && !after) {
        GOGameObj* start = mpPackage ? mpPackage->GetFirstObject() : mManager.GetFirstObj(GAMEOBJ_BASE);
        return RunFromRoot(start);
    }
    if (hierarchy) {
        // Without a stored root, the object being continued from becomes the root, so the walk
        // covers its descendants and not its siblings. Storing it lets later calls stop at the
        // same place.
        GOGameObj* root = mParams.mpCached ? mParams.mpCached : after;
        mParams.mpCached = root;
        return Walk(Next(after, root), root, handle == GOGameObjMgrBC::kHandleQueryNextAfterCurrent);
    }
    if (meSource == Source::kPackage)
        return Walk(after ? after->listNext : mpPackage->GetFirstObject(), nullptr, false);
    // NextInLists turns the type into a list index by subtraction, so a type outside the listed
    // range would give a wrong index.
    if (after && !IsListedType(after->type))
        return nullptr;
    return Walk(after ? NextInLists(after) : FirstInLists(0), nullptr, false);
}

GOGameObj* GOGameObjQuery::RunFromRoot(GOGameObj* root)
{
    if (!root || (muiFlags & GOGameObjMgrBC::kQueryFlagIterateNone))
        return nullptr;
    meSource = Source::kHierarchy;
    mParams.mpCached = root;
    return Walk(root, root, false);
}

// The walk's source. A package walk names a package of the table; an
// inactive one is walked through its own list, and one still loading has
// no objects to show (its list grows on the loading thread).
bool GOGameObjQuery::SetUpSource()
{
    const bool hierarchy = (muiFlags & GetObjParams::kFlagIterate) != 0;
    meSource = hierarchy ? Source::kHierarchy : Source::kLists;
    if (!(muiFlags & GetObjParams::kFlagPackage))
        return true;
    if (mParams.muiPackageIndex >= kPackageCount)
        return false;
    PKPackage* package = gpPackageMgrPtr ? gpPackageMgrPtr->GetPackage(mParams.muiPackageIndex) : nullptr;
    if (!package)
        return false;
    const uint32_t state = package->GetState();
    if (state & PKPackage::kStateQueued)
        return false;
    // An active package's objects are reached through the manager, with Passes comparing the
    // package index, so mpPackage stays null.
    if (state & PKPackage::kStateActive)
        return true;
    mpPackage = package;
    if (!hierarchy)
        meSource = Source::kPackage;
    return true;
}

GOGameObj* GOGameObjQuery::Walk(GOGameObj* first, GOGameObj* root, bool rootIsLast)
{
    const bool bestOf = (muiFlags & kBestOfFlags) != 0;
    // The farthest search starts below zero so that an object exactly at the point, with squared
    // distance 0, can still be taken.
    float best = (muiFlags & GetObjParams::kFlagNearest) ? FLT_MAX : -1.0f;
    GOGameObj* bestObject = nullptr;
    for (GOGameObj* object = first; object; object = Next(object, root)) {
        float distanceSq = 0.0f;
        if (Passes(*object, distanceSq)) {
            if (!bestOf)
                return Finish(object);
            if (TakesAsBest(distanceSq, best))
                bestObject = object;
        }
    }
    // Back at the root of a walk after the current object: the root is the last candidate.
    float distanceSq = 0.0f;
    // mbBackAtRoot comes from the last Next call, which may be the one Run made to get first. It
    // means the climb met the root's address through the parent links, so the root still exists
    // and can be read here.
    if (rootIsLast && mbBackAtRoot && Passes(*root, distanceSq))
        return Finish(root);
    // An exhausted list or package walk clears the cursor through Finish; a hierarchy walk without
    // a match leaves the cursor on its last result.
    if (bestObject || meSource != Source::kHierarchy)
        return Finish(bestObject);
    return nullptr;
}

GOGameObj* GOGameObjQuery::Finish(GOGameObj* result)
{
    if (result && meType != GAMEOBJ_ALL && result->type != meType)
        result = nullptr;
    SetCursor(mParams, result);
    if ((muiFlags & GetObjParams::kFlagIterate) && !mParams.mpCached)
        mParams.mpCached = result;
    return result;
}

bool GOGameObjQuery::ListSelected(unsigned list) const
{
    // The graph list is opt-in: the default of all type bits does not include it.
    if (list == GAMEOBJ_GRAPH - GAMEOBJ_BASE)
        return (muiFlags & kGraphBit) != 0;
    return (muiTypeBits & (1u << list)) != 0;
}

GOGameObj* GOGameObjQuery::FirstInLists(unsigned list) const
{
    for (; list < GOGameObjMgrBC::kTypeCount; ++list) {
        GOGameObj* head = mManager.GetFirstObj(static_cast<GameObjectTypes_e>(GAMEOBJ_BASE + list));
        if (head && ListSelected(list))
            return head;
    }
    return nullptr;
}

GOGameObj* GOGameObjQuery::NextInLists(const GOGameObj* object) const
{
    const unsigned list = object->type - GAMEOBJ_BASE;
    if (object->listNext && ListSelected(list))
        return object->listNext;
    return FirstInLists(list + 1);
}

// The candidate after this one. A hierarchy walk goes through the root's
// descendants in pre-order and ends when it climbs back to the root; it
// only compares the root's address, so a root deleted since the walk began
// is never read.
GOGameObj* GOGameObjQuery::Next(const GOGameObj* object, const GOGameObj* root)
{
    mbBackAtRoot = false;
    if (meSource == Source::kLists)
        return NextInLists(object);
    if (meSource == Source::kPackage)
        return object->listNext;
    if (object->firstChild)
        return object->firstChild;
    for (const GOGameObj* node = object; node; node = node->parent) {
        // The root test comes before the sibling test; swapped, the walk would escape into the
        // root's own siblings.
        if (node == root) {
            mbBackAtRoot = true;
            return nullptr;
        }
        if (node->nextSibling)
            return node->nextSibling;
    }
    return nullptr;
}

bool GOGameObjQuery::Passes(const GOGameObj& object, float& distanceSq) const
{
    if (!mbIncludeKilled && (object.flags & GOGameObj::kFlagKilled))
        return false;
    if (meType != GAMEOBJ_ALL && object.type != meType)
        return false;
    if (muiTypeBits != kTypeBitsAll) {
        const unsigned bit = object.type - GAMEOBJ_BASE;
        // Tests muiFlags because muiTypeBits was cut to seven bits and has lost the graph bit. The
        // unsigned subtraction makes a type below the base a huge value, which the range check
        // rejects before the shift.
        if (bit >= GOGameObjMgrBC::kTypeCount || !(muiFlags & (1u << bit)))
            return false;
    }
    if ((muiFlags & GetObjParams::kFlagActiveOnly) && !object.IsActive())
        return false;
    if (!PassesGroups(object))
        return false;
    if ((muiFlags & GetObjParams::kFlagPackage) && object.packageIndex != mParams.muiPackageIndex)
        return false;
    if ((muiFlags & GetObjParams::kFlagSourceObject) && object.sourceHandle != mParams.muiSourceObject)
        return false;
    if (!(muiFlags & (kDistanceFlags | kBestOfFlags)))
        return true;
    const BUVector3 offset =
        object.worldMatrix.GetRow(3) - BUVector3(mParams.mfPointX, mParams.mfPointY, mParams.mfPointZ);
    distanceSq = offset.LengthSq();
    if (!(muiFlags & kDistanceFlags))
        return true;
    // The boundary counts as not closer: with radius 5, an object at distance 5 gives 25 < 25,
    // which is false, so it passes only when kFlagCloser is unset. With both distance flags set,
    // the closer test wins.
    const bool closer = distanceSq < mParams.mfRadius * mParams.mfRadius;
    return closer == ((muiFlags & GetObjParams::kFlagCloser) != 0);
}

bool GOGameObjQuery::PassesGroups(const GOGameObj& object) const
{
    const bool sameId = object.groupId == mParams.muiGroupId;
    const bool sharesMask = (object.groupMask & mParams.muiGroupMask) != 0;
    // The either flag replaces the two separate tests, which otherwise must both hold when both
    // are set. The exclude mask applies in both modes.
    if (muiFlags & GetObjParams::kFlagGroupEither) {
        if (!sameId && !sharesMask)
            return false;
    } else {
        if ((muiFlags & GetObjParams::kFlagGroupId) && !sameId)
            return false;
        if ((muiFlags & GetObjParams::kFlagGroupMask) && !sharesMask)
            return false;
    }
    return !((muiFlags & GetObjParams::kFlagGroupExclude) && (object.groupMask & mParams.muiExcludeGroupMask));
}

// Nearest keeps the first of equal distances, farthest the last; asking
// for both takes none.
bool GOGameObjQuery::TakesAsBest(float distanceSq, float& best) const
{
    const bool nearest = (muiFlags & GetObjParams::kFlagNearest) != 0;
    const bool farthest = (muiFlags & GetObjParams::kFlagFarthest) != 0;
    if (nearest == farthest)
        return false;
    const bool better = nearest ? distanceSq < best : distanceSq >= best;
    if (better)
        best = distanceSq;
    return better;
}
