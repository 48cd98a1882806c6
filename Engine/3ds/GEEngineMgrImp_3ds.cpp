#include "Engine/3ds/GEEngineMgrImp.h"

#include <new>

#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/3ds/GEStreetPassMgr.h"
#include "Engine/Input/INGameObjResolver.h"
#include "Engine/Input/INInputMgr.h"
#include "Engine/Movie/MVMovieMgr.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/SaveGame/SGSaveGameMgrImp.h"
#include "host_runtime.h"
#include "nn/cfg.h"
#include "nn/fnd.h"
#include "nn/os.h"
#include "nngx.h"

BUCriticalSection& GEEngineMgrImp::smFileSystemCS = BUFileStream::smFileSystemCS;
BUCriticalSection GEEngineMgrImp::smSaveGameCS(BU_LOCK_RANK_SAVE_GAME);
BUWaitableEvent GEEngineMgrImp::smAwakeEvent;

alignas(GEStreetPassMgr) unsigned char guiStreetPassMgrBuf[sizeof(GEStreetPassMgr)];
GEStreetPassMgr* gpStreetPassMgrPtr = nullptr;

namespace {

// Set while a power-button request is pending or being handled; it
// survives to the next frame when the save lock was busy.
bool bQuit = false;

constexpr int64_t kLoadingScreenSleepMs = 10;
constexpr int64_t kMovieSleepMs = 2;
constexpr int64_t kPackageLoadingSleepMs = 1;

// Both suspension locks, in the order of BULockOrder.h (the save thread
// holds the save lock while its job takes the file-system lock): no file
// operation or save job is in flight while they are held.
// Left by LeaveSuspensionLocks once the system gives the application back.
void EnterSuspensionLocks()
{
    GEEngineMgrImp::smSaveGameCS.Enter();
    GEEngineMgrImp::smFileSystemCS.Enter();
}

void LeaveSuspensionLocks()
{
    GEEngineMgrImp::smFileSystemCS.Leave();
    GEEngineMgrImp::smSaveGameCS.Leave();
}

bool IsSaveJobInProgress()
{
    return gpSaveGameMgrPtr && gpSaveGameMgrPtr->IsJobInProgress();
}

bool IsPackageLoading()
{
    return gpPackageMgrPtr && gpPackageMgrPtr->GetLoadingPackage();
}

void Sleep(int64_t milliseconds)
{
    nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(milliseconds));
}

} // namespace

GEEngineMgrImp::GEEngineMgrImp()
{
    bQuit = false;
    gpStreetPassMgrPtr = new (guiStreetPassMgrBuf) GEStreetPassMgr();
    meSystemLanguage = MapSystemLanguage(nn::cfg::GetLanguage());
    meActiveLanguage = meSystemLanguage;
    meRequestedLanguage = meSystemLanguage;
    SetConsoleHostName(host::HostName());
}

Languages_e GEEngineMgrImp::MapSystemLanguage(int systemLanguage)
{
    static const Languages_e kLanguages[] = {
        LANGUAGE_JAPANESE,
        LANGUAGE_ENGLISH,
        LANGUAGE_FRENCH,
        LANGUAGE_GERMAN,
        LANGUAGE_ITALIAN,
        LANGUAGE_SPANISH,
        LANGUAGE_CHINESE_SIMPLIFIED,
        LANGUAGE_KOREAN,
        LANGUAGE_DUTCH,
    };
    constexpr int kCount = static_cast<int>(sizeof(kLanguages) / sizeof(kLanguages[0]));
    if (systemLanguage < 0 || systemLanguage >= kCount)
        return LANGUAGE_ENGLISH;
    return kLanguages[systemLanguage];
}

void GEEngineMgrImp::Init()
{
    gpStreetPassMgrPtr->Init();
}

void GEEngineMgrImp::Terminate()
{
    if (!gpStreetPassMgrPtr)
        return;
    gpStreetPassMgrPtr->Terminate();
    gpStreetPassMgrPtr->~GEStreetPassMgr();
    gpStreetPassMgrPtr = nullptr;
}

bool GEEngineMgrImp::IsCloseRequested()
{
    return nn::applet::detail::GetOrderToCloseState() || nn::applet::IsReceivedWakeupByCancel();
}

void GEEngineMgrImp::SetPlatformFlag(uint8_t flag, bool on)
{
    if (on)
        mucPlatformFlags |= flag;
    else
        mucPlatformFlags &= static_cast<uint8_t>(~flag);
}

bool GEEngineMgrImp::Update()
{
    if (mucQuitCountdown != kQuitCountdownIdle && mucQuitCountdown != 0) {
        --mucQuitCountdown;
        if (mucQuitCountdown == 0) {
            GEEngineMgrBC::Quit();
            return false;
        }
    }
    if (mucPlatformFlags & kPlatformSleepHandled) {
        ReplySleepQuery();
        if (ProcessPowerButton())
            return false;
    }
    if (IsCloseRequested()) {
        Quit();
        return false;
    }
    ProcessHomeRequest();
    Throttle();
    return false;
}

