// Portable part of the engine manager: quit flag, languages, frame timing,
// time scale and load factor.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/3ds/BUTimer.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GELanguages.h"
#include "Engine/GameObj/GameObjHandle.h"

class GOGameObj;

class GEEngineMgrBC {
public:
    static constexpr float kMinFrameTime = 1.0f / 60.0f;
    static constexpr float kMaxFrameTime = 0.1f;
    static constexpr float kMinLoadFactor = 1.0f;
    static constexpr float kMaxLoadFactor = 1.5f;
    static constexpr unsigned kHostNameSize = 64;
    static constexpr unsigned kTextCount = 3;
    static constexpr unsigned kTextSize = 32;

    GEEngineMgrBC();

    void Quit() { mbQuit = true; }
    bool IsQuit() const { return mbQuit; }

    // Languages. A deferred change reloads the language data on the
    // discardable-data loader's thread; otherwise at once on this thread.
    void SetActiveLanguage(Languages_e language, bool deferred);
    Languages_e GetActiveLanguage() const { return meActiveLanguage; }
    Languages_e GetRequestedLanguage() const { return meRequestedLanguage; }
    void SetRequestedLanguage(Languages_e language) { meRequestedLanguage = language; }
    // The object told of the switch, kept by handle: it may go first.
    void SetLanguageListener(GameObjHandle listener) { mhLanguageListener = listener; }
    // The listener while it still exists, else null.
    GOGameObj* GetLanguageListener() const;
    // Raised by the loader once it has reloaded the language data.
    void SetLanguageSwitchDone() { mbLanguageSwitchDone.store(true); }
    bool IsLanguageSwitchDone() const { return mbLanguageSwitchDone.load(); }

    // Stores ",prefix," when the prefix has fewer than 253 characters.
    void SetAssertFilterPrefix(const char* prefix);
    const char* GetAssertFilter() const { return mszAssertFilter; }
    // The name of the machine the console is attached to (the machine the
    // game runs on here), cut to fit; empty when unknown.
    void SetConsoleHostName(const char* name);
    const char* GetConsoleHostName() const { return mszConsoleHostName; }
    void SetGameName(const char* name);
    const char* GetGameName() const { return mszGameName; }
    void SetBlockingLoadingScreen(bool blocking) { mbBlockingLoadingScreen = blocking; }
    bool IsBlockingLoadingScreen() const { return mbBlockingLoadingScreen; }
    void SetGameLogicTarget(uint8_t target) { mucGameLogicTarget = target; }
    uint8_t GetGameLogicTarget() const { return mucGameLogicTarget; }

    // Measures the frame period, sleeps away the rest of 1/60 s and returns
    // the period clamped to [1/60, 0.1] s.
    float UpdateFrameTime();

    // Takes effect at the start of the next frame; only finite values above
    // 0 are accepted.
    void SetTimeScale(float scale);
    float GetTimeScale() const { return mfTimeScale; }
    float GetStep() const { return mfStep; }
    float GetScaledFrameTime() const { return mfScaledFrameTime; }
    float GetRawFrameTime() const { return mfRawFrameTime; }
    float GetClampedFrameTime() const { return mfClampedFrameTime; }
    uint32_t GetFrameCounter() const { return muiFrameCounter; }
    float GetLoadFactor() const { return mfLoadFactor; }
    bool IsInFrameUpdate() const { return mbFrameUpdate; }

    void SetEngineState(EngineStates_e state) { muiEngineState = static_cast<uint32_t>(state); }
    uint32_t GetEngineState() const { return muiEngineState; }

    // The three texts a package's texts chunk sets, each NUL-terminated.
    char (&GetTexts())[kTextCount][kTextSize] { return maszTexts; }

protected:
    // Top of a loop pass: the requested time scale applies from here.
    void ApplyTimeScale();
    // Raises the load factor after a slow frame, lowers it otherwise (only
    // lowers it while held), then restarts the frame-duration timer.
    void UpdateLoadFactor(bool hold);
    void StartFrameTimers();

    bool mbQuit = false;
    Languages_e meActiveLanguage = LANGUAGE_ENGLISH;
    Languages_e meRequestedLanguage = LANGUAGE_ENGLISH;
    GameObjHandle mhLanguageListener = 0xFFFFFFFFu;
    std::atomic<bool> mbLanguageSwitchDone{false};
    char mszGameName[260] = {};
    char mszAssertFilter[256] = {};
    char mszConsoleHostName[kHostNameSize] = {};
    char maszTexts[kTextCount][kTextSize] = {};
    bool mbBlockingLoadingScreen = false;
    uint8_t mucGameLogicTarget = 1;

    float mfStep = 0.0f;
    float mfScaledFrameTime = 0.0f;
    float mfRawFrameTime = 0.0f;
    float mfClampedFrameTime = 0.0f;
    float mfTimeScale = 1.0f;
    float mfRequestedTimeScale = 1.0f;
    BUTimer mFrameTimer;
    BUTimer mFrameDurationTimer;
    uint32_t muiFrameCounter = 0;
    float mfLoadFactor = 1.0f;
    bool mbFrameUpdate = false;
    uint32_t muiEngineState = ENGINE_STATE_NONE;
};
