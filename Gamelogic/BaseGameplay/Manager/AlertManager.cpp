/*
 * Counts raised alerts, firing one action list when the count leaves zero and another when it is
 * about to return there. It also keeps one warning position, the nearest offered, which Update
 * turns into strength and direction messages for the hero. Requests arrive through HandleMessage
 * and change the count, the graph list, the warning and the suppress flag; Update reads the last
 * two. Init stores the object's handle, which PostInit and the destructor then use to register and
 * unregister the manager.
 */
#include "Gamelogic/BaseGameplay/Manager/AlertManager.h"

#include <cmath>
#include <limits>

#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Infinity marks "no warning", so HasWarning needs no separate flag.
constexpr float kfNoPos = std::numeric_limits<float>::infinity();
// Below this length the screen direction points out of the screen (1e-6).
constexpr float kfMinDirLength = 1e-6f;
constexpr float kfScreenCentre = 0.5f;
constexpr float kfScreenScale = 2.0f;
constexpr uint32_t kProjectClamped = 0;

GameObjHandle Hero()
{
    return PlayerData::smPlayerInfo.mhHero;
}

// The receiver gets the address of this by-value parameter, which dies when the function returns,
// so it must read the value during the send and not keep the pointer.
template <class T>
void SendHero(uint32_t id, T value)
{
    gpAPILogic->SendMessage(Hero(), nullptr, id, &value);
}

// The warning's direction on the screen, from the centre outwards.
BXVector3 ScreenDirection(const BXVector3& pos)
{
    BUVector3 screen(0.0f, 0.0f, 0.0f);
    const GameObjHandle lens = PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0);
    if (gpAPICamera != nullptr && gpAPICamera->WorldToScreen != nullptr)
        gpAPICamera->WorldToScreen(lens, nullptr, pos, kProjectClamped, screen);
    // Maps 0..1 screen coordinates to -1..1 around the centre and flips y so that up is positive:
    // (0.75, 0.5) gives (0.5, 0, 0), which normalises to (1, 0, 0).
    BXVector3 dir((screen.x - kfScreenCentre) * kfScreenScale, (kfScreenCentre - screen.y) * kfScreenScale, 0.0f);
    const float length = dir.Length();
    // A point projected onto the centre has no direction, and dividing by its length would divide
    // by zero.
    if (length < kfMinDirLength)
        return BXVector3(0.0f, 0.0f, 1.0f);
    return BXVector3(dir.x / length, dir.y / length, dir.z / length);
}

} // namespace

BaseObject* GLInstanciateAlertManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<AlertManager>(args, first, second);
}

AlertManager::AlertManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&AlertManager::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    smhAlertManager = kNoGameObjHandle;
    SetNextState(STATE_ACTIVE, 0);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupLevelRespawn);
    // Without this the first offer could be compared with a position that was never offered.
    ClearWarning();
}

AlertManager::~AlertManager()
{
    const GameObjHandle self = mhMyHandle;
    if (CombatTableManager::smhCombatTableManager != kNoGameObjHandle) {
        const CombatTableManager::Listener_MsgData listener{self, CombatTableManager::LISTENER_ALERT};
        ManagerMessaging::SendOrPost(CombatTableManager::smhCombatTableManager, CombatTableManager::kMsgRemoveListener,
                                     &listener, sizeof(listener));
    }
    smhAlertManager = kNoGameObjHandle;
    Managers::Unregister(Managers::MANAGER_ALERT, self);
    mGraphs.Clear();
}

void AlertManager::Init()
{
    mhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhAlertManager = mhMyHandle;
    const CombatTableManager::Listener_MsgData listener{smhAlertManager, CombatTableManager::LISTENER_ALERT};
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgAddListener,
                            &listener, sizeof(listener), ENGINE_STATE_CURRENT_PHASE);
}

void AlertManager::PostInit()
{
    Managers::Register(Managers::MANAGER_ALERT, mhMyHandle);
}

// One non-finite component is enough to count as no warning, so an offered position holding a NaN
// or infinity is ignored as well.
bool AlertManager::HasWarning() const
{
    return std::isfinite(mvWarningPos.x) && std::isfinite(mvWarningPos.y) && std::isfinite(mvWarningPos.z);
}

void AlertManager::ClearWarning()
{
    mvWarningPos = BXVector3(kfNoPos, kfNoPos, kfNoPos);
}

