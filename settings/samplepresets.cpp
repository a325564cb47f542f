#include "settings/samplepresets.h"

#include "platform/linebuffer.h"

namespace qm {

bool placeSamplePresets(HostFiles& files, const std::string& presetPath) {
  if (files.exists(presetPath)) {
    return false;
  }
  files.writeLines(presetPath, LineBuffer::fromText(samplePresetText()));
  return true;
}

} // namespace qm
