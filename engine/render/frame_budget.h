// What one window frame may spend making textures and text bitmaps: past it, pictures and
// texts not made yet wait for the next frame, and the frame is not shown (the screen keeps the
// last whole frame), so a scene change is spread over frames instead of holding one.
#pragma once

namespace alefba::frame_budget {

// From now on, `seconds` of making (0: no limit, as off-screen draws and tests have).
void Start(double seconds);
// Whether this frame has a limit (a frame the window shows): pictures are then resampled on
// other threads and their textures made in a later frame.
bool Limited();
// Past the limit: what is not made yet waits.
bool Spent();
// Something that should have been drawn waited.
void Deferred();
bool AnyDeferred();

}  // namespace alefba::frame_budget
