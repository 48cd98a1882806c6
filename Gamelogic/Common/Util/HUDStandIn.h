// Stand-in: the HUD helper that holds one window, until the HUD framework
// lands. It records what it was told: the window it made or took by name,
// its rectangle, colour, flags and visibility.
#pragma once

#include <cstdint>

class HUDStandIn {
public:
    static constexpr uint32_t kNoWindow = 0xFFFFFFFFu;

    struct Rect {
        float mfX0;
        float mfY0;
        float mfX1;
        float mfY1;
    };
    struct Color {
        float mfR;
        float mfG;
        float mfB;
        float mfA;
    };

    // A new window under the display root.
    void Create(int32_t priority)
    {
        miPriority = priority;
        mbCreated = true;
        mbDestroyed = false;
    }
    // Takes the existing window of that name.
    void Init(uint32_t window) { muiWindow = window; }
    void SetSizeAndPos(const Rect& rect) { mRect = rect; }
    void SetColor(const Color& color, bool children)
    {
        mColor = color;
        mbColorChildren = children;
    }
    void SetFlag(uint32_t bits) { muiFlags |= bits; }
    void SetVisible(bool visible)
    {
        mbVisible = visible;
        ++muiVisibilityChanges;
    }
    void Destroy()
    {
        mbDestroyed = true;
        mbCreated = false;
    }

    uint32_t GetWindow() const { return muiWindow; }
    int32_t GetPriority() const { return miPriority; }
    bool IsCreated() const { return mbCreated; }
    bool IsDestroyed() const { return mbDestroyed; }
    const Rect& GetRect() const { return mRect; }
    const Color& GetColor() const { return mColor; }
    bool GetColorChildren() const { return mbColorChildren; }
    uint32_t GetFlags() const { return muiFlags; }
    bool IsVisible() const { return mbVisible; }
    uint32_t GetVisibilityChanges() const { return muiVisibilityChanges; }

private:
    uint32_t muiWindow = kNoWindow;
    int32_t miPriority = 0;
    Rect mRect{0.0f, 0.0f, 0.0f, 0.0f};
    Color mColor{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t muiFlags = 0;
    uint32_t muiVisibilityChanges = 0;
    bool mbColorChildren = false;
    bool mbCreated = false;
    bool mbDestroyed = false;
    bool mbVisible = false;
};
