/*
 * Turns the name of a logic class into the function that creates it. One macro list is expanded
 * three times, into a cached hash word per class, the factory declarations and the table itself,
 * so the three cannot drift apart. During static initialisation GLGetLogicFn is installed as the
 * runtime's lookup; it hashes the requested name, walks the table comparing hashes, and tries the
 * sample classes when the table gives nothing. The table's own hashes are filled in by the lookups
 * that reach them, so gpAPIString must be ready by the first lookup but not at start-up.
 */
#include "Gamelogic/Main/GLLogicRegistry.h"

#include <atomic>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Gamelogic/Sample/SampleLogic.h"

namespace {

// One row of the table. Rows are constant, but the cached hash has to change after start-up, so a
// row holds a pointer to a word outside itself: the const of the row does not extend to what the
// pointer refers to.
struct RegistryEntry {
    // A string literal made from the class name in the list, so it lives as long as the program
    // and is terminated. Its spelling is the key: renaming a class in the list changes the hash
    // under which data must ask for it.
    const char* mpcName;
    // Refers to the suiCRC word of the same class. It holds GLLogicRegistry::kNotComputed until a
    // lookup first reaches the row and the name's hash from then on. It is atomic because several
    // threads may read and fill it at once.
    std::atomic<uint32_t>* mpuiId;
    // Null for a row listed as CLASS. A lookup that matches such a row returns null just as for an
    // unlisted name, and GLGetLogicFn then goes on to the sample classes. At present each row is
    // listed as BUILT, so each has a factory.
    GLInstanciateFn mFactory;
};

// Every logic class of the game, in lookup order. A class whose factory
// exists is listed as BUILT(Class) instead of CLASS(Class).
#define GL_LOGIC_CLASSES(CLASS, BUILT)                                                                                 \
    BUILT(StartupControl)                                                                                              \
    BUILT(NoHomeMenuHUD)                                                                                               \
    BUILT(DialogPlayer)                                                                                                \
    BUILT(SimpleVolumetricSoundSpline)                                                                                 \
    BUILT(DistanceMusicPlayer)                                                                                         \
    BUILT(EnvironmentManager)                                                                                          \
    BUILT(Light)                                                                                                       \
    BUILT(FXManager_deprecated)                                                                                        \
    BUILT(VOManager)                                                                                                   \
    BUILT(DebugTimeScaler)                                                                                             \
    BUILT(GameManager)                                                                                                 \
    BUILT(GameStateManager)                                                                                            \
    BUILT(HUDManager)                                                                                                  \
    BUILT(InputManagerBC)                                                                                              \
    BUILT(HUDTransitionScreen)                                                                                         \
    BUILT(GlobalLevelController)                                                                                       \
    BUILT(FX3dObj)                                                                                                     \
    BUILT(FXMatAnimWorld)                                                                                              \
    BUILT(VOLoadingPlayer)                                                                                             \
    BUILT(FXEmitterAnimationTime)                                                                                      \
    BUILT(HUDTempCutscene)                                                                                             \
    BUILT(MenuManager)                                                                                                 \
    BUILT(LightManager)                                                                                                \
    BUILT(FXManager)                                                                                                   \
    BUILT(FXHandleAnimationMessage)                                                                                    \
    BUILT(TimeScaleManager)                                                                                            \
    BUILT(TimeScaleRequest)                                                                                            \
    BUILT(FXMatSwapper)                                                                                                \
    BUILT(FXFogUtil)                                                                                                   \
    BUILT(DialogManager)                                                                                               \
    BUILT(MenuToggle)                                                                                                  \
    BUILT(FXDecalManager)                                                                                              \
    BUILT(PathfindingConflictManager)                                                                                  \
    BUILT(PathfindingManager)                                                                                          \
    BUILT(SimpleLight)                                                                                                 \
    BUILT(NonSelectableMenuItem)                                                                                       \
    BUILT(InGameClickButton)                                                                                           \
    BUILT(HUDSettingsControls_Mid)                                                                                     \
    BUILT(HUDPopupManager)                                                                                             \
    BUILT(GoToMenu)                                                                                                    \
    BUILT(MoviePlayer)                                                                                                 \
    BUILT(PersistanceManager)                                                                                          \
    BUILT(CheatsManagerKVR300)                                                                                         \
    BUILT(FXEnvMatAnimChaining)                                                                                        \
    BUILT(VolumeManager)                                                                                               \
    BUILT(FrameByFrameManager)                                                                                         \
    BUILT(FreeCam)                                                                                                     \
    BUILT(FXEmitterLight)                                                                                              \
    BUILT(HUDCheckpoint)                                                                                               \
    BUILT(StreetPassControl)                                                                                           \
    BUILT(HUDAnimHelper)                                                                                               \
    BUILT(BaseMenuItem)                                                                                                \
    BUILT(InputEventHelper)                                                                                            \
    BUILT(ExternTimer)                                                                                                 \
    BUILT(SimpleVolumetricSoundZone)                                                                                   \
    BUILT(SimpleVolumetricSoundCylinder)                                                                               \
    BUILT(SimpleVolumetricSoundSphere)                                                                                 \
    BUILT(RedirectionObj)                                                                                              \
    BUILT(FXEmitter_deprecated)                                                                                        \
    BUILT(FXSplashOnCamera)                                                                                            \
    BUILT(InGameListener)                                                                                              \
    BUILT(BaseMenu)                                                                                                    \
    BUILT(LevelStreamingManager)                                                                                       \
    BUILT(AudioCuePlayer_deprecated)                                                                                   \
    BUILT(CameraTransition)                                                                                            \
    BUILT(CompositeHUD)                                                                                                \
    BUILT(BaseWindowComponentObj)                                                                                      \
    BUILT(FileManager)                                                                                                 \
    BUILT(HUDSettingsAudio_Mid)                                                                                        \
    BUILT(HUDSaving)                                                                                                   \
    BUILT(CameraHolder)                                                                                                \
    BUILT(CameraManager)                                                                                               \
    BUILT(StressTester)                                                                                                \
    BUILT(SubtitleManager)                                                                                             \
    BUILT(TimeStamp)                                                                                                   \
    BUILT(MenuCustomValueChanger)                                                                                      \
    BUILT(HUDText)                                                                                                     \
    BUILT(FXEmitter)                                                                                                   \
    BUILT(ManagedLight)                                                                                                \
    BUILT(SkyLight)                                                                                                    \
    BUILT(HUDLoadingScreen)                                                                                            \
    BUILT(FXPhysicObjectSpawner)                                                                                       \
    BUILT(AudioManager)                                                                                                \
    BUILT(LevelManager)                                                                                                \
    BUILT(RumbleManager)                                                                                               \
    BUILT(ZoneManager)                                                                                                 \
    BUILT(HUDWindowManager)                                                                                            \
    BUILT(MusicManager)                                                                                                \
    BUILT(FXMultiMaterialsManager)                                                                                     \
    BUILT(Checkpoint)                                                                                                  \
    BUILT(HUDSettingsMenu_Mid)                                                                                         \
    BUILT(AmbianceManager)                                                                                             \
    BUILT(FXSimpleInZoneSpawner)                                                                                       \
    BUILT(BaseLevelControl)                                                                                            \
    BUILT(HUDButtonHelper)                                                                                             \
    BUILT(CutscenePlayer)                                                                                              \
    BUILT(StartupControlKVR300)                                                                                        \
    BUILT(MenuNumericValueSlider)                                                                                      \
    BUILT(FXNearFadeChanger)                                                                                           \
    BUILT(FXMovingObject)                                                                                              \
    BUILT(ClickableHUD)                                                                                                \
    BUILT(ClickableHUDManager)                                                                                         \
    BUILT(AchievementManager)                                                                                          \
    BUILT(FXListenerDistance)                                                                                          \
    BUILT(SaveGameManager)                                                                                             \
    BUILT(CutscenePlayerRedirector)                                                                                    \
    BUILT(Cursor)                                                                                                      \
    BUILT(AmbiancePlayer)                                                                                              \
    BUILT(BaseMenuWithTabs)                                                                                            \
    BUILT(UnlockablesManager)                                                                                          \
    BUILT(SequenceGraph)                                                                                               \
    BUILT(SimpleAnimatedMenuItem)                                                                                      \
    BUILT(HUDSettings3DS)                                                                                              \
    BUILT(HUDMiniLoading)                                                                                              \
    BUILT(HUDCredits)                                                                                                  \
    BUILT(AudioEvidenceManager)                                                                                        \
    BUILT(AudioEventLauncher)                                                                                          \
    BUILT(FXLightAnimated)                                                                                             \
    BUILT(UpgradeManager)                                                                                              \
    BUILT(PostFXInitializer)                                                                                           \
    BUILT(PostFXManager)                                                                                               \
    BUILT(ResourceListLoader)                                                                                          \
    BUILT(HUDAudioEvidence_Mid)                                                                                        \
    BUILT(HUDDebugLevelSelection)                                                                                      \
    BUILT(CacheManager)                                                                                                \
    BUILT(HUDExtras_Mid)                                                                                               \
    BUILT(HUDFigurines_Mid)                                                                                            \
    BUILT(FrontScreenControl_Mid)                                                                                      \
    BUILT(HUDMainMenu_Mid)                                                                                             \
    BUILT(HUDValidation_Mid)                                                                                           \
    BUILT(HUDStartScreen_Mid)                                                                                          \
    BUILT(HUDSaveSelect_Mid)                                                                                           \
    BUILT(HUDDifficultySelection)                                                                                      \
    BUILT(HUDAlternativeSuit_Mid)                                                                                      \
    BUILT(HUDConceptArt_Mid)                                                                                           \
    BUILT(LegalControl)                                                                                                \
    BUILT(LegalScreen)                                                                                                 \
    BUILT(DroneHeavy)                                                                                                  \
    BUILT(DroneStriker)                                                                                                \
    BUILT(AlertGraph)                                                                                                  \
    BUILT(BaseEnemiesControl)                                                                                          \
    BUILT(ThreeWayFightManager)                                                                                        \
    BUILT(PatrolInteractionObj)                                                                                        \
    BUILT(EnemyHumanHybrid)                                                                                            \
    BUILT(ThreeWayFightZone)                                                                                           \
    BUILT(TokenManager)                                                                                                \
    BUILT(SentinelAlpha)                                                                                               \
    BUILT(EnemyHumanRange)                                                                                             \
    BUILT(EnemyHumanBrawler)                                                                                           \
    BUILT(SentinelBeta)                                                                                                \
    BUILT(SquadDeathTrigger)                                                                                           \
    BUILT(CombatSlotManager)                                                                                           \
    BUILT(SquadManager)                                                                                                \
    BUILT(TurretGatlingGun)                                                                                            \
    BUILT(EnemiesSpawner)                                                                                              \
    BUILT(ProximityTrigger)                                                                                            \
    BUILT(HUDComboInput)                                                                                               \
    BUILT(HUD_Mid_PhotoGallery)                                                                                        \
    BUILT(HUDRewards)                                                                                                  \
    BUILT(SequenceTrigger)                                                                                             \
    BUILT(StunHoldProjectile)                                                                                          \
    BUILT(HUDMoreInfo)                                                                                                 \
    BUILT(QTETrigger)                                                                                                  \
    BUILT(DamageSurface)                                                                                               \
    BUILT(SimpleHaloGameplayObj)                                                                                       \
    BUILT(CutsceneHitRedirectorObj)                                                                                    \
    BUILT(HUDLevelSelectionMap)                                                                                        \
    BUILT(HUDObjectiveCounter)                                                                                         \
    BUILT(CombatTableManager)                                                                                          \
    BUILT(CompositeObject)                                                                                             \
    BUILT(DamageSurfaceManager)                                                                                        \
    BUILT(HumanBackPack)                                                                                               \
    BUILT(VOPickerManager)                                                                                             \
    BUILT(CameraShoulder)                                                                                              \
    BUILT(CameraWallCrawlSpline)                                                                                       \
    BUILT(FXTargetting)                                                                                                \
    BUILT(CameraRail)                                                                                                  \
    BUILT(CameraEndCutscene)                                                                                           \
    BUILT(FXEnvForceFieldManager)                                                                                      \
    BUILT(RandomTrigger)                                                                                               \
    BUILT(Rope)                                                                                                        \
    BUILT(PhotoManager)                                                                                                \
    BUILT(SectionController)                                                                                           \
    BUILT(ApartmentObjectComputer)                                                                                     \
    BUILT(Collectible)                                                                                                 \
    BUILT(HUDInGameTimer_Mid)                                                                                          \
    BUILT(HUD_Mid_UpgradeBase)                                                                                         \
    BUILT(CameraViewTrigger)                                                                                           \
    BUILT(HealthManager)                                                                                               \
    BUILT(ApartmentObjectTV)                                                                                           \
    BUILT(ApartmentObjectBellam)                                                                                       \
    BUILT(PointOfInterest)                                                                                             \
    BUILT(PlayerHelper)                                                                                                \
    BUILT(ApartmentObjectExit)                                                                                         \
    BUILT(HUDContextualAction)                                                                                         \
    BUILT(CounterTrigger)                                                                                              \
    BUILT(MapPOI_CarChase)                                                                                             \
    BUILT(CameraFocus)                                                                                                 \
    BUILT(BulletManager)                                                                                               \
    BUILT(CameraFocusAdvance)                                                                                          \
    BUILT(HUDCustomText)                                                                                               \
    BUILT(HUD_Mid_Skype)                                                                                               \
    BUILT(CurrencyManager)                                                                                             \
    BUILT(AntiWebRushZone)                                                                                             \
    BUILT(HUD_Mid_UpgradeWebTech)                                                                                      \
    BUILT(UserInputTrigger)                                                                                            \
    BUILT(CameraCutsceneWithControl)                                                                                   \
    BUILT(DetectorBeam)                                                                                                \
    BUILT(HUDLowHealth)                                                                                                \
    BUILT(Door)                                                                                                        \
    BUILT(EnvironmentDestructible)                                                                                     \
    BUILT(DamageObject)                                                                                                \
    BUILT(InteractiveObject)                                                                                           \
    BUILT(MapPOI_XtremeReporter)                                                                                       \
    BUILT(CameraDuoFocus)                                                                                              \
    BUILT(RelayTrigger)                                                                                                \
    BUILT(ComplexRelayTrigger)                                                                                         \
    BUILT(CameraRubberBand)                                                                                            \
    BUILT(LaserVisual)                                                                                                 \
    BUILT(HUDPrompt3D)                                                                                                 \
    BUILT(ChunkHelper)                                                                                                 \
    BUILT(ResumeGame)                                                                                                  \
    BUILT(Computer)                                                                                                    \
    BUILT(CameraSubjectiveView)                                                                                        \
    BUILT(VOTrigger)                                                                                                   \
    BUILT(DoTManager)                                                                                                  \
    BUILT(WebRope)                                                                                                     \
    BUILT(OnSpawnTrigger)                                                                                              \
    BUILT(DelayedHitManager)                                                                                           \
    BUILT(ArkelSenseTingle)                                                                                            \
    BUILT(InteractiveLookAt)                                                                                           \
    BUILT(CameraFix)                                                                                                   \
    BUILT(ReturnToFrontScreen)                                                                                         \
    BUILT(ZoneTrigger)                                                                                                 \
    BUILT(CrawlSplineManager)                                                                                          \
    BUILT(HUD_Mid_Objective)                                                                                           \
    BUILT(CameraFollowBoneAdvanced)                                                                                    \
    BUILT(Circle_MiniGame)                                                                                             \
    BUILT(Antenna_MiniGame)                                                                                            \
    BUILT(CameraSpline)                                                                                                \
    BUILT(WallCrawlSpline)                                                                                             \
    BUILT(AoeManager)                                                                                                  \
    BUILT(HUDInformation)                                                                                              \
    BUILT(PlayerManager)                                                                                               \
    BUILT(Simple3DObjAnimated)                                                                                         \
    BUILT(FlowChoiceTrigger)                                                                                           \
    BUILT(StreamingCheckTrigger)                                                                                       \
    BUILT(TempObject)                                                                                                  \
    BUILT(GnawerRat)                                                                                                   \
    BUILT(UserInputTriggerManager)                                                                                     \
    BUILT(TimerTrigger)                                                                                                \
    BUILT(HUDButtonPrompts)                                                                                            \
    BUILT(CameraWallCrawlSpline180)                                                                                    \
    BUILT(HUDGoalReminder)                                                                                             \
    BUILT(PhotoChallenge)                                                                                              \
    BUILT(NumPad_MiniGame)                                                                                             \
    BUILT(SimpleProjectile)                                                                                            \
    BUILT(DestructibleChunk)                                                                                           \
    BUILT(DynamicNavMeshGroupChange)                                                                                   \
    BUILT(RestartLevel)                                                                                                \
    BUILT(PauseMenuControl)                                                                                            \
    BUILT(PhotoSubjectManager)                                                                                         \
    BUILT(CameraRenderToTexture)                                                                                       \
    BUILT(PickableManager)                                                                                             \
    BUILT(AnimatedObject)                                                                                              \
    BUILT(DestructibleChunkManager)                                                                                    \
    BUILT(MapPOI_Antenna)                                                                                              \
    BUILT(PackageController)                                                                                           \
    BUILT(HealthEventManager)                                                                                          \
    BUILT(FreeHostage_MiniGame)                                                                                        \
    BUILT(PlayerEmotionManager)                                                                                        \
    BUILT(MapPOI_LevelLoad)                                                                                            \
    BUILT(HUD_Mid_UpgradeOrganic)                                                                                      \
    BUILT(DebugGameText)                                                                                               \
    BUILT(CooldownManager)                                                                                             \
    BUILT(DifficultyTrigger)                                                                                           \
    BUILT(MapPOI_FlyingCollectible)                                                                                    \
    BUILT(GooeyProjectile)                                                                                             \
    BUILT(Simple3DObj)                                                                                                 \
    BUILT(CollectibleCounter)                                                                                          \
    BUILT(HUD_3DS_LowerScreen)                                                                                         \
    BUILT(OneLinerManager)                                                                                             \
    BUILT(ObjectiveTracker)                                                                                            \
    BUILT(TipsManager)                                                                                                 \
    BUILT(PettyCrimeManagerMid)                                                                                        \
    BUILT(ForceField)                                                                                                  \
    BUILT(HUD_Mid_Upgrade)                                                                                             \
    BUILT(Smartphone)                                                                                                  \
    BUILT(HUDNotification)                                                                                             \
    BUILT(HUDPauseMenu)                                                                                                \
    BUILT(HUD_Mid_Progression)                                                                                         \
    BUILT(DynamicTextureManager)                                                                                       \
    BUILT(HUDComboMeter_Mid)                                                                                           \
    BUILT(BaseGameplayControl)                                                                                         \
    BUILT(InteractiveWRCombatObjectManager)                                                                            \
    BUILT(Camera1st)                                                                                                   \
    BUILT(TipsPlayer)                                                                                                  \
    BUILT(MultiTargetManager)                                                                                          \
    BUILT(ProjectileStore)                                                                                             \
    BUILT(MapPOI_Trigger)                                                                                              \
    BUILT(GooeyPool)                                                                                                   \
    BUILT(GnawerRatManager)                                                                                            \
    BUILT(IfTaskCompleteTrigger)                                                                                       \
    BUILT(HUD_Mid_NewYorkThoughts)                                                                                     \
    BUILT(PostFXIntervalActivator)                                                                                     \
    BUILT(RescueChoiceTrigger)                                                                                         \
    BUILT(CameraFollowBone)                                                                                            \
    BUILT(SimpleScriptedEvents)                                                                                        \
    BUILT(ApartmentController)                                                                                         \
    BUILT(Camera3rd)                                                                                                   \
    BUILT(WebshotTarget)                                                                                               \
    BUILT(PhotoChallengeManager)                                                                                       \
    BUILT(DetectionManager)                                                                                            \
    BUILT(SimpleCamMoment)                                                                                             \
    BUILT(Fan)                                                                                                         \
    BUILT(AlertManager)                                                                                                \
    BUILT(CrawlWallIdleTransition)                                                                                     \
    BUILT(BaseVantorControl)                                                                                           \
    BUILT(ButtonMashable)                                                                                              \
    BUILT(Camera3rdCrawlCeiling)                                                                                       \
    BUILT(Vantor)                                                                                                      \
    BUILT(CameraVerticalPerch)                                                                                         \
    BUILT(CameraPhotoChallenge)                                                                                        \
    BUILT(CameraJump)                                                                                                  \
    BUILT(CrawlWallIdleTransitionManager)                                                                              \
    BUILT(CameraCombatDirector)                                                                                        \
    BUILT(CameraWebRushSelectorWallIdle)                                                                               \
    BUILT(LedgeRunManager)                                                                                             \
    BUILT(SubjectiveViewControl)                                                                                       \
    BUILT(WebRushScripted)                                                                                             \
    BUILT(WebRushGhostManager)                                                                                         \
    BUILT(CameraWebSwing)                                                                                              \
    BUILT(CameraFall)                                                                                                  \
    BUILT(ForcedAerialFallZone)                                                                                        \
    BUILT(FXWebRushSelectorIndoor)                                                                                     \
    BUILT(CameraWebRushSelector)                                                                                       \
    BUILT(CameraCrawl)                                                                                                 \
    BUILT(VantorCustomAnim)                                                                                            \
    BUILT(CameraWebRushSelectorCrawl)                                                                                  \
    BUILT(CameraWallRunDestroyer)                                                                                      \
    BUILT(CameraInteractiveCutscene)                                                                                   \
    BUILT(CameraMiniBoss)                                                                                              \
    BUILT(CameraCrawlOut)                                                                                              \
    BUILT(LedgeRunSpline)                                                                                              \
    BUILT(HUDPhotoSingleFeedback)                                                                                      \
    BUILT(CameraWebRushBack)                                                                                           \
    BUILT(Camera3rdCrawl)                                                                                              \
    BUILT(WebRushScriptedEditor)                                                                                       \
    BUILT(CameraPerch)                                                                                                 \
    BUILT(CameraPhoto)                                                                                                 \
    BUILT(ContextualGhostManager)                                                                                      \
    BUILT(Camera3rdCombat)                                                                                             \
    BUILT(HUDPhotoTimedSequenceReview)                                                                                 \
    BUILT(CameraWallIdle)                                                                                              \
    BUILT(SuitManager)                                                                                                 \
    BUILT(CameraMovingPerch)                                                                                           \
    BUILT(WebRushControlZone)                                                                                          \
    BUILT(StagedEvent)                                                                                                 \
    BUILT(CameraWebRushSelector1stPerson)                                                                              \
    BUILT(CameraWebShotGround)                                                                                         \
    BUILT(BackpackDropZone)                                                                                            \
    BUILT(CameraLedgeRun)                                                                                              \
    BUILT(CameraWebRush)                                                                                               \
    BUILT(RadivaHitFeedback)                                                                                           \
    BUILT(CameraWallRun)                                                                                               \
    BUILT(CameraGround)                                                                                                \
    BUILT(SwingControlZone)                                                                                            \
    BUILT(ArkelTrackerSpline)                                                                                          \
    BUILT(RadIvaHunterControl)                                                                                         \
    BUILT(Saurian)                                                                                                     \
    BUILT(Gnawer)                                                                                                      \
    BUILT(Tusker)                                                                                                      \
    BUILT(CatBurglar)                                                                                                  \
    BUILT(Piranha)                                                                                                     \
    BUILT(Skink)                                                                                                       \
    BUILT(Stingtail)                                                                                                   \
    BUILT(ExoDorrik)                                                                                                   \
    BUILT(ProtoBoss)                                                                                                   \
    BUILT(HUDHealthBarDestroyer)                                                                                       \
    BUILT(Hunter)                                                                                                      \
    BUILT(HunterControl)                                                                                               \
    BUILT(Destroyer03)                                                                                                 \
    BUILT(MatAnimProgressFX)                                                                                           \
    BUILT(BossShockwave)                                                                                               \
    BUILT(WaypointManager)                                                                                             \
    BUILT(Destroyer02Mid)                                                                                              \
    BUILT(CameraSaurian)                                                                                               \
    BUILT(BossCameraDirector)                                                                                          \
    BUILT(VigilanteControl)

// Makes one variable per class by joining the prefix and the name: Light becomes suiCRCLight. The
// semicolon is part of the macro because the list puts nothing between its items. A class listed
// twice would define the same variable twice, so a duplicate stops the build instead of adding a
// second row that no lookup would reach.
#define GL_LOGIC_CACHE_WORD(Class) std::atomic<uint32_t> suiCRC##Class{GLLogicRegistry::kNotComputed};
// Declares the factory by name only, so this source can refer to the classes without including
// their headers. For MatAnimProgressFX it gives the same declaration as the end of that class's
// header. The parameter types must agree with the definition: with different ones this would
// declare another overload, which nothing defines, and linking would fail.
#define GL_LOGIC_DECLARE_FACTORY(Class) BaseObject* GLInstanciate##Class(const BaseArgs*, uint32_t*, uint32_t*);
// The row for a class without a factory: it keeps its place, name and hash word, but its factory
// is null. The closing comma belongs to the macro so that the expanded rows can stand one after
// another as an array initialiser, where a comma after the last one is allowed.
#define GL_LOGIC_ENTRY(Class) {#Class, &suiCRC##Class, nullptr},
// The row for a class with a factory. Light, for example, gives the string "Light", the address of
// suiCRCLight and the address of GLInstanciateLight. Taking that address makes the function
// necessary, so a class marked BUILT without a definition of its factory fails at link time and
// not when a level asks for it.
#define GL_LOGIC_ENTRY_BUILT(Class) {#Class, &suiCRC##Class, &GLInstanciate##Class},
// Expands to nothing and fills the CLASS place when the factories are declared, since a class
// listed that way has no factory to declare.
#define GL_LOGIC_NOTHING(Class)

// The first expansion gives both kinds of class a hash word, because both kinds get a row and are
// compared by hash. It has to come before the table, which takes the addresses of these words. The
// unnamed namespace keeps the several hundred names private to this source.
GL_LOGIC_CLASSES(GL_LOGIC_CACHE_WORD, GL_LOGIC_CACHE_WORD)

} // namespace

