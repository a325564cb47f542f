// The preset store: the list of a preset file, the fill of the preset boxes from it, and a save
// and a removal of a preset whose name and values come from the input too.
//
// Input: the preset file, then NUL-separated the name, parameters and extension to save.
#include "fuzz/fuzzsupport.h"
#include "platform/error.h"
#include "platform/winpath.h"
#include "settings/presetstore.h"

#include <algorithm>
#include <set>

namespace {

using qm::fuzz::check;

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
    return qm::winpath::CaseKey(n) == qm::winpath::CaseKey(name);
  });
}

void checkList(const qm::PresetStore& store) {
  const auto names = store.names();
  std::set<std::string> seen;
  for (const auto& name : names) {
    check(!name.empty(), "a preset has a name");
    check(seen.insert(qm::winpath::CaseKey(name)).second, "each preset is listed once");
  }
  // Every index of the list, and one on each side of it.
  for (int index = -1; index <= static_cast<int>(names.size()); ++index) {
    qm::ConversionOptions options;
    options.ComboBox_FF_codec = index;
    options.Edit_coding_presets = "old parameters";
    qm::fillPresetFields(options, store, names);
    if (index >= 0 && index < static_cast<int>(names.size())) {
      const std::string& name = names[static_cast<std::size_t>(index)];
      check(options.Edit_preset_name == name, "the fill names the selected preset");
      check(options.Edit_coding_presets == store.parameters(name) &&
                options.Edit_Video_Extension == store.extension(name),
            "the fill shows the selected preset");
    } else {
      check(options.Edit_preset_name.empty() && options.Edit_coding_presets.empty() &&
                options.Edit_Video_Extension.empty(),
            "with nothing selected the boxes are empty");
    }
  }
}

void checkSaveAndRemove(qm::PresetStore& store, const std::string& name,
                        const std::string& parameters, const std::string& extension) {
  auto& folder = qm::fuzz::fuzzFolder();
  const std::string before = folder.read("quillmere.prs");
  try {
    store.save(name, parameters, extension);
  } catch (const qm::UserError& e) {
    check(std::string(e.what()).find("preset") != std::string::npos, "the refusal says what");
    check(folder.read("quillmere.prs") == before, "a refused save leaves the file alone");
    return;
  }
  check(listed(store.names(), name), "a saved preset is listed");
  check(store.parameters(name) == parameters && store.extension(name) == extension,
        "a saved preset reads back");
  checkList(store);

  store.remove(name);
  check(!listed(store.names(), name), "a removed preset is gone");
  check(store.parameters(name).empty() && store.extension(name).empty(),
        "a removed preset has no values");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = qm::fuzz::splitAtNul(qm::fuzz::textOf(data, size));
  auto& folder = qm::fuzz::fuzzFolder();
  qm::PresetStore store(folder.files(), folder.put("quillmere.prs", parts[0]));
  try {
    checkList(store);
  } catch (const qm::UserError&) {
    return 0;
  }
  if (parts.size() > 1) {
    checkSaveAndRemove(store, parts[1], parts.size() > 2 ? parts[2] : "",
                       parts.size() > 3 ? parts[3] : "");
  }
  return 0;
}