// With a save job running the reply waits for a later frame: the system
// keeps waiting meanwhile.
void GEEngineMgrImp::ReplySleepQuery()
{
    if (!nn::applet::IsExpectedToReplySleepQuery() || IsSaveJobInProgress())
        return;
    EnterSuspensionLocks();
    nn::applet::ReplySleepQuery(nn::applet::REPLY_ACCEPT);
    // Suspended here until the system wakes the application.
    smAwakeEvent.Wait();
    nngxStartLcdDisplay();
    LeaveSuspensionLocks();
}

bool GEEngineMgrImp::ProcessPowerButton()
{
    const bool pressed = nn::applet::detail::GetPowerButtonState() == nn::applet::detail::POWER_BUTTON_STATE_CLICK;
    if (!(pressed || bQuit) || !IsQuitCountdownIdle())
        return false;
    bQuit = true;
    // A save job holds the lock: try again next frame. Both are left by
    // LeaveSuspensionLocks below.
    if (!smSaveGameCS.TryEnter())
        return false;
    smFileSystemCS.Enter();
    nn::applet::DisableSleep();
    if (nn::applet::ProcessPowerButton())
        nn::applet::detail::WaitForStarting();
    LeaveSuspensionLocks();
    if (IsCloseRequested()) {
        Quit();
        return true;
    }
    bQuit = false;
    nn::applet::EnableSleep();
    return false;
}

void GEEngineMgrImp::ProcessHomeRequest()
{
    if (!nn::applet::IsExpectedToProcessHomeButton()) {
        mucPlatformFlags &= static_cast<uint8_t>(~kPlatformHomePending);
        return;
    }
    if (mucPlatformFlags & kPlatformHomeAllowed) {
        mucPlatformFlags |= kPlatformHomePending;
        return;
    }
    // Not allowed now: game logic hears of it and the press is dropped.
    if (gpInputMgrPtr) {
        if (GOGameObj* receiver = gpInputMgrPtr->ResolveLogicReceiver())
            INGameObjResolver::SendMessage(receiver, kMsgHomeButtonRefused, nullptr);
    }
    nn::applet::ClearHomeButtonState();
}

void GEEngineMgrImp::Throttle()
{
    if (IsBlockingLoadingScreen()) {
        Sleep(kLoadingScreenSleepMs);
        return;
    }
    if (gpMovieMgr && gpMovieMgr->IsAnyMovieStartingOrPlaying()) {
        Sleep(kMovieSleepMs);
        return;
    }
    if (IsPackageLoading())
        Sleep(kPackageLoadingSleepMs);
}

void GEEngineMgrImp::ProcessHomeButton()
{
    if (nn::applet::IsExpectedToProcessHomeButton()) {
        // The movie locks come first (BULockOrder.h): the decoding thread
        // closes a stopped movie's file under them.
        if (gpMovieMgr)
            gpMovieMgr->EnterHomeMenu();
        EnterSuspensionLocks();
        nn::applet::DisableSleep();
        if (nn::applet::detail::ProcessHomeButton())
            nn::applet::detail::WaitForStarting();
        LeaveSuspensionLocks();
        if (gpMovieMgr)
            gpMovieMgr->LeaveHomeMenu();
        // Closed from the HOME menu: the countdown ends the program, with
        // the HOME press left pending.
        if (IsCloseRequested()) {
            Quit();
            return;
        }
        nn::applet::EnableSleep();
        nn::applet::ClearHomeButtonState();
    }
    mucPlatformFlags &= static_cast<uint8_t>(~kPlatformHomePending);
}

void GEEngineMgrImp::Quit()
{
    if (mucQuitCountdown == kQuitCountdownIdle)
        mucQuitCountdown = kQuitCountdownFrames;
}

void GEEngineMgrImp::GetSysClock(SysTime* out)
{
    const nn::fnd::DateTime now = nn::fnd::DateTime::GetNow();
    out->year = static_cast<uint16_t>(now.GetYear());
    out->month = static_cast<uint8_t>(now.GetMonth());
    out->day = static_cast<uint8_t>(now.GetDay());
    out->weekDay = static_cast<uint8_t>(nn::fnd::DateTime::GetWeekDay(now.GetYear(), now.GetMonth(), now.GetDay()));
    out->hour = static_cast<uint8_t>(now.GetHour());
    out->minute = static_cast<uint8_t>(now.GetMinute());
    out->second = static_cast<uint8_t>(now.GetSecond());
}

void GEEngineMgrImp::SaveFrontBuf(const char*) {}

nn::applet::AppletQueryReply GEEngineMgrImp::SleepCallBack(uintptr_t)
{
    smAwakeEvent.Clear();
    // The main thread accepts at a safe point of its frame.
    if (nn::applet::detail::IsActive())
        return nn::applet::REPLY_LATER;
    return nn::applet::REPLY_ACCEPT;
}

void GEEngineMgrImp::AwakeCallBack(uintptr_t)
{
    smAwakeEvent.Signal();
}