// The second expansion stands between the two unnamed namespaces on purpose. The factories are
// global functions defined beside their classes; declared inside the namespace they would be
// different functions, local to this source and without a body, and the table would refer to
// those.
GL_LOGIC_CLASSES(GL_LOGIC_NOTHING, GL_LOGIC_DECLARE_FACTORY)

namespace {

// The third expansion builds the table. Rows follow the list, so StartupControl has index 0,
// NoHomeMenuHUD 1 and DialogPlayer 2, and the index functions at the end use these positions. A
// row consists only of constant addresses, so the table is filled before any start-up code runs,
// and a lookup made during static initialisation finds it complete.
const RegistryEntry skEntries[] = {GL_LOGIC_CLASSES(GL_LOGIC_ENTRY, GL_LOGIC_ENTRY_BUILT)};
// Ties the table to the count in the header. The index functions check against kClassCount and not
// against the array, so a count too high would let them read past the end and one too low would
// hide the last rows. Adding a class therefore takes a line in the list, a matching count and, for
// BUILT, a factory.
static_assert(sizeof(skEntries) / sizeof(skEntries[0]) == GLLogicRegistry::kClassCount);

// The logic runtime finds the game's classes through the registry.
const bool sbLookupInstalled = [] {
    // Runs once, while this source's variables are initialised, and sets nothing but the function
    // pointer. No name is hashed here, so the string API does not have to exist yet. A lookup
    // through the pointer works only after this initialiser has run.
    gGetLogicFn = &GLGetLogicFn;
    // The value itself carries no information; an initialiser has to yield something, and this is
    // what lets the assignment above run before normal code starts.
    return true;
}();

} // namespace

