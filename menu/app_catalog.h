// The maker's apps in each store: page addresses (and, for the other-app launcher, package
// names), indexed alike. Entry application_id - 1 is this app.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"

namespace alefba {

class AppCatalog : public Behaviour {
 public:
  static void Declare(Declarer<AppCatalog>& d);
  std::vector<std::string> mylinkGoogle;  // Google Play pages
  std::vector<std::string> myLinkBazar;   // Bazaar pages
  std::vector<std::string> MylinkMyket;   // Myket pages
  std::vector<std::string> packages;      // package names of the same apps

  // The entry at `index` of `list`, or "" outside it.
  static std::string Entry(const std::vector<std::string>& list, int index);
};

}  // namespace alefba
