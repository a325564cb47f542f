#pragma once

#include "model/conversionoptions.h"
#include "platform/hostfiles.h"

#include <optional>
#include <string>
#include <vector>

namespace qm {

// The preset file of both front ends: quillmere.prs in the executable's Windows folder
// `exeFolder` (given without a trailing separator).
std::string PresetPath(const std::string& exeFolder);

// The encoder presets in the INI file at a Windows path: section "Presets" maps each name to its
// ffmpeg parameters, section "Extensions" to the extension of the encoded file. Nothing is
// cached: every read goes to the file and every write reaches it before returning. A missing
// file is an empty store. Writes replace the file whole and atomically; a failed one throws
// UserError "Unable to write to <path>" and leaves the earlier file as it was.
class PresetStore {
public:
  PresetStore(HostFiles& files, std::string path);

  const std::string& path() const { return m_path; }

  // The preset names in file order.
  std::vector<std::string> names() const;
  // Empty when the preset or its entry is absent.
  std::string parameters(const std::string& name) const;
  std::string extension(const std::string& name) const;

  // Stores the preset, replacing one of the same name in its place or adding it at the end.
  // A name the file cannot hold (empty; with "=" or a line break; starting with "[" or ";";
  // with a blank or tab at either end) or a value with a line break throws UserError and the
  // file is not touched.
  void save(const std::string& name, const std::string& parameters, const std::string& extension);
  // Removes the preset; a name that is not there leaves the file untouched.
  void remove(const std::string& name);

private:
  HostFiles& m_files;
  std::string m_path;
};

// The fill rule: the three preset boxes of `options` (Edit_coding_presets, Edit_Video_Extension,
// Edit_preset_name) from the preset at the selected index ComboBox_FF_codec of the preset list
// `items`; with nothing selected, all three become empty.
void fillPresetFields(ConversionOptions& options, const PresetStore& store,
                      const std::vector<std::string>& items);

// "Save New Preset": stores the three preset boxes of `options` as a preset. Afterwards no preset
// is selected and the boxes keep their texts. Returns the refreshed preset list.
std::vector<std::string> saveNewPreset(PresetStore& store, ConversionOptions& options);

struct PresetDeletion {
  std::vector<std::string> items; // the refreshed preset list
  // The text the preset box shows now: the first name of the list before the deletion; nothing
  // (the text stays) when that list was empty.
  std::optional<std::string> shownText;
};

// "Delete preset": removes the preset selected in `items` (nothing when none is selected).
// Afterwards no preset is selected and the three preset boxes keep their texts.
PresetDeletion deleteSelectedPreset(PresetStore& store, ConversionOptions& options,
                                    const std::vector<std::string>& items);

} // namespace qm
