/*
 * Maintains the doubly linked list of one screen's HUD 3D objects, whose links sit in the objects
 * themselves. Appending and unlinking keep the first pointer, last pointer and count in step, and
 * package cleanup removes its objects through the same unlinking.
 */
#include "Engine/Hud/HUDRootWindowBC.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Hud/HUD3DObj.h"

void HUDRootWindowBC::Append3DObj(HUD3DObj* object)
{
    // A sole member also has two null links, so the comparison with the first object catches that
    // case.
    BU_ASSERT(object->mpPrev == nullptr && object->mpNext == nullptr && mpFirst3DObj != object,
              "a HUD 3D object linked twice");
    object->mpPrev = mpLast3DObj;
    object->mpNext = nullptr;
    if (mpLast3DObj != nullptr)
        mpLast3DObj->mpNext = object;
    else
        mpFirst3DObj = object;
    mpLast3DObj = object;
    ++mui3DObjCount;
}

bool HUDRootWindowBC::Contains3DObj(const HUD3DObj* object) const
{
    for (const HUD3DObj* o = mpFirst3DObj; o != nullptr; o = o->mpNext) {
        if (o == object)
            return true;
    }
    return false;
}

bool HUDRootWindowBC::Unlink3DObj(HUD3DObj* object)
{
    // Null links do not prove that an object is outside this list, so the list is searched first.
    if (!Contains3DObj(object))
        return false;
    BU_ASSERT(mui3DObjCount > 0, "HUD 3D object count");
    if (object->mpPrev != nullptr)
        object->mpPrev->mpNext = object->mpNext;
    else
        mpFirst3DObj = object->mpNext;
    if (object->mpNext != nullptr)
        object->mpNext->mpPrev = object->mpPrev;
    else
        mpLast3DObj = object->mpPrev;
    object->mpPrev = nullptr;
    object->mpNext = nullptr;
    --mui3DObjCount;
    return true;
}

void HUDRootWindowBC::CleanupPak(unsigned package)
{
    HUD3DObj* object = mpFirst3DObj;
    while (object != nullptr) {
        // Unlinking clears the object's links, so its successor is read beforehand.
        HUD3DObj* next = object->mpNext;
        if (object->GetPackage() == package) {
            if ((object->GetFlags() & HUD3DObjBC::kStateShown) != 0) {
                object->SetFlags(object->GetFlags() & ~HUD3DObjBC::kStateShown);
                HUD3DObjBC::ActivateHierarchy(object->GetGameObj(), false);
            }
            Unlink3DObj(object);
        }
        object = next;
    }
}
