/*
 * Appends a line to a log text and trims whole lines off its front: with a bound of 5, "abc" and
 * then "de" leave "de" and its line break.
 */
#include "outreach/bounded_log.h"

namespace alefba {

void AppendBoundedLog(std::string& log, const std::string& line, size_t maxSize) {
  log += line;
  log += '\n';
  while (log.size() > maxSize) {
    size_t cut = log.find('\n');
    if (cut == std::string::npos) {
      log.clear();
      break;
    }
    log.erase(0, cut + 1);
  }
}

}  // namespace alefba
