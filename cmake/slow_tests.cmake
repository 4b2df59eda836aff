# Tests that take over a second (measured on an idle machine with `ctest -j1`), as a GoogleTest
# filter: they are labelled "slow", so `ctest -LE slow` is a quick run and `ctest -L slow` the rest.
set(ALEFBA_SLOW_TESTS_LIST
  VideoPlayerTest.*
  Clips/VideoPlayerBadClipTest.*
  VideoDecoderTest.*
  OnlineRoad.*
  HeadlessRun.*
  HeadlessScreenshots.*
  InstalledGame.*
  PreferenceStoreCrashTest.*
  Databases.*
  SiblingsOnARealServer.*
  LeaderBoardFrames.*
  HttpConnections.ATricklingClientIsCutOffWhileOthersAreServed
  HttpConnections.ManyClientsThatNeverReadHoldBoundedAnswersAndOthersAreServed
  WordLessons.*
  Lessons/LessonFrames.*
  Lessons/EveryLessonByHand.AFinishedLetterLeavesNoInkUntraced/*
  LargeScreens.*
  Scenes/WindowShapes.*
  ShippedScreens/TextContrast.*
  GameScenes/ScreenLayout.*
  ParentsGateInScenes.*
  Rating.*
  Narration.LettersThatSoundAlikeAreRefusedNamingBothFiles)
list(JOIN ALEFBA_SLOW_TESTS_LIST ":" ALEFBA_SLOW_TESTS)
