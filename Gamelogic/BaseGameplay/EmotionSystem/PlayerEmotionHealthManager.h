// The health channel of the emotion system: a factor kept at 1, which no
// channel reads yet.
#pragma once

class PlayerEmotionHealthManager {
public:
    static constexpr float kStartFactor = 1.0f;

    float GetFactor() const { return mfFactor; }

private:
    float mfFactor = kStartFactor;
};
