// The static-pose slot (type 14): holds a pose in a buffer of its own and
// gives it every update. Transitions make one to freeze the pose they leave.
#pragma once

#include "Engine/Animation/AnimType/ANAnimSlot.h"

class ANAnimStatic : public ANAnimSlot {
public:
    ANAnimStatic() : ANAnimSlot(ANIMTYPE_STATIC) {}
    // Frees the buffer.
    ~ANAnimStatic() override;

    // Copies buffer into its own (made for the handler's object when it has
    // none) and holds resource instead of what it held.
    void Init(ANAnimationHandler& handler, const ANAnimBuffer& buffer, RZResource* resource);
    // Takes buffer over instead of copying it.
    void InitFromBuffer(ANAnimationHandler& handler, ANAnimBuffer* buffer, RZResource* resource);

    // Nothing: the pose is there already.
    void Play(ANAnimationHandler& handler, AnimPlayInfo& info) override;
    // Lets the resource go.
    void Stop(ANAnimationHandler& handler) override;
    // The held pose into the node's buffer.
    int Update(ANAnimationHandler& handler, ANUpdateNode& node) override;
    float GetDuration() const override;
    ANAnimBuffer* GetLentBuffer(ANAnimationHandler& handler) override;

    bool IsBufferAdditive() const;
    ANAnimBuffer* GetBuffer() const { return mpBuffer; }

private:
    ANAnimBuffer* mpBuffer = nullptr;
};
