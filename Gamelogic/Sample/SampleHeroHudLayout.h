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
// The sample game's line of the hero's health and tech points, on the
// upper screen.
inline constexpr const char* kStatsWindow = "HeroHudStats";

// The sample game's boss health bar across the upper screen below the
// points' line, clear of the hero: its element's window, the frame, the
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
inline constexpr const char* kBossBarName = "HeroHudBossBar";
inline constexpr const char* kBossBarClass = "HUDHealthBarDestroyer";
// The bar's fill speed, in values a second.
inline constexpr float kBossBarSpeed = 0.5f;

// The title's string, and the one the health and tech points' line shows
// before it is first written.
inline constexpr const char* kTitleString = "HeroHudTitleText";
inline constexpr const char* kStatsString = "HeroHudStatsText";

// The badge's stereo depth: how far its picture shifts between the eyes.
inline constexpr float kBadgeDepth = 0.05f;

} // namespace samplehero::hud
