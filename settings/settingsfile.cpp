#include "settings/settingsfile.h"

#include "platform/error.h"
#include "platform/strictint.h"
#include "platform/winpath.h"
#include "settings/optiontable.h"
#include "settings/settingsio.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <variant>

namespace qm {
namespace {

using O = ConversionOptions;
using Kind = StoredKind;
using StoredKey = OptionRow;

int O::*indexField(const StoredKey& key) {
  return std::get<int O::*>(key.field);
}
bool O::*flagField(const StoredKey& key) {
  return std::get<bool O::*>(key.field);
}
std::string O::*textField(const StoredKey& key) {
  return std::get<std::string O::*>(key.field);
}

// The number of items of an index; that of the preset list is known only at load time.
int itemCount(const StoredKey& key, const SettingsContext& context) {
  return key.presetItems ? context.presetCount : static_cast<int>(key.items.size());
}

// The stored options, in the order the save writes them.
std::vector<const StoredKey*> storedInSaveOrder() {
  std::vector<const StoredKey*> keys;
  for (const StoredKey& key : optionTable()) {
    if (isStored(key)) {
      keys.push_back(&key);
    }
  }
  return keys;
}

const std::vector<const StoredKey*>& saveOrder() {
  static const std::vector<const StoredKey*> keys = storedInSaveOrder();
  return keys;
}

// The stored options in the order of the list of keys, which is also the order the load applies
// them in: the save order, except that a key listed after another follows that one.
std::vector<const StoredKey*> keysInListOrder() {
  std::vector<const StoredKey*> keys;
  for (const StoredKey* key : saveOrder()) {
    if (!std::holds_alternative<std::monostate>(key->listedAfter)) {
      continue;
    }
    keys.push_back(key);
    for (const StoredKey* late : saveOrder()) {
      if (late->listedAfter == key->field) {
        keys.push_back(late);
      }
    }
  }
  return keys;
}

const std::vector<const StoredKey*>& listOrder() {
  static const std::vector<const StoredKey*> keys = keysInListOrder();
  return keys;
}

int clampRadio(int value, int items) {
  return std::clamp(value, -1, items - 1);
}

int checkCombo(int value, int items) {
  return value >= 0 && value < items ? value : -1;
}

bool hasOwnRange(const StoredKey& key) {
  return ownRange(key).has_value();
}

std::optional<std::string> outOfRange(const StoredKey& key, const std::string& value);

// Applies one key of `ini` to `options`; `defaults` holds the value of every absent key.
void loadKey(const StoredKey& key, const IniFile& ini, const O& defaults,
             const SettingsContext& context, O& options, std::vector<std::string>& messages) {
  switch (key.kind) {
  case Kind::None: // only the stored options come here
    break;
  case Kind::Radio:
    options.*indexField(key) =
        clampRadio(ini.readInteger(key.section, key.key, 0), itemCount(key, context));
    break;
  case Kind::Combo:
    options.*indexField(key) =
        checkCombo(ini.readInteger(key.section, key.key, 0), itemCount(key, context));
    break;
  case Kind::Flag:
    options.*flagField(key) = ini.readBool(key.section, key.key, false);
    break;
  case Kind::Text:
    options.*textField(key) = ini.readString(key.section, key.key, defaults.*textField(key));
    break;
  case Kind::Rate: {
    const std::string value =
        ini.readString(key.section, key.key, std::to_string(defaults.*key.number));
    std::int32_t number = 0;
    if (tryParseStrictInt(value, number) && number >= key.minimum && number <= key.maximum) {
      options.*key.number = number;
      options.*textField(key) = std::to_string(number);
    } else {
      // The number keeps its value; the box shows the rejected text, so the user sees what the
      // file holds and the next save keeps it rather than overwriting it unseen. The frame-rate
      // boxes say it as every strict number does; a key with a range of its own names itself.
      messages.push_back(hasOwnRange(key) ? *outOfRange(key, value)
                                          : "'" + value + "' is not a valid integer value");
      options.*textField(key) = value;
    }
    break;
  }
  }
}

void saveKey(const StoredKey& key, const O& options, const std::string& path, IniFile& ini) {
  switch (key.kind) {
  case Kind::None: // only the stored options come here
    break;
  case Kind::Radio:
  case Kind::Combo:
    ini.writeInteger(key.section, key.key, options.*indexField(key));
    break;
  case Kind::Flag:
    ini.writeBool(key.section, key.key, options.*flagField(key));
    break;
  case Kind::Text:
  case Kind::Rate:
    if (settingsio::holdsLineBreak(options.*textField(key))) {
      throw UserError("Unable to write to " + path + ": the value of \"" + key.key +
                      "\" holds a line break, which the file cannot store.");
    }
    ini.writeString(key.section, key.key, options.*textField(key));
    break;
  }
}

// The boxes that show a stored unit-level setting show what was loaded.
void showInBoxes(O& options) {
  options.Edit_vcf_separate = options.VcfSeparatePath;
  options.Edit_vcf_deint = options.VcfDeintPath;
  options.Edit_vcf_LR = options.VcfLRPath;
  options.Edit_Prefix = options.FilePrefix;
}

constexpr const char* kSections[] = {"Input", "Frames", "Output", "File", "Final"};

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string keyName(const StoredKey& key) {
  return std::string("[") + key.section + "] " + key.key;
}

std::string itemName(const StoredKey& key, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= key.items.size()) {
    return "no item";
  }
  return key.items[static_cast<std::size_t>(index)];
}

// The values a key takes, in words.
std::string allowedValues(const StoredKey& key) {
  switch (key.kind) {
  case Kind::None: // only the stored options come here
    break;
  case Kind::Radio:
  case Kind::Combo: {
    if (key.presetItems) {
      return "a whole number: the place of a preset in the preset file, from 0 (-1: none)";
    }
    std::string text = "0 to " + std::to_string(key.items.size() - 1) + " (";
    for (std::size_t i = 0; i < key.items.size(); ++i) {
      text += (i > 0 ? ", " : "") + std::to_string(i) + " " + key.items[i];
    }
    return text + ")";
  }
  case Kind::Flag:
    return "0 or 1";
  case Kind::Text:
    return key.whole ? "a whole number, written into the scripts as typed" : "a text on one line";
  case Kind::Rate:
    if (hasOwnRange(key)) {
      return "a whole number from " + std::to_string(key.minimum) + " to " +
             std::to_string(key.maximum);
    }
    return "a whole number";
  }
  return {};
}

std::string defaultValue(const StoredKey& key, const O& defaults) {
  switch (key.kind) {
  case Kind::None: // only the stored options come here
    break;
  case Kind::Radio:
  case Kind::Combo:
    return "0";
  case Kind::Flag:
    return "0";
  case Kind::Text:
    if (textField(key) == &O::PathLeft || textField(key) == &O::PathRight) {
      return "the program's folder";
    }
    return "\"" + defaults.*textField(key) + "\"";
  case Kind::Rate:
    return std::to_string(defaults.*key.number);
  }
  return {};
}

const char* typeName(Kind kind) {
  switch (kind) {
  case Kind::None: // only the stored options come here
    break;
  case Kind::Radio:
  case Kind::Combo:
    return "index";
  case Kind::Flag:
    return "flag";
  case Kind::Text:
    return "text";
  case Kind::Rate:
    return "integer";
  }
  return "";
}

// The reason `value` is not one `key` takes, or nothing when it is.
std::optional<std::string> outOfRange(const StoredKey& key, const std::string& value) {
  std::int32_t number = 0;
  const bool whole = tryParseStrictInt(value, number);
  switch (key.kind) {
  case Kind::None: // only the stored options come here
    break;
  case Kind::Radio:
  case Kind::Combo:
    if (key.presetItems ? whole && number >= -1
                        : whole && number >= 0 && number < static_cast<int>(key.items.size())) {
      return std::nullopt;
    }
    break;
  case Kind::Flag:
    if (value == "0" || value == "1") {
      return std::nullopt;
    }
    break;
  case Kind::Text:
    if (key.whole ? whole : !settingsio::holdsLineBreak(value)) {
      return std::nullopt;
    }
    break;
  case Kind::Rate:
    if (whole && number >= key.minimum && number <= key.maximum) {
      return std::nullopt;
    }
    break;
  }
  return keyName(key) + " takes " + allowedValues(key) + ", not '" + value + "'";
}

// How many letters must be put in, taken out or changed to turn `a` into `b`, letter case aside.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The stored key nearest to SECTION.KEY as given, when one is near enough to be a slip: a few
// letters off, or the right key under another section.
std::optional<std::string> nearestKey(const std::string& section, const std::string& name) {
  const std::string given = section + "." + name;
  const std::size_t most = std::max<std::size_t>(1, std::min<std::size_t>(3, given.size() / 4));
  std::optional<std::string> nearest;
  std::size_t best = most + 1;
  for (const StoredKey* key : saveOrder()) {
    const std::string candidate = std::string(key->section) + "." + key->key;
    const std::size_t distance = sameName(key->key, name) ? 1 : editDistance(given, candidate);
    if (distance < best) {
      best = distance;
      nearest = candidate;
    }
  }
  return nearest;
}

} // namespace

