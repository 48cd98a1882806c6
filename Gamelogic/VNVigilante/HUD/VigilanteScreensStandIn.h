// Stand-in: the vigilante mode's screens (windows, lists, message windows,
// bars and texts) until they land. The control tells it what to draw and
// show; nothing is drawn, and a test may install hooks to watch the calls.
#pragma once

#include <cstdint>
#include <initializer_list>

class VigilanteScreensStandIn {
public:
    enum Screen_e : uint32_t {
        SCREEN_AREA_MAP,
        SCREEN_AREA_INFO,
        SCREEN_AREA_COMPLETED,
        SCREEN_MISSION_LIST,
        SCREEN_GROUP_BUTTONS,
        SCREEN_STYLE_LIST,
        SCREEN_MISSION_PROGRESSION,
        SCREEN_MISSION_RESULT,
        SCREEN_PLAYER_INFO,
        SCREEN_LOOT_BAR,
        SCREEN_SKILL_TRACKS,
        SCREEN_COIN_OPTIONS,
        SCREEN_LEGEND_PAGE,
    };

    // The control's message windows.
    enum Window_e : uint32_t {
        WINDOW_GENERAL,
        WINDOW_STREETPASS,
        WINDOW_DAILY_BONUS,
        WINDOW_YESNO,
        WINDOW_CHOICE,
    };
    // A text left as the window had it.
    static constexpr uint32_t kKeepText = 0;

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void Draw(Screen_e) {}
        virtual void ShowMessage(Window_e, uint32_t, uint32_t, std::initializer_list<uint32_t>) {}
        virtual void ShowWindow(uint32_t, bool) {}
        virtual void SetText(uint32_t, uint32_t, std::initializer_list<uint32_t>) {}
        virtual void SetBar(uint32_t, float) {}
        virtual void SetScale(uint32_t, float) {}
        virtual void SetAlpha(uint32_t, float) {}
        virtual void SetTexture(uint32_t, uint32_t) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void Draw(Screen_e screen)
    {
        if (spHooks != nullptr)
            spHooks->Draw(screen);
    }
    // Fills the window with the title and the text formatted with the
    // values, and shows it.
    static void ShowMessage(Window_e window, uint32_t title, uint32_t text, std::initializer_list<uint32_t> values)
    {
        if (spHooks != nullptr)
            spHooks->ShowMessage(window, title, text, values);
    }
    static void ShowWindow(uint32_t name, bool shown)
    {
        if (spHooks != nullptr)
            spHooks->ShowWindow(name, shown);
    }
    static void SetText(uint32_t window, uint32_t text, std::initializer_list<uint32_t> values)
    {
        if (spHooks != nullptr)
            spHooks->SetText(window, text, values);
    }
    static void SetBar(uint32_t window, float width)
    {
        if (spHooks != nullptr)
            spHooks->SetBar(window, width);
    }
    static void SetScale(uint32_t window, float scale)
    {
        if (spHooks != nullptr)
            spHooks->SetScale(window, scale);
    }
    static void SetAlpha(uint32_t window, float alpha)
    {
        if (spHooks != nullptr)
            spHooks->SetAlpha(window, alpha);
    }
    static void SetTexture(uint32_t window, uint32_t texture)
    {
        if (spHooks != nullptr)
            spHooks->SetTexture(window, texture);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
