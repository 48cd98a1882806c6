/*
 * Relays one message id to a whole group of objects with a single query send and does nothing for
 * other ids. It has no states, so it works only when a message reaches it.
 */
#include "Gamelogic/Common/Cutscene/CutscenePlayerRedirector.h"

#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kNoStates = 0;
// Query type bit of plain objects (type 257).
constexpr uint32_t kQueryTypePlain = 0x1;

} // namespace

BaseObject* GLInstanciateCutscenePlayerRedirector(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CutscenePlayerRedirector>(args, first, second);
}

CutscenePlayerRedirector::CutscenePlayerRedirector(const BaseArgs* args) : BaseLogic(kNoStates, args) {}

uint32_t CutscenePlayerRedirector::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgRedirected)
        return 0;
    // The message still counts as handled without the logic API.
    if (gpAPILogic == nullptr)
        return 1;
    GetObjParams query;
    query.muiFlags = kQueryTypePlain | GetObjParams::kFlagGroupId | GetObjParams::kFlagActiveOnly;
    query.muiGroupId = kPlayerGroup;
    // The id and data pointer go on unchanged, so receivers see the message as it arrived here.
    gpAPILogic->SendMessage(GOGameObjMgrBC::kHandleQueryFirst, &query, id, data);
    return 1;
}
