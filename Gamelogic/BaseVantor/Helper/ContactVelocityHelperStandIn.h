// Stand-in: the hero's helper that keeps the body's velocity consistent
// across contacts with moving objects, until its own work lands. The
// airborne and traversal modules drive it from their physics phases; it
// only records those calls.
#pragma once

#include <cstdint>

struct PSRedirector_Update_MsgData;

class ContactVelocityHelperStandIn {
public:
    void PreUpdate(float dt);
    void Update(const PSRedirector_Update_MsgData* data);
    void PostUpdate();

    uint32_t GetPreUpdateCount() const { return muiPreUpdates; }
    uint32_t GetUpdateCount() const { return muiUpdates; }
    uint32_t GetPostUpdateCount() const { return muiPostUpdates; }
    float GetLastDt() const { return mfLastDt; }
    const PSRedirector_Update_MsgData* GetLastUpdate() const { return mpLastUpdate; }
    // Forgets the calls recorded.
    void Reset() { *this = ContactVelocityHelperStandIn(); }

private:
    uint32_t muiPreUpdates = 0;
    uint32_t muiUpdates = 0;
    uint32_t muiPostUpdates = 0;
    float mfLastDt = 0.0f;
    const PSRedirector_Update_MsgData* mpLastUpdate = nullptr;
};
