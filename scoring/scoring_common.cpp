/*
 * Holds the helpers the scoring behaviours share: key names, number text, field checks and star
 * display. The checks return an empty string when the field is fine, so a caller can pass the
 * first non-empty message on.
 */
#include "scoring/scoring_common.h"

#include <charconv>

namespace alefba {

std::string StarKey(int level) { return "c" + std::to_string(level); }

std::string FormatSeconds(float seconds) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, seconds);
  // to_chars writes no terminating zero, so the end pointer sets the length.
  return std::string(buf, r.ptr);
}

std::string CheckStoredKey(std::string_view field, const std::string& key) {
  if (key.empty())
    return "set \"" + std::string(field) + "\" to the stored key it names (such as \"c7\")";
  if (key.size() > 64)
    return "\"" + std::string(field) + "\" is a stored key; keep it under 64 characters";
  // Read as unsigned, the bytes of non-ASCII UTF-8 text are 0x80 or more and pass; as signed char
  // they could be negative and be refused.
  for (unsigned char c : key)
    if (c < 0x20)
      return "\"" + std::string(field) + "\" holds a control character; a stored key is plain text";
  return "";
}

void ShowStars(int stars, const ObjectRef& one, const ObjectRef& two, const ObjectRef& three,
               bool hideOthers) {
  const ObjectRef* refs[] = {&one, &two, &three};
  for (int i = 0; i < 3; ++i)
    if (GameObject* o = refs[i]->Get()) {
      // With 2 stars, indexes 0 and 1 are shown and index 2 is hidden or left alone.
      if (i < stars)
        o->SetActive(true);
      else if (hideOthers)
        o->SetActive(false);
    }
}

std::string CheckStarObjects(const ObjectRef& one, const ObjectRef& two, const ObjectRef& three) {
  const char* names[] = {"OneStar", "TwoStar", "ThreeStar"};
  const ObjectRef* refs[] = {&one, &two, &three};
  for (int i = 0; i < 3; ++i)
    if (!refs[i]->Get())
      return std::string("set \"") + names[i] + "\" to the star object it shows or hides";
  return "";
}

}  // namespace alefba
