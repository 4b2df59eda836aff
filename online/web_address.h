// Building backend addresses whose query values can never add, remove or change a key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace alefba {

// Keeps the unreserved bytes A-Z a-z 0-9 - . _ ~ and writes every other byte as %XX (upper
// case), so UTF-8 text goes byte by byte and a space becomes %20.
std::string PercentEncode(std::string_view utf8);

struct QueryPair {
  std::string key;
  std::string value;
};

// base + path + "?k=v&k=v" in the given order, keys and values percent-encoded. Exactly one '/'
// joins base and path; an empty value still sends "key="; no query adds no '?'. A path that
// already holds a '?' gets the pairs after an '&'.
std::string BuildAddress(std::string_view base, std::string_view path,
                         const std::vector<QueryPair>& query);

}  // namespace alefba