KeySetting ParseKeySetting(const std::string& assignment) {
  const auto dot = assignment.find('.');
  const auto equals = assignment.find('=');
  if (dot == std::string::npos || equals == std::string::npos || dot > equals) {
    throw UserError("'" + assignment +
                    "' is not SECTION.KEY=VALUE (for example Output.Format=1); quillmere-cli "
                    "keys lists every key");
  }
  const std::string section = assignment.substr(0, dot);
  const std::string name = assignment.substr(dot + 1, equals - dot - 1);
  const std::string value = assignment.substr(equals + 1);
  const std::span<const OptionRow> table = optionTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (isStored(table[i]) && sameName(table[i].section, section) && sameName(table[i].key, name)) {
      if (const auto reason = outOfRange(table[i], value)) {
        throw UserError(*reason);
      }
      return {i, value};
    }
  }
  const auto nearest = nearestKey(section, name);
  throw UserError("there is no key [" + section + "] " + name + "; " +
                  (nearest ? "did you mean " + *nearest + "? " : std::string()) +
                  "quillmere-cli keys lists every key");
}

KeySetting KeySettingOf(const OptionField& field, const std::string& value) {
  const OptionRow* row = optionRowOf(field);
  if (row == nullptr || !isStored(*row)) {
    throw std::logic_error("No stored option holds the field asked for.");
  }
  if (const auto reason = outOfRange(*row, value)) {
    throw UserError(*reason);
  }
  return {static_cast<std::size_t>(row - optionTable().data()), value};
}

