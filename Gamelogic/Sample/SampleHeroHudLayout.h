// The HUD of the hero's fixture level, shared by the sample ROM (which
// writes its window library, font, style, string and textures) and the
// sample logic that shows it: on the lower screen a panel holding the
// game's text element (the level's title) and an emblem sprite, on the
// upper screen a badge element standing out of the screen by its depth.
#pragma once

#include <cstdint>

namespace samplehero::hud {

// Windows of the library; the title window carries the name the game's
// text element binds.
inline constexpr const char* kPanelWindow = "HeroHudPanel";
inline constexpr uint32_t kTitleWindow = 0xFBC610ECu;
inline constexpr const char* kEmblemWindow = "HeroHudEmblem";
inline constexpr const char* kBadgeWindow = "HeroHudBadge";
// The sample game's vitals on the upper screen, a composite HUD: its own
// window holding the health bar (a frame, the fill inside it that the
// health drives) and the tech points' counter beside it.
inline constexpr const char* kVitalsWindow = "HeroHudVitals";
inline constexpr const char* kHealthFrameWindow = "HeroHudHealthFrame";
inline constexpr const char* kHealthFillWindow = "HeroHudHealthFill";
inline constexpr const char* kTechWindow = "HeroHudTech";
// Where the vitals lie on the upper screen, in fractions of it, and the
// health bar's frame and the counter inside them, in fractions of them; the
// fill lies over the frame, inset by fractions of the frame (beside it, not
// inside it, since the composite's windows take their parent's colour).
inline constexpr float kVitalsLeft = 0.18f;
inline constexpr float kVitalsTop = 0.04f;
inline constexpr float kVitalsWidth = 0.8f;
inline constexpr float kVitalsHeight = 0.1f;
inline constexpr float kHealthFrameLeft = 0.0f;
inline constexpr float kHealthFrameTop = 0.25f;
inline constexpr float kHealthFrameWidth = 0.5f;
inline constexpr float kHealthFrameHeight = 0.5f;
inline constexpr float kHealthFillInsetX = 0.01f;
inline constexpr float kHealthFillInsetY = 0.2f;
inline constexpr float kTechLeft = 0.55f;
// How long the fill takes to slide to a new health, in seconds.
inline constexpr float kHealthSlideTime = 0.2f;

// The sample game's button prompt, low in the middle of the upper screen,
// in fractions of it: the game's prompt element's window (a dark panel)
// holding its text window.
inline constexpr float kPromptLeft = 0.15f;
inline constexpr float kPromptTop = 0.86f;
inline constexpr float kPromptWidth = 0.7f;
inline constexpr float kPromptHeight = 0.1f;

// The sample game's boss health bar across the upper screen below the
// vitals, clear of the hero: its element's window, the frame, the
// fill inside it and the marker at the fill's end.
inline constexpr const char* kBossBarWindow = "HeroHudBossBar";
inline constexpr const char* kBossBarFrameWindow = "HeroHudBossBarFrame";
inline constexpr const char* kBossBarFillWindow = "HeroHudBossBarFill";
inline constexpr const char* kBossBarMarkerWindow = "HeroHudBossBarMarker";
// Where it lies on the upper screen, in fractions of it.
inline constexpr float kBossBarLeft = 0.2f;
inline constexpr float kBossBarTop = 0.18f;
inline constexpr float kBossBarWidth = 0.6f;
inline constexpr float kBossBarHeight = 0.04f;

// The objects that run the HUD, and their logic classes.
inline constexpr const char* kTitleName = "HeroHudTitle";
inline constexpr const char* kBadgeName = "HeroHudBadge";
inline constexpr const char* kScreensName = "HeroHudScreens";
inline constexpr const char* kTitleClass = "HUDText";
inline constexpr const char* kBadgeClass = "SampleHeroBadge";
inline constexpr const char* kScreensClass = "SampleHeroHud";
inline constexpr const char* kStatsName = "HeroHudStats";
inline constexpr const char* kStatsClass = "SampleHeroStats";
inline constexpr const char* kVitalsName = "HeroHudVitals";
inline constexpr const char* kVitalsClass = "CompositeHUD";
inline constexpr const char* kPromptName = "HeroHudPrompt";
inline constexpr const char* kPromptClass = "HUDButtonPrompts";
inline constexpr const char* kBossBarName = "HeroHudBossBar";
inline constexpr const char* kBossBarClass = "HUDHealthBarDestroyer";
// The bar's fill speed, in values a second.
inline constexpr float kBossBarSpeed = 0.5f;

// The title's string, and the one the tech points' counter shows before it
// is first written.
inline constexpr const char* kTitleString = "HeroHudTitleText";
inline constexpr const char* kTechString = "HeroHudTechText";
// The prompt the civilian's zone asks for: the button that has him carry it.
inline constexpr const char* kCarryPromptString = "HeroHudCarryPrompt";

// The sample game's rush-back touch button on the lower screen, below the
// panel: a green box with its word; a tap stands in for the rush back's
// input. Its place in fractions of the lower screen; its object, the
// touch-button manager's, and their logic classes.
inline constexpr const char* kRushBackWindow = "HeroHudRushBack";
inline constexpr const char* kRushBackTextWindow = "HeroHudRushBackText";
inline constexpr const char* kRushBackString = "HeroHudRushBackWord";
inline constexpr float kRushBackLeft = 0.3f;
inline constexpr float kRushBackTop = 0.55f;
inline constexpr float kRushBackWidth = 0.4f;
inline constexpr float kRushBackHeight = 0.25f;
inline constexpr float kRushBackColour[4] = {0.1f, 0.55f, 0.2f, 1.0f};
inline constexpr const char* kRushBackName = "HeroHudRushBack";
inline constexpr const char* kRushBackClass = "InGameClickButton";
inline constexpr const char* kTouchManagerName = "HeroHudTouch";
inline constexpr const char* kTouchManagerClass = "ClickableHUDManager";

// The badge's stereo depth: how far its picture shifts between the eyes.
inline constexpr float kBadgeDepth = 0.05f;

} // namespace samplehero::hud
