// Sky domes: the 3D objects drawn first, in ascending priority.
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/GRGraphicsMgr.h"

namespace {

GOGameObj* ResolveDome(GameObjHandle handle)
{
    // The query handle has no record to resolve it by here.
    if (handle == GOGameObjMgrBC::kHandleQueryLast || gpGameObjMgrPtr == nullptr)
        return nullptr;
    return gpGameObjMgrPtr->GetObj(handle, nullptr, nullptr, GAMEOBJ_3DOBJ, false, false);
}

} // namespace

void GRGraphicsMgr::AddDome(GameObjHandle handle, unsigned priority)
{
    GOGameObj* object = ResolveDome(handle);
    if (object == nullptr)
        return;
    // Domes whose handles no longer resolve are squeezed out first, freeing their slots. This
    // stays in effect even if the new dome then finds no room.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < muiDomeCount; ++i)
        if (ResolveDome(maDomes[i].handle) != nullptr)
            maDomes[kept++] = maDomes[i];
    muiDomeCount = kept;

    // The new order is built in a local table, so running out of slots returns with the compacted
    // list intact.
    Dome table[kDomeSlots];
    uint32_t count = 0;
    const auto append = [&](const Dome& dome) {
        if (count == kDomeSlots)
            return false;
        table[count++] = dome;
        return true;
    };
    uint32_t next = 0;
    // Using <= puts the new dome after those of equal priority: adding 3 to 1, 3, 7 gives 1, 3, 3
    // (new), 7. An entry with the same handle is skipped, so adding a dome again moves it.
    for (; next < muiDomeCount && maDomes[next].priority <= priority; ++next)
        if (maDomes[next].handle != handle && !append(maDomes[next]))
            return;
    if (!append({handle, priority}))
        return;
    for (; next < muiDomeCount; ++next)
        if (maDomes[next].handle != handle && !append(maDomes[next]))
            return;

    // The translation is cleared only once the dome is sure of a slot; UpdateFrame follows the
    // matrix change.
    object->localMatrix.SetRow(3, BUVector3(0.0f, 0.0f, 0.0f));
    object->UpdateFrame();
    for (uint32_t i = 0; i < count; ++i)
        maDomes[i] = table[i];
    muiDomeCount = count;
}

void GRGraphicsMgr::RemoveDomeWithHandle(unsigned handle)
{
    for (uint32_t i = 0; i < muiDomeCount; ++i) {
        if (maDomes[i].handle != handle)
            continue;
        // Shifting down, not swapping, keeps the ascending priority. AddDome lets a handle in
        // once, so one match is enough.
        for (uint32_t j = i + 1; j < muiDomeCount; ++j)
            maDomes[j - 1] = maDomes[j];
        --muiDomeCount;
        return;
    }
}
