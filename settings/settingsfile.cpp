#include "settings/settingsfile.h"

namespace qm {

std::vector<std::string> LoadSettings(const HostFiles& /*files*/, const std::string& /*path*/,
                                      ConversionOptions& /*options*/,
                                      const SettingsContext& /*context*/) {
  return {};
}

} // namespace qm