void ApplyKeySetting(const KeySetting& setting, ConversionOptions& options,
                     const SettingsContext& context) {
  const StoredKey& key = optionTable()[setting.key];
  if (key.kind == Kind::Combo && key.presetItems) {
    const int index = parseStrictInt(setting.value);
    if (index >= context.presetCount) {
      throw UserError(keyName(key) + "=" + setting.value +
                      " names no preset: the preset file "
                      "holds " +
                      std::to_string(context.presetCount));
    }
  }
  IniFile ini;
  ini.writeString(key.section, key.key, setting.value);
  std::vector<std::string> messages;
  loadKey(key, ini, optionsAtStart(context.exeFolder), context, options, messages);
  showInBoxes(options);
}

namespace {

// The values of `ini` that the load reads otherwise (see LoadSettingsAndWarnings).
std::vector<std::string> warningsOf(const IniFile& ini, const SettingsContext& context) {
  const O defaults = optionsAtStart(context.exeFolder);
  std::vector<std::string> warnings;
  // The keys as they stand in the file, section by section: a long file is walked once a
  // section, not once a key.
  for (const char* section : kSections) {
    for (const std::string& name : ini.keys(section)) {
      const auto known =
          std::find_if(saveOrder().begin(), saveOrder().end(), [&](const StoredKey* key) {
            return sameName(key->section, section) && sameName(key->key, name);
          });
      if (known == saveOrder().end()) {
        warnings.push_back(std::string("[") + section + "] " + name +
                           " is not a key Quillmere reads; it is ignored");
        continue;
      }
      const StoredKey& key = **known;
      if (key.kind == Kind::Text || key.kind == Kind::Rate) {
        continue;
      }
      // The one value read as the load reads it.
      IniFile one;
      one.writeString(key.section, key.key, ini.value(section, name).value_or(""));
      const std::string given = keyName(key) + "=" + *one.value(key.section, key.key);
      // The reader's own test of a number: one that yields neither fallback is a number.
      const int number = one.readInteger(key.section, key.key, 0);
      if (number == 0 && one.readInteger(key.section, key.key, 1) == 1) {
        warnings.push_back(given + " is not a whole number; it is ignored and " + key.key +
                           " stays " +
                           (key.kind == Kind::Flag ? "0" : "0 (" + itemName(key, 0) + ")"));
        continue;
      }
      O read = defaults;
      std::vector<std::string> unused;
      loadKey(key, one, defaults, context, read, unused);
      if (key.kind == Kind::Flag) {
        if (number != 0 && number != 1) {
          warnings.push_back(given + " is neither 0 nor 1; it is read as 1");
        }
      } else if (read.*indexField(key) != number) {
        const bool presets = key.presetItems;
        const int items = itemCount(key, context);
        const std::string range =
            items > 0 ? "outside 0 to " + std::to_string(items - 1) : "not a preset: there is none";
        warnings.push_back(
            given + " is " + range + "; it is read as " + std::to_string(read.*indexField(key)) +
            " (" + (presets ? std::string("no preset") : itemName(key, read.*indexField(key))) +
            ")");
      }
    }
  }
  return warnings;
}

} // namespace

