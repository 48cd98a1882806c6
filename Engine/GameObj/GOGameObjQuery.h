// One run of a query record (GetObjParams) over the manager's type lists,
// a package's own object list, or the descendants of a root object: the
// candidate filters, first or best match, and the record's cursor.
//
// The record's cursor is a pointer kept between calls, possibly across
// frames; its handle is kept beside it (in the record's spare word) so a
// cursor whose object has been deleted is recognised and yields nothing.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/GameObj/GameObjectTypes.h"

class GOGameObj;
class GOGameObjMgrBC;
class PKPackage;
struct GetObjParams;

class GOGameObjQuery {
public:
    GOGameObjQuery(const GOGameObjMgrBC& manager, GetObjParams& params, GameObjectTypes_e type, bool includeKilled);

    // Query handles 0x80000002, 0x80000003 and 0x80000004.
    GOGameObj* Run(GameObjHandle handle, GOGameObj* current);
    // A hierarchy walk that starts on this object (it becomes the walk root).
    GOGameObj* RunFromRoot(GOGameObj* root);

    // The record's last result, or null when it names an object that is gone.
    static GOGameObj* GetCursor(const GetObjParams& params);
    static void SetCursor(GetObjParams& params, GOGameObj* object);

private:
    enum class Source { kLists, kPackage, kHierarchy };

    bool SetUpSource();
    GOGameObj* Walk(GOGameObj* first, GOGameObj* root, bool rootIsLast);
    GOGameObj* FirstInLists(unsigned list) const;
    GOGameObj* NextInLists(const GOGameObj* object) const;
    GOGameObj* Next(const GOGameObj* object, const GOGameObj* root);
    bool ListSelected(unsigned list) const;
    bool Passes(const GOGameObj& object, float& distanceSq) const;
    bool PassesGroups(const GOGameObj& object) const;
    bool TakesAsBest(float distanceSq, float& best) const;
    GOGameObj* Finish(GOGameObj* result);

    const GOGameObjMgrBC& mManager;
    GetObjParams& mParams;
    const GameObjectTypes_e meType;
    const bool mbIncludeKilled;
    uint32_t muiFlags;
    uint32_t muiTypeBits;
    Source meSource = Source::kLists;
    PKPackage* mpPackage = nullptr;
    // Set when the last step of a hierarchy walk climbed back to its root.
    bool mbBackAtRoot = false;
};