// The nearer warning wins; an equally near one keeps the stored one.
void AlertManager::OfferWarning(const BXVector3& pos)
{
    if (HasWarning()) {
        const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
        // Squared distances give the same order without a root. With a warning stored 4 units away
        // (16), an offer at 3 units (9) replaces it and a second offer at 3 units does not.
        if (!((pos - hero).SquaredLength() < (mvWarningPos - hero).SquaredLength()))
            return;
    }
    mvWarningPos = pos;
}

void AlertManager::RegisterGraph(GameObjHandle graph)
{
    // Objects of another type, and graphs beyond the 32 that fit, are dropped without an error.
    if (GLAPIGameObj::GetType(graph, nullptr) != kGraphType || mGraphs.IsFull())
        return;
    // Keeps entries unique: a duplicate would get the web rush message twice and would survive
    // UnregisterGraph, which erases one entry.
    for (GameObjHandle listed : mGraphs)
        if (listed == graph)
            return;
    mGraphs.PushBack(graph);
}

void AlertManager::UnregisterGraph(GameObjHandle graph)
{
    mGraphs.EraseFirstUnordered(graph);
}

// Nested alerts fire the lists once: raise, raise, lower, lower fires the start list at the first
// call and the end list at the fourth.
void AlertManager::RaiseAlert()
{
    if (muiAlertCount == 0)
        ManagerMessaging::FireActionList(GetArgs(), kStartListOffset);
    ++muiAlertCount;
}

void AlertManager::LowerAlert()
{
    // A surplus lower is ignored; the unsigned count would otherwise wrap to a huge value and the
    // alert would seem raised.
    if (muiAlertCount == 0)
        return;
    if (muiAlertCount == 1) {
        ManagerMessaging::FireActionList(GetArgs(), kEndListOffset);
        PlayerManager::LogEvent(PlayerManager::EVENTTYPE_ALERTENDED, nullptr);
    }
    --muiAlertCount;
}

void AlertManager::Update(float)
{
    // Danger goes back to 0 on each update, so it does not linger once the warning is gone, out of
    // range or suppressed.
    SendHero(kMsgHeroDanger, 0.0f);
    if (!HasWarning())
        return;
    const float d2 = (mvWarningPos - PlayerData::smHeroPos.GetTranslation()).SquaredLength();
    // A warning out of range stays stored and is measured again on the next update, unless a
    // nearer offer replaces it.
    if (d2 > kfWarningSqDist)
        return;
    const BXVector3 dir = ScreenDirection(mvWarningPos);
    // Strength falls linearly with distance: about 2 at the hero, 1 at 3 units and 0 at 6.
    const float strength = (kfWarningDist - std::sqrt(d2)) * kfStrengthPerUnit;
    SendHero(kMsgHeroWarning, strength);
    // Suppression holds back danger and its direction but not the warning strength. The flag
    // starts at 1, so danger needs an unsuppress or a level respawn first.
    if (mbSuppress == 0) {
        SendHero(kMsgHeroDanger, strength);
        SendHero(kMsgHeroDangerDir, dir);
    }
    // A warning that was used lasts for one update; its source must offer it again to keep the
    // signal up.
    ClearWarning();
}

uint32_t AlertManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRaiseAlert:
        RaiseAlert();
        return 1;
    case kMsgLowerAlert:
        LowerAlert();
        return 1;
    case kMsgHeroWebRushAway:
        for (GameObjHandle graph : mGraphs)
            gpAPILogic->SendMessage(graph, nullptr, kMsgGraphWebRushAway, nullptr);
        ClearWarning();
        return 1;
    case kMsgSuppress:
        mbSuppress = 1;
        return 1;
    case kMsgUnsuppress:
    case kMsgLevelRespawn:
        mbSuppress = 0;
        return 1;
    default:
        break;
    }
    // The messages above carry no payload. Those below read or write through the pointer, so a
    // null one goes to the base class instead.
    if (data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    switch (id) {
    case kMsgRegisterGraph:
        RegisterGraph(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgUnregisterGraph:
        UnregisterGraph(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgIsAlertRaised:
        *static_cast<bool*>(data) = muiAlertCount > 0;
        return 1;
    case kMsgOfferWarning:
        OfferWarning(*static_cast<const BXVector3*>(data));
        return 1;
    case kMsgGetValue:
        *static_cast<float*>(data) = GetArgs() != nullptr ? GetArgs()->ReadField<float>(kValueOffset, 0.0f) : 0.0f;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
