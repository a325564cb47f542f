/*
 * Checks which dependent controls dependentControlStates enables and shows for a given set of
 * options. Each row starts from default ConversionOptions and applies its change. It then builds
 * the expected list for all eleven controls in one fixed order. The function must therefore return
 * exactly these controls, in exactly that order, with matching flags.
 */
#include "settings/controlstates.h"

#include <functional>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace qm {

// Lets gtest print a ControlState in failure messages as its name, followed by "disabled" and
// "hidden" where they apply.
void PrintTo(const ControlState& state, std::ostream* os) {
  *os << state.control << (state.enabled ? " enabled" : " disabled")
      << (state.visible ? "" : " hidden");
}

namespace {

// Each row changes some options from the defaults and names the controls that are then
// disabled and hidden; every other dependent control is enabled and shown.
TEST(ControlStates, DisabledWhereTheyHaveNoEffect) {
  // A row lists a hidden control only under hidden, so that control is expected enabled but not
  // visible.
  const struct {
    const char* name;
    std::function<void(ConversionOptions&)> change;
    std::set<std::string> disabled;
    std::set<std::string> hidden;
  } cases[] = {
      {"defaults",
       [](ConversionOptions&) {},
       {"Edit_final_H", "Edit_final_V", "Edit_Blur", "CheckBox_Execute_ffmpeg",
        "CheckBox_Execute_VD", "CheckBox_2VD", "Edit_FR_Num", "Edit_FR_Den"},
       {"Label_picture_FR", "Edit_import_picture_FR"}},
      {"final size, batch file, job lists, user rate, pictures",
       [](ConversionOptions& o) {
         o.CheckBox_change_final_HV = true;
         o.CheckBox_ffmpeg_make = true;
         o.CheckBox_VD_MakeJobs = true;
         o.RadioGroup_FrameRates = 9;
         o.RadioGroup_Import_Options = 2;
       },
       {},
       {}},
      {"the queue replaces both starts",
       [](ConversionOptions& o) {
         // With the queue on, both Execute boxes are disabled although both make boxes are on,
         // while CheckBox_2VD is enabled.
         o.CheckBox_ffmpeg_make = true;
         o.CheckBox_VD_MakeJobs = true;
         o.CheckBox_Encode_Queue = true;
       },
       {"Edit_final_H", "Edit_final_V", "Edit_Blur", "CheckBox_Execute_ffmpeg",
        "CheckBox_Execute_VD", "Edit_FR_Num", "Edit_FR_Den"},
       {"Label_picture_FR", "Edit_import_picture_FR"}},
      {"both eyes alike only for separate output",
       [](ConversionOptions& o) {
         o.CheckBox_change_final_HV = true;
         o.RadioGroup_FrameRates = 9;
         // Output format 1 disables the both-eyes Deshaker box; in every other row that box is
         // enabled.
         o.RadioGroup_Output_Format = 1;
       },
       {"CheckBox_Execute_ffmpeg", "CheckBox_Execute_VD", "CheckBox_2VD", "CheckBox_Deshake_Alike"},
       {"Label_picture_FR", "Edit_import_picture_FR"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOptions options;
    c.change(options);
    std::vector<ControlState> expected;
    for (const char* control :
         {"Edit_final_H", "Edit_final_V", "Edit_Blur", "CheckBox_Execute_ffmpeg",
          "CheckBox_Execute_VD", "CheckBox_2VD", "Edit_FR_Num", "Edit_FR_Den", "Label_picture_FR",
          "Edit_import_picture_FR", "CheckBox_Deshake_Alike"}) {
      // Enabled and visible are each true unless the row names the control in the matching set.
      expected.push_back({control, c.disabled.count(control) == 0, c.hidden.count(control) == 0});
    }
    EXPECT_EQ(dependentControlStates(options), expected);
  }
}

} // namespace
} // namespace qm
