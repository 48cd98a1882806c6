/*
 * Keeps the owner's entry in the shared crawl primitive cache in step with one flag, mbRegistered.
 * The constructor posts a register message to its own object, activation notices and trigger
 * actions switch the state later, and the destructor withdraws the entry. Each of these paths ends
 * in RegisterCrawl, which alone touches the cache.
 */
#include "Gamelogic/BaseGameplay/Objects/CrawlObjModule.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOAutoDeactivationMgr.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Every face of the owner's boxes.
constexpr unsigned int kAllFaces = 0xFFFFFFFFu;
// The auto-activation notice is for the owner's other modules too.
constexpr uint32_t kPassOn = 2;

} // namespace

CrawlObjModule::CrawlObjModule(const Args* args) : BaseModule(0), mpArgs(args)
{
    // An owner that starts inactive posts nothing and waits for a later notice or action.
    if (gpAPILogic == nullptr || !GLAPIGameObj::IsActive(kSelf, nullptr))
        return;
    const uint8_t on = 1;
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgRegisterCrawl, &on, sizeof(on), ENGINE_STATE_CURRENT_PHASE);
}

CrawlObjModule::~CrawlObjModule()
{
    RegisterCrawl(false);
}

void CrawlObjModule::RegisterCrawl(bool on)
{
    if (on == mbRegistered)
        return;
    const GameObjHandle owner = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    if (on) {
        const bool marked = mpArgs != nullptr && mpArgs->ReadField<uint32_t>(Args::kCrawlKind, 0) == kKindMarked;
        SphereMoveOnCol::smObjPrimCache.Register(owner, marked ? kFlagsMarked : kFlagsPlain, kAllFaces);
    } else {
        SphereMoveOnCol::smObjPrimCache.Unregister(owner);
    }
    mbRegistered = on;
}

uint32_t CrawlObjModule::HandleMessage(uint32_t id, void* data)
{
    if (id == GOAutoDeactivationMgr::kMsgAutoDeactivation || id == kMsgRegisterCrawl) {
        // The data is a single byte, nonzero for on. Without data the state stays as it is and the
        // message is still answered.
        if (data != nullptr)
            RegisterCrawl(*static_cast<const uint8_t*>(data) != 0);
        return id == kMsgRegisterCrawl ? 1 : kPassOn;
    }
    return BaseModule::HandleMessage(id, data);
}

uint32_t CrawlObjModule::HandleAction(const ActionContext* context)
{
    const uint32_t action = TriggerHelper::ActionId(context);
    if (action == kActionOff)
        RegisterCrawl(false);
    else if (action == kActionOn)
        RegisterCrawl(true);
    // The base class sees every action, including the two handled here.
    return BaseModule::HandleAction(context);
}