std::string SettingsKeysText() {
  const O defaults = optionsAtStart("");
  std::string text;
  for (const StoredKey* key : listOrder()) {
    text += keyName(*key) + "\n";
    text += std::string("  ") + key->what + "\n";
    text += std::string("  ") + typeName(key->kind) + ": " + allowedValues(*key) + "\n";
    text += "  default: " + defaultValue(*key, defaults) + "\n";
  }
  return text;
}

std::string SettingsPath(const std::string& exeFolder) {
  return settingsio::fileInFolder(exeFolder, "quillmere.ini");
}

std::vector<std::string> LoadSettings(const HostFiles& files, const std::string& path,
                                      ConversionOptions& options, const SettingsContext& context) {
  PickerFolders unused;
  return LoadSettings(files, path, options, context, unused);
}

namespace {

std::vector<std::string> loadFrom(const IniFile& ini, ConversionOptions& options,
                                  const SettingsContext& context, PickerFolders& pickers) {
  const O defaults = optionsAtStart(context.exeFolder);
  std::vector<std::string> messages;
  for (const StoredKey* key : listOrder()) {
    loadKey(*key, ini, defaults, context, options, messages);
  }
  if (!options.Label_ffmpeg.empty()) {
    pickers.ffmpeg = winpath::Folder(options.Label_ffmpeg);
  }
  showInBoxes(options);
  return messages;
}

} // namespace

std::vector<std::string> LoadSettings(const HostFiles& files, const std::string& path,
                                      ConversionOptions& options, const SettingsContext& context,
                                      PickerFolders& pickers) {
  return loadFrom(settingsio::readIni(files, path), options, context, pickers);
}

LoadedSettings LoadSettingsAndWarnings(const HostFiles& files, const std::string& path,
                                       ConversionOptions& options, const SettingsContext& context) {
  const IniFile ini = settingsio::readIni(files, path);
  LoadedSettings loaded;
  loaded.warnings = warningsOf(ini, context);
  PickerFolders unused;
  loaded.messages = loadFrom(ini, options, context, unused);
  return loaded;
}

void SaveSettings(HostFiles& files, const std::string& path, const ConversionOptions& options) {
  IniFile ini = settingsio::readIni(files, path);
  for (const StoredKey* key : saveOrder()) {
    saveKey(*key, options, path, ini);
  }
  settingsio::writeIni(files, path, ini);
}

} // namespace qm
