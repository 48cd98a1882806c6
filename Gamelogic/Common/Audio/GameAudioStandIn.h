// Stand-in: the ambience manager's reset of every ambiance, which the audio
// utilities call when all level audio is reset, until that manager lands.
// The call goes to a test's hooks; without hooks it does nothing.
#pragma once

class GameAudioStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void ClearAllAmbiances() {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void ClearAllAmbiances()
    {
        if (spHooks != nullptr)
            spHooks->ClearAllAmbiances();
    }

private:
    static inline Hooks* spHooks = nullptr;
};
