// What the scoring behaviours share: the stored keys they agree on and their number texts.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace alefba {

inline constexpr const char* kCoinsKey = "coins";          // int, the child's coin total
inline constexpr const char* kHighscoreKey = "Highscore";  // Countdown (int) and score (float)
inline constexpr const char* kHealthKey = "Health";        // float, seconds left in a countdown
inline constexpr int kLevelCount = 56;                     // star keys "c1" to "c56"

// "c<level>": where the level timer keeps a level's stars.
std::string StarKey(int level);

// Seconds as the shortest text that reads back the same ("55", "12.35").
std::string FormatSeconds(float seconds);

// "" when `key` can name a stored setting, else what to write in the field `field`.
std::string CheckStoredKey(std::string_view field, const std::string& key);

// Shows the first `stars` of the three star objects; with `hideOthers` hides the rest, else
// leaves them as they are.
void ShowStars(int stars, const ObjectRef& one, const ObjectRef& two, const ObjectRef& three,
               bool hideOthers);

// "" when all three star objects are set, else which one to set.
std::string CheckStarObjects(const ObjectRef& one, const ObjectRef& two, const ObjectRef& three);

}  // namespace alefba
