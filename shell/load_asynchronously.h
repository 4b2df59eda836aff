// The progress load shared by the start-up scene, the lesson buttons and the activity controls:
// begin loading the scene, show the loading screen, and move the bar with the load.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/ui/ui_controls.h"

namespace alefba {

// The bar's reading for a load progress: the engine reports 0.9 once loading has finished.
inline float LoadBarValue(float progress) { return Clamp01(progress / 0.9f); }

// With `screenRequired` false (activity controls) a missing screen ends the routine after the
// load begins; the load still completes and the scene still switches.
Routine LoadAsynchronously(Engine& engine, std::string sceneName, ObjectRef loadingScreen,
                           Ref<Slider> slider, bool screenRequired = true);

}  // namespace alefba
