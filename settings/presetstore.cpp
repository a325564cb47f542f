#include "settings/presetstore.h"

#include "platform/codepage.h"
#include "platform/error.h"
#include "settings/settingsio.h"

namespace qm {
namespace {

const char* const kPresets = "Presets";
const char* const kExtensions = "Extensions";

// Each of these names would be read back as another name, or not as a preset at all.
void checkName(const std::string& name) {
  const std::string quoted = "The preset name \"" + name + "\" ";
  if (name.empty()) {
    throw UserError("The preset name is empty: enter a name for the new preset.");
  }
  if (settingsio::holdsLineBreak(name)) {
    throw UserError("The preset name cannot contain a line break.");
  }
  // The file is read back as ANSI text when it is not UTF-8, which would change such a name.
  if (!isUtf8(name)) {
    throw UserError("The preset name cannot hold bytes that are not UTF-8 text.");
  }
  if (name.find('=') != std::string::npos) {
    throw UserError(quoted + "cannot contain \"=\".");
  }
  if (name.front() == '[' || name.front() == ';') {
    throw UserError(quoted + "cannot start with \"" + name.front() + "\".");
  }
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  if (isBlank(name.front()) || isBlank(name.back())) {
    throw UserError(quoted + "cannot start or end with a blank.");
  }
}

void checkValue(const std::string& value, const std::string& what) {
  if (settingsio::holdsLineBreak(value)) {
    throw UserError("The preset " + what + " cannot contain a line break.");
  }
  if (!isUtf8(value)) {
    throw UserError("The preset " + what + " cannot hold bytes that are not UTF-8 text.");
  }
}

} // namespace

std::string PresetPath(const std::string& exeFolder) {
  return settingsio::fileInFolder(exeFolder, "quillmere.prs");
}

PresetStore::PresetStore(HostFiles& files, std::string path)
    : m_files(files), m_path(std::move(path)) {}

std::vector<std::string> PresetStore::names() const {
  return settingsio::readIni(m_files, m_path).keys(kPresets);
}

std::string PresetStore::parameters(const std::string& name) const {
  return settingsio::readIni(m_files, m_path).readString(kPresets, name, "");
}

std::string PresetStore::extension(const std::string& name) const {
  return settingsio::readIni(m_files, m_path).readString(kExtensions, name, "");
}

void PresetStore::save(const std::string& name, const std::string& parameters,
                       const std::string& extension) {
  checkName(name);
  checkValue(parameters, "parameters");
  checkValue(extension, "extension");
  IniFile ini = settingsio::readIni(m_files, m_path);
  ini.writeString(kPresets, name, parameters);
  ini.writeString(kExtensions, name, extension);
  settingsio::writeIni(m_files, m_path, ini);
}

void PresetStore::remove(const std::string& name) {
  IniFile ini = settingsio::readIni(m_files, m_path);
  bool changed = false;
  // A hand-edited file may hold a name twice; the later entry would come back otherwise.
  for (const char* section : {kPresets, kExtensions}) {
    while (!name.empty() && ini.value(section, name)) {
      ini.deleteKey(section, name);
      changed = true;
    }
  }
  if (changed) {
    settingsio::writeIni(m_files, m_path, ini);
  }
}

void fillPresetFields(ConversionOptions& options, const PresetStore& store,
                      const std::vector<std::string>& items) {
  const int index = options.ComboBox_FF_codec;
  const std::string name = index >= 0 && index < static_cast<int>(items.size())
                               ? items[static_cast<std::size_t>(index)]
                               : std::string();
  // No preset has an empty name, so nothing need be read; a preset file that cannot be read is
  // then reported only where a preset is asked for.
  options.Edit_coding_presets = name.empty() ? std::string() : store.parameters(name);
  options.Edit_Video_Extension = name.empty() ? std::string() : store.extension(name);
  options.Edit_preset_name = name;
}

std::vector<std::string> saveNewPreset(PresetStore& store, ConversionOptions& options) {
  store.save(options.Edit_preset_name, options.Edit_coding_presets, options.Edit_Video_Extension);
  options.ComboBox_FF_codec = -1;
  return store.names();
}

PresetDeletion deleteSelectedPreset(PresetStore& store, ConversionOptions& options,
                                    const std::vector<std::string>& items) {
  const int index = options.ComboBox_FF_codec;
  if (index >= 0 && index < static_cast<int>(items.size())) {
    store.remove(items[static_cast<std::size_t>(index)]);
  }
  PresetDeletion result;
  if (!items.empty()) {
    result.shownText = items.front();
  }
  options.ComboBox_FF_codec = -1;
  result.items = store.names();
  return result;
}

} // namespace qm
