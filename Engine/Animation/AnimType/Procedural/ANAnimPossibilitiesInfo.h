// The automatic transition's candidates: up to 16 skeletal animations of a
// cue resource, each with its first pose, and the pick of the one whose
// first pose, set on a ground frame, lies nearest the bones as they stand.
#pragma once

#include <cstdint>

class ANAnimationHandler;
class BUMatrix;
class RZAnimationCue;
class RZResource;
struct ANAnimBuffer;

class ANAnimPossibilitiesInfo {
public:
    static constexpr unsigned int kMaxCandidates = 16;
    static constexpr unsigned int kMaxBones = 256;
    static constexpr unsigned int kNone = 0xFFFFFFFFu;

    struct Candidate {
        RZResource* mpAnimation = nullptr;
        ANAnimBuffer* mpPose = nullptr;
    };

    ANAnimPossibilitiesInfo() = default;
    // Releases the candidates' animations and gives their poses back.
    ~ANAnimPossibilitiesInfo();
    ANAnimPossibilitiesInfo(const ANAnimPossibilitiesInfo&) = delete;
    ANAnimPossibilitiesInfo& operator=(const ANAnimPossibilitiesInfo&) = delete;

    // The cue resource's skeletal animations, each with its pose at time 0;
    // false when it has none.
    bool Init(ANAnimationHandler& handler, const RZAnimationCue* cue);
    // The candidate whose first pose set on ground puts the bones nearest
    // the world places given (one per bone); the first on ties, kNone
    // without candidates.
    unsigned int FindClosestAnim(ANAnimationHandler& handler, const BUMatrix& ground, const BUMatrix* worlds) const;

    unsigned int GetCandidateCount() const { return muiCandidateCount; }
    const Candidate& GetCandidate(unsigned int i) const { return maCandidates[i]; }

private:
    ANAnimationHandler* mpHandler = nullptr;
    unsigned int muiBoneCount = 0;
    Candidate maCandidates[kMaxCandidates];
    unsigned int muiCandidateCount = 0;
};
