/*
 * Places a copy of a level object beside the owning light and fades it with what the camera can
 * see. The owner calls Create once, runs UpdateQuery each frame if Create returned true, and hands
 * incoming answers to OnVisibility. The copy's handle links the three: until Create succeeds it is
 * kNoGameObjHandle, and the other two return at once.
 */
#include "Gamelogic/Common/FX/Light/LightHalo.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/VisibilityQueryParams.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

// The result tells the owner whether to start querying. False also covers a copy that is placed
// and active but keeps its own opacity.
bool LightHalo::Create(uint32_t sourceName, const float offset[3], bool query)
{
    if (sourceName == kNoSource)
        return false;
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, sourceName);
    if (source == kNoGameObjHandle)
        return false;
    mhCopy = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    if (mhCopy == kNoGameObjHandle)
        return false;
    BUVector3 position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    // The offset is added along the world axes and does not turn with the light. The copy is
    // placed once and is not moved again here.
    const BUVector3 placed = position + BUVector3(offset[0], offset[1], offset[2]);
    GLAPIGameObj::SetPos(mhCopy, nullptr, nullptr, nullptr, &placed);
    GLAPIGameObj::Activate(mhCopy, nullptr, GLAPIGameObj::kActivateOn);
    if (!query || GLAPIGameObj::GetType(mhCopy, nullptr) != GAMEOBJ_3DOBJ || gpAPI3dObj == nullptr)
        return false;
    const float clip = gpAPI3dObj->GetClipDistance(mhCopy, nullptr);
    // Kept squared so that UpdateQuery needs no square root. A clip distance of 50 gives 2500; a
    // copy at (30, 40, 0) from the camera also gives 2500 and is already out, as the limit itself
    // does not count as inside.
    mfClipDistanceSq = clip * clip;
    return true;
}

void LightHalo::UpdateQuery() const
{
    const GameObjHandle camera = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
    if (mhCopy == kNoGameObjHandle || camera == kNoGameObjHandle || gpAPICamera == nullptr)
        return;
    BUVector3 position;
    BUVector3 eye;
    GLAPIGameObj::GetPos(mhCopy, nullptr, nullptr, nullptr, nullptr, &position);
    GLAPIGameObj::GetPos(camera, nullptr, nullptr, nullptr, nullptr, &eye);
    const BXVector3 point(position.x, position.y, position.z);
    if (!MathUtil::IsInFrustum(camera, camera, point))
        return;
    const BUVector3 d = position - eye;
    if (d.x * d.x + d.y * d.y + d.z * d.z >= mfClipDistanceSq)
        return;
    VisibilityQueryParams params;
    params.mHandle = camera;
    gpAPICamera->QueryVisibility(params);
}

void LightHalo::OnVisibility(const void* data) const
{
    if (data == nullptr || mhCopy == kNoGameObjHandle || gpAPI3dObj == nullptr)
        return;
    // Checked again because Create keeps copies of other types too, and an answer can be handled
    // without the query state running.
    if (GLAPIGameObj::GetType(mhCopy, nullptr) != GAMEOBJ_3DOBJ)
        return;
    gpAPI3dObj->SetObjectOpacity(mhCopy, nullptr, static_cast<const VisibilityAnswer*>(data)->mfVisibility);
}