// The sample ROM's own classes come after the game's list.
GLInstanciateFn GLGetLogicFn(const char* className)
{
    // The requested name is hashed once and the table is then searched by number. The game's list
    // is asked first, so a sample class with the same name as a listed class that has a factory is
    // not reached. BossCameraDirector, for instance, matches the last row but one and its factory
    // is returned without the sample lookup being called.
    const GLInstanciateFn factory = GLLogicRegistry::FindListed(GLLogicRegistry::ComputeClassId(className));
    // The sample lookup receives the name as it was passed in, not the hash and not the shortened
    // copy. Whatever it answers is the final result, so this is also where a name unknown to the
    // game's list is settled.
    return factory != nullptr ? factory : GLGetSampleLogicFn(className);
}

// The name is hashed from a terminated copy of at most kMaxNameLength
// characters: a field that is not terminated is read no further.
uint32_t GLLogicRegistry::ComputeClassId(const char* className)
{
    // The buffer has one character more than the limit and starts as all zeros. strncpy writes no
    // terminator when the source is as long as the limit or longer, so the last element, which the
    // copy never touches, ends the string. A name five characters over the limit fills all places
    // but that one and loses its last five characters.
    char name[kMaxNameLength + 1] = {};
    // A null name skips the copy and is hashed as an empty string, so the function returns an id
    // for it as well. For a shorter name strncpy stops reading at the terminator and fills the
    // rest with zeros.
    if (className != nullptr)
        std::strncpy(name, className, kMaxNameLength);
    // Requested names and table names both pass through here, so the cut at the limit, and any
    // treatment of the characters by the hash, applies equally to both sides. Two names that
    // differ only beyond the limit get the same id. This call is the reason the string API has to
    // be set before the first lookup.
    return gpAPIString->GenerateCRC(name);
}

