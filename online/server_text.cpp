/*
 * Limits server texts by bytes without splitting a UTF-8 character, and words the matching log
 * note.
 */
#include "online/server_text.h"

namespace alefba {

std::string CapServerText(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // With maxBytes 3 and two two-byte letters, byte 3 continues a letter, so the cut moves back to
  // 2.
  size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::string ServerTextCutNote(const std::string& what, const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return "";
  return what + ": " + std::to_string(text.size()) + " bytes from the server, cut to the first " +
         std::to_string(CapServerText(text, maxBytes).size());
}

}  // namespace alefba
