/*
 * Registers the store-page and package lists for scenes to fill, and reads a list by index, giving
 * an empty text for an index outside it.
 */
#include "menu/app_catalog.h"

namespace alefba {

void AppCatalog::Declare(Declarer<AppCatalog>& d) {
  d.Field("mylinkGoogle", &AppCatalog::mylinkGoogle)
      .Field("myLinkBazar", &AppCatalog::myLinkBazar)
      .Field("MylinkMyket", &AppCatalog::MylinkMyket)
      .Field("packages", &AppCatalog::packages);
}
ALEFBA_COMPONENT(AppCatalog, "AppCatalog")

std::string AppCatalog::Entry(const std::vector<std::string>& list, int index) {
  return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : "";
}

}  // namespace alefba