// An entry's hash is computed the first time a lookup reaches it. Threads
// that race on one entry compute and store the same value.
GLInstanciateFn GLLogicRegistry::FindListed(uint32_t id)
{
    // The search goes through the rows in list order and ends at the first match, so its cost
    // depends on the position in the list. If the first lookup is for DialogPlayer, at index 2,
    // three hashes are computed and kept. A lookup for Light, at index 6, then reuses those three
    // and computes four more. A name that is not listed visits each row and so fills every word
    // that is still empty.
    for (const RegistryEntry& entry : skEntries) {
        // Relaxed order is enough because the word stands alone: no other data is made visible
        // through it, and the names and factories it belongs to are constant. A thread sees either
        // the marker or the finished hash, and both lead to the right result.
        uint32_t entryId = entry.mpuiId->load(std::memory_order_relaxed);
        // The marker shares its range with real hashes. A name whose hash happened to equal it
        // would be hashed again on each visit, but would still be found, because the comparison
        // below uses the local value and does not treat the marker as a mismatch.
        if (entryId == kNotComputed) {
            // The same function that produced the requested id is used here. Computing this hash
            // any other way, for example without the length limit, could make a long class name
            // impossible to find.
            entryId = ComputeClassId(entry.mpcName);
            // A plain store is enough, with no compare and exchange: if two threads arrive
            // together, the second write replaces a value with an equal one. The comparison below
            // goes on with the local copy and does not read the word again.
            entry.mpuiId->store(entryId, std::memory_order_relaxed);
        }
        // Only the hashes are compared, never the text, so the listed names must have hashes that
        // differ from one another. If two were equal, the earlier row would be returned and the
        // later one could not be reached. A match ends the search even when the row's factory is
        // null.
        if (entryId == id)
            return entry.mFactory;
    }
    // No row matched. The caller cannot tell this null from that of a matching row without a
    // factory, and GLGetLogicFn treats both the same way.
    return nullptr;
}

