/*
 * Shows the tracker's current sub-objective and the counts of the level being played, on a page
 * that stays alive between visits. Where other pages switch themselves off after the outro, this
 * one goes to a WAIT state and keeps polling the tracker from there. Opening reads the objective
 * afresh, fills the texts and then follows the shared intro, active and outro path.
 */
#include "Gamelogic/BaseGameplay/HUD/Mid/HUD_Mid_Objective.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/HUD/ObjectiveTracker.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kObjectiveCurrentSlot = BaseObject::kExecutingSlot;
constexpr EngineStates_e kObjectiveHandBackPhase = static_cast<EngineStates_e>(0);

} // namespace

BaseObject* GLInstanciateHUD_Mid_Objective(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUD_Mid_Objective>(args, first, second);
}

HUD_Mid_Objective::HUD_Mid_Objective(const BaseArgs* args) : HUDInfoPage(args, STATE_COUNT, kRootName, kNoName, true)
{
    // The base constructor registers only the first three states, so the fourth is set here, and
    // the page starts in it.
    SetStateFn(STATE_WAIT, static_cast<StepFn>(&HUD_Mid_Objective::UpdateWait),
               static_cast<TransitionFn>(&HUD_Mid_Objective::EnterWait), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_WAIT, kObjectiveCurrentSlot);
}

void HUD_Mid_Objective::PostInit()
{
    HUDInfoPage::PostInit();
    mObjectiveText.Init(kObjectiveName);
    mPhotos.Init(kPhotosName);
    for (uint32_t i = 0; i < kCollectibleTexts; ++i)
        maCollectibles[i].Init(kCollectibleNames[i]);
}

StringHandle HUD_Mid_Objective::ReadObjective() const
{
    // The tracker answers with a pointer to its own live record, so it is read at once and not
    // kept. With no tracker or no answer it stays null and kNoName is returned.
    ObjectiveTracker::ObjectiveRecord* record = nullptr;
    Send(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kTrackerName), ObjectiveTracker::kMsgGetSub, &record);
    return record != nullptr ? FindString(record->stringHash) : kNoName;
}

bool HUD_Mid_Objective::Open(void*)
{
    mhObjective = ReadObjective();
    if (mhObjective != kNoName)
        mObjectiveText.SetText(mhObjective);
    HUD* const collectibles[kCollectibleTexts] = {&maCollectibles[0], &maCollectibles[1], &maCollectibles[2],
                                                  &maCollectibles[3]};
    FillCounts(GameManager::smuiCurrentLevel, mPhotos, collectibles);
    return true;
}

uint32_t HUD_Mid_Objective::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgHasNewObjective)
        return HUDInfoPage::HandleMessage(id, data);
    if (data != nullptr)
        *static_cast<bool*>(data) = mbNewObjective;
    return 1;
}

void HUD_Mid_Objective::EnterActive(uint32_t previous)
{
    HUDInfoPage::EnterActive(previous);
    mbNewObjective = false;
}

void HUD_Mid_Objective::OutroDone()
{
    SetNextState(STATE_WAIT, kObjectiveCurrentSlot);
}

void HUD_Mid_Objective::ExitOutro(uint32_t next)
{
    HUDInfoPage::ExitOutro(next);
    // The opener is answered here and not in OutroDone, which only changes state, so the windows
    // are already hidden when the message is posted.
    if (gpAPILogic != nullptr && mhHandBack != kNoGameObjHandle)
        gpAPILogic->PostMessage(mhHandBack, nullptr, kMsgActivate, nullptr, 0, kObjectiveHandBackPhase);
}

void HUD_Mid_Objective::EnterWait(uint32_t)
{
    mfRefreshTimer = kRefreshTime;
}

// The refreshed string is kept, not shown: the page shows what it read
// when it opened.
void HUD_Mid_Objective::UpdateWait(float dt)
{
    mfRefreshTimer -= dt;
    if (mfRefreshTimer > 0.0f)
        return;
    // Restarts from the full interval and drops the overshoot: at steps of 0.3 s the seventh takes
    // the timer to about -0.1, so reads come 2.1 s apart.
    mfRefreshTimer = kRefreshTime;
    mhObjective = ReadObjective();
}
