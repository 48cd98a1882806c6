// Softens how the running object's body answers contacts: each contact
// removes part of the body's approach speed, and the part kept grows back
// over time while no contact comes.
#pragma once

#include <cstdint>

struct PSRedirector_Update_MsgData;
class BXVector3;

class ContactVelocityHelper {
public:
    static constexpr float kfDefaultRecoveryRate = 2.0f;
    static constexpr float kfEpsilon = 1e-6f;

    ContactVelocityHelper() = default;

    void PreUpdate(float dt);
    // Each contact point of the manifold, with the normal turned against
    // this object when it is the manifold's second object.
    void Update(const PSRedirector_Update_MsgData* data);
    void UpdateContactPoint(const BXVector3& normal);
    void PostUpdate();

    float GetRetainedFraction() const { return mfRetainedFraction; }
    void SetRetainedFraction(float fraction) { mfRetainedFraction = fraction; }
    float GetRecoveryRate() const { return mfRecoveryRate; }
    void SetRecoveryRate(float rate) { mfRecoveryRate = rate; }
    bool HadContact() const { return mbContact; }

private:
    float mfFirstContactSqSpeed = 0.0f;
    float mfRetainedFraction = 0.0f;
    float mfRecoveryRate = kfDefaultRecoveryRate;
    bool mbContact = false;
};
