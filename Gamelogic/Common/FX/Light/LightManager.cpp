/*
 * Turns switch messages and actions into activate or deactivate messages for a table of lights,
 * each carrying a fade time. The table is resolved from the names in the arguments at Init and
 * again on kMsgReadArgs. Both entry points end in SwitchGroup, and in DeactivateOtherLights when
 * the rest of the managed lights must go dark. The table pointer and the count change together: a
 * count above zero implies a table.
 */
#include "Gamelogic/Common/FX/Light/LightManager.h"

#include <cstddef>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/FX/Light/LightRecords.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr unsigned short kLightManagerAllocTag = 1;
// The query of the other managed lights: active light objects of one group.
constexpr uint32_t kLightManagerQueryType = 0x08;
constexpr uint32_t kLightManagerQueryFlags =
    GetObjParams::kFlagActiveOnly | GetObjParams::kFlagGroupId | kLightManagerQueryType;
// The words of an action follow its header; what they mean depends on the action's type.
constexpr size_t kLightManagerActionFirst = BaseArgs::kHeaderSize;
constexpr size_t kLightManagerActionSecond = BaseArgs::kHeaderSize + 4;

} // namespace

BaseObject* GLInstanciateLightManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<LightManager>(args, first, second);
}

// No states are registered: the manager has no frame step and acts on messages and actions.
LightManager::LightManager(const BaseArgs* args) : BaseLogic(0, args)
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

LightManager::~LightManager()
{
    FreeTable();
}

void LightManager::Init()
{
    BaseLogic::Init();
    BuildTable();
}

GameObjHandle LightManager::GetLight(uint32_t index) const
{
    // An index past the end gives the same value as a name that was not found, so callers cannot
    // tell the two apart.
    return index < muiLightCount ? mpLights[index] : kNoGameObjHandle;
}

void LightManager::FreeTable()
{
    if (mpLights != nullptr)
        AllocUtil::MemFree(mpLights, kLightManagerAllocTag);
    // Cleared so that a second call does nothing and the count never outlives the table.
    mpLights = nullptr;
    muiLightCount = 0;
}

// Names that do not resolve stay in the table as -1 and are skipped.
void LightManager::BuildTable()
{
    // Freed first, so that a rebuild does not leak the old table and each early return below
    // leaves an empty one.
    FreeTable();
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const auto& names = GLArgBlockArray<LightManagerNameArgs>::At(*args, LightManagerArgs::kLightsAt);
    const uint32_t count = names.GetCount(*args, sizeof(LightManagerNameArgs));
    if (count == 0)
        return;
    mpLights = AllocUtil::NewTable<GameObjHandle>(count, MEMALLOCTYPE_OBJECT);
    if (mpLights == nullptr)
        return;
    // Set only once the allocation has succeeded, which keeps the rule that InTable and
    // SwitchGroup assert.
    muiLightCount = count;
    // Entry i belongs to name i, so unresolved names keep their place. A light named twice is
    // stored twice and gets each switch message twice.
    for (uint32_t i = 0; i < count; ++i)
        mpLights[i] = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_LIGHT, names.Get(i)->muiName);
}

bool LightManager::InTable(GameObjHandle light) const
{
    BU_ASSERT(muiLightCount == 0 || mpLights != nullptr, "light count without a light table");
    for (uint32_t i = 0; i < muiLightCount; ++i) {
        if (mpLights[i] == light)
            return true;
    }
    return false;
}

void LightManager::SwitchGroup(bool on, bool instant) const
{
    const BaseArgs* args = GetArgs();
    const size_t field = on ? LightManagerArgs::kSwitchOnFadeAt : LightManagerArgs::kSwitchOffFadeAt;
    // The payload is a fade time. With a switch-on fade of 2.0 a faded switch sends 2.0 and an
    // instant one 0.0, which ManagedLight completes in its first step.
    const float fade = instant || args == nullptr ? 0.0f : args->ReadField<float>(field, 0.0f);
    const uint32_t id = on ? kMsgActivate : kMsgDeActivate;
    BU_ASSERT(muiLightCount == 0 || mpLights != nullptr, "light count without a light table");
    for (uint32_t i = 0; i < muiLightCount; ++i) {
        if (mpLights[i] != kNoGameObjHandle)
            gpAPILogic->PostMessage(mpLights[i], nullptr, id, &fade, sizeof(fade), ENGINE_STATE_CURRENT_PHASE);
    }
}

void LightManager::DeactivateOtherLights(bool instant) const
{
    const BaseArgs* args = GetArgs();
    const float fade =
        instant || args == nullptr ? 0.0f : args->ReadField<float>(LightManagerArgs::kSwitchOffFadeAt, 0.0f);
    GetObjParams query;
    query.muiFlags = kLightManagerQueryFlags;
    query.muiGroupId = LightRecords::kManagedLightGroup;
    // The first call starts the search and the later ones continue it with the same query, until
    // no handle comes back. The query matches active lights only, so lights that are already off
    // get no message.
    for (GameObjHandle light = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryFirst, &query);
         light != kNoGameObjHandle; light = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryNext, &query)) {
        // The manager's own lights are spared; without this test a switch-on would be undone at
        // once.
        if (!InTable(light))
            gpAPILogic->PostMessage(light, nullptr, kMsgDeActivate, &fade, sizeof(fade), ENGINE_STATE_CURRENT_PHASE);
    }
}

uint32_t LightManager::HandleMessage(uint32_t id, void* data)
{
    // Read before the id is looked at, so a non-null payload must hold at least one byte whatever
    // the message. No payload, or a byte other than 1, means a fade.
    const bool instant = data != nullptr && *static_cast<const uint8_t*>(data) == 1;
    switch (id) {
    case kMsgSwitchOn:
        SwitchGroup(true, instant);
        return 1;
    case kMsgSwitchOnOthersOff:
        SwitchGroup(true, instant);
        DeactivateOtherLights(instant);
        return 1;
    case kMsgSwitchOff:
        SwitchGroup(false, instant);
        return 1;
    case kMsgReadArgs:
        BuildTable();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t LightManager::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return BaseLogic::HandleAction(context);
    // The sense is the reverse of the message byte: here a nonzero word asks for the fade, and a
    // zero or missing one switches instantly.
    const bool withFade = action->ReadField<uint32_t>(kLightManagerActionFirst, 0) != 0;
    switch (action->muiTypeId) {
    case kActionSwitchOn:
        SwitchGroup(true, !withFade);
        // Only the switch-on action has this second word; it makes the action do what
        // kMsgSwitchOnOthersOff does.
        if (action->ReadField<uint32_t>(kLightManagerActionSecond, 0) != 0)
            DeactivateOtherLights(!withFade);
        return 1;
    case kActionSwitchOff:
        SwitchGroup(false, !withFade);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
