// The INI reader and the settings load: any text is read without a crash, keys and values agree,
// a written value reads back, and settings saved from a load load again the same.
#include "fuzz/fuzzsupport.h"
#include "platform/error.h"
#include "platform/inifile.h"
#include "platform/linebuffer.h"
#include "platform/winpath.h"
#include "settings/settingsfile.h"

#include <algorithm>
#include <array>
#include <set>

namespace {

using qm::fuzz::check;

constexpr std::array kSections{"Input", "Output", "Frames", "File", "Final", "Presets"};

void checkIni(const std::string& text) {
  const qm::IniFile ini = qm::IniFile::fromText(text);
  for (const char* section : kSections) {
    std::set<std::string> seen;
    for (const auto& key : ini.keys(section)) {
      check(!key.empty(), "a key has a name");
      check(seen.insert(qm::winpath::CaseKey(key)).second, "keys are listed once");
      const auto value = ini.value(section, key);
      check(value.has_value(), "a listed key has a value");
      check(ini.readString(section, key, "\x01") == *value, "readString reads the value");
    }
  }

  // A written value reads back, also after the text is stored and read again, and the keys of
  // the other sections keep their values.
  const qm::LineBuffer lines = qm::LineBuffer::fromText(text);
  const std::string written = lines.empty() ? std::string() : lines[0];
  qm::IniFile changed = ini;
  changed.writeString("Fuzz", "Fuzz Key", written);
  changed.writeInteger("Fuzz", "Fuzz Number", static_cast<int>(text.size()) - 50);
  check(changed.value("Fuzz", "fuzz key") == written, "a written value reads back");
  const qm::IniFile reread = qm::IniFile::fromText(changed.toText());
  check(reread.value("Fuzz", "Fuzz Key") == written, "a written value survives the file");
  check(reread.readInteger("Fuzz", "Fuzz Number", 1000) == static_cast<int>(text.size()) - 50,
        "a written number reads back");
  for (const char* section : kSections) {
    for (const auto& key : ini.keys(section)) {
      check(reread.value(section, key) == ini.value(section, key),
            "writing one section leaves the others alone");
    }
  }
}

void checkLoadSettings(const std::string& text) {
  auto& folder = qm::fuzz::fuzzFolder();
  const std::string path = folder.put("quillmere.ini", text);
  const qm::SettingsContext context{"C:\\q", static_cast<int>(text.size() % 5)};

  qm::ConversionOptions loaded = qm::optionsAtStart(context.exeFolder);
  std::vector<std::string> messages;
  try {
    messages = qm::LoadSettings(folder.files(), path, loaded, context);
  } catch (const qm::UserError&) {
    return;
  }
  check(messages.size() <= 2, "at most the two frame-rate keys are reported");
  for (const auto& message : messages) {
    check(message.size() > 30 && message.front() == '\'' &&
              message.ends_with("' is not a valid integer value"),
          "a report names the rejected text");
  }
  check(loaded.ComboBox_FF_codec >= -1 && loaded.ComboBox_FF_codec < context.presetCount,
        "the preset index lies in the preset list");
  check(loaded.Edit_vcf_separate == loaded.VcfSeparatePath &&
            loaded.Edit_vcf_deint == loaded.VcfDeintPath &&
            loaded.Edit_vcf_LR == loaded.VcfLRPath && loaded.Edit_Prefix == loaded.FilePrefix,
        "the boxes show the loaded values");

  // Saving into the same file and loading again gives the same options and reports.
  try {
    qm::SaveSettings(folder.files(), path, loaded);
  } catch (const qm::UserError& e) {
    qm::fuzz::fail(std::string("loaded settings cannot be saved: ") + e.what());
  }
  qm::ConversionOptions again = qm::optionsAtStart(context.exeFolder);
  check(qm::LoadSettings(folder.files(), path, again, context) == messages,
        "a reload reports the same");
  check(again == loaded, "saved settings load the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = qm::fuzz::textOf(data, size);
  checkIni(text);
  checkLoadSettings(text);
  return 0;
}
