// Texts a server sends for the child to see are bounded before they are stored or shown: a
// buggy or hostile answer of megabytes must cost no more than a long message would.
#pragma once

#include <cstddef>
#include <string>

namespace alefba {

// Far more than any message a screen holds (about 2000 Persian letters).
inline constexpr size_t kMaxServerTextBytes = 4096;

// `text` cut to at most `maxBytes`, at a whole UTF-8 character.
std::string CapServerText(const std::string& text, size_t maxBytes = kMaxServerTextBytes);

// The log line for a text that was cut ("" when it fits): what it was, its size and the bound.
std::string ServerTextCutNote(const std::string& what, const std::string& text,
                              size_t maxBytes = kMaxServerTextBytes);

}  // namespace alefba
