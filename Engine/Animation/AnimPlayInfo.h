// A play request after validation: the cue resource and the animation
// chosen from it (with the references they hold), and the play values
// checked and clamped.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

class ANAnimCue;
class ANAnimationHandler;
class RZResource;
struct AnimCueParams;

class AnimPlayInfo {
public:
    static constexpr uint32_t kAnyAnimation = 0xFFFFFFFFu;
    static constexpr uint32_t kNoBone = 255;

    explicit AnimPlayInfo(bool loopReplay = false) : mbLoopReplay(loopReplay) {}
    // Releases both references while it owns them.
    ~AnimPlayInfo();
    AnimPlayInfo(const AnimPlayInfo&) = delete;
    AnimPlayInfo& operator=(const AnimPlayInfo&) = delete;

    // Releases both references and forgets them.
    void Free();
    // A procedural play record (not a fade, callback or synchronised play).
    static bool CheckAnimProc(const AnimCueParams* params);
    // Checks a play record for the cue. A request that fails leaves the cue
    // as it was and keeps (and so releases) what it took.
    bool ValidateAnimCue(ANAnimationHandler& handler, ANAnimCue* cue, const AnimCueParams* params);
    // A cutscene's play record: its handle names the animation itself.
    bool ValidateCutscene(ANAnimationHandler& handler, const AnimCueParams& params);
    // Hands the request over to a transition's destination.
    void SetupTransition(AnimPlayInfo& to);

    RZResource* mpCue = nullptr;
    RZResource* mpAnimation = nullptr;
    bool mbOwns = false;
    float mfWeight = 1.0f;
    float mfSpeed = 1.0f;
    float mfStartTime = 0.0f;
    float mfDuration = 0.0f;
    bool mbAdditive = false;
    bool mbLoopReplay = false;
    bool mbAllowAdditiveChange = true;
    uint32_t muiFlags = 0;
    uint32_t muiTransitionFlags = 0;
    uint8_t mucTransition = 0;
    float mfTransitionTime = 0.0f;
    bool mbCutsceneTransition = false;
    int32_t miReserved = -1;
    uint32_t muiAnimIndex = kAnyAnimation;
    ResourceHandle muiPrevious = kNoResourceHandle;
    ANAnimCue* mpSyncSource = nullptr;
    uint32_t muiBone = kNoBone;

private:
    bool ValidateLoopReplay(ANAnimationHandler& handler, ANAnimCue* cue, const AnimCueParams& params);
    void TakeValues(const AnimCueParams& params);
    bool TakeSyncSource(ANAnimationHandler& handler, const AnimCueParams& params);
    void SetupCueTransition(ANAnimCue* cue, const AnimCueParams& params);
};
