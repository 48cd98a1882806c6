// The face's morph weights following the phoneme track of the sound the
// animated object plays: the track's keys are read up to the sound's
// current time, and read again from the start when the sound loops.
#pragma once

#include <cstdint>

#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"

struct ADPhonemeBlock;
struct ANMorphKF;

class ANProceduralPhoneme : public ANProcedural {
public:
    // Phoneme keys are laid out at 30 frames a second.
    static constexpr float kFrameStep = 0.033333335f;

    ANProceduralPhoneme() : ANProcedural(ANIMTYPE_PROC_PHONEME) {}
    ~ANProceduralPhoneme() override;

    const ADPhonemeBlock* GetBlockInUse() const { return mpBlock; }
    uint32_t GetReadOffset() const { return muiReadOffset; }

protected:
    void PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count) override;
    int UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update) override;

private:
    // The block's morphs mapped onto the object's geometry; false without memory.
    bool Bind(ANAnimationHandler& handler, const ADPhonemeBlock& block);
    void ReleaseArrays();
    // The sound's time; restarts the keys when the sound started again.
    float SoundTime(uint32_t sound);

    const ADPhonemeBlock* mpBlock = nullptr;
    uint32_t muiMorphCount = 0;
    uint8_t* mpMorphMap = nullptr;
    ANMorphKF* mpMorphKeys = nullptr;
    uint32_t muiReadOffset = 0;
    float mfLastFraction = 0.0f;
};