// Gives the name at a position in list order. No row has a null name, so null means past the end,
// and a caller can count up from 0 until it gets null to visit the whole list.
const char* GLLogicRegistry::GetClassName(uint32_t index)
{
    // The index is unsigned, so one comparison covers both ends: a -1 passed by mistake arrives as
    // 4294967295 and gives null like any other index past the list.
    return index < kClassCount ? skEntries[index].mpcName : nullptr;
}

// Null has two meanings here: the index is past the end, or the row was listed as CLASS.
// GetClassName tells them apart for the same index, since it gives a name in the second case. The
// factory is only returned, not called, and the search by hash plays no part.
GLInstanciateFn GLLogicRegistry::GetFactory(uint32_t index)
{
    return index < kClassCount ? skEntries[index].mFactory : nullptr;
}

// Gives direct access to the hash word that FindListed uses, not a copy. Before a lookup has
// reached the row it reads as kNotComputed. Storing kNotComputed makes the next lookup that gets
// there compute the hash again, while storing any other number makes the class answer to that
// number instead of its own name.
std::atomic<uint32_t>& GLLogicRegistry::CachedId(uint32_t index)
{
    // A reference has no null to return, so an index past the list cannot be reported to the
    // caller as in the two functions above. Staying below kClassCount is a condition the caller
    // has to meet.
    BU_ASSERT(index < kClassCount, "registry entry past the list");
    // The row is constant but the word it points to is not, which is why a reference that can be
    // written to may be returned from a constant table. The word is a variable of this source with
    // static lifetime, so the reference stays valid while the program runs.
    return *skEntries[index].mpuiId;
}
