#include "platform/error.h"
#include "runfixture.h"
#include "support/testsupport.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::FaultyDiskWrites;
using test::Inputs;
using test::TempDrives;

// Options that make every kind of file a run writes: view scripts, deinterlacing
// intermediates, Deshaker passes, the histogram script, the batch file and two job lists.
ConversionOptions everyKindOfFile(bool later) {
  ConversionOptions options = test::handoffOptions();
  options.RadioGroup_Output_Format = 3;
  options.CheckBox_Output_DI = true;
  options.CheckBox_Deshake = true;
  options.RadioGroup_Colour_Match = later ? 2 : 1;
  options.CheckBox_ffmpeg_make = true;
  options.CheckBox_VD_MakeJobs = true;
  options.CheckBox_2VD = true;
  options.FilePrefix = "new_";
  if (later) {
    options.CheckBox_Input_HW = true;
    options.Edit_Offset = "2";
    options.Edit_Blur = "0.5";
    options.Edit_final_H = "1280";
    options.Edit_final_V = "720";
    options.Edit_coding_presets = "-c:v libx265";
    options.VcfSeparatePath = options.VcfLRPath;
    options.VcfDeintPath = options.VcfLRPath;
  }
  return options;
}

const Inputs kInputs{{"C:\\v\\a-left.avi", "C:\\v\\b-left.avi"},
                     {"D:\\w\\a-right.avi", "C:\\v\\r\\b-right.avi"}};

struct Reference {
  std::map<std::string, std::string> earlier;  // the disk after the first run
  std::map<std::string, std::string> complete; // the disk after the second run
  std::vector<std::string> order;              // the second run's writes, in order
};

Reference cleanRuns() {
  TempDrives drives;
  std::vector<std::string> written;
  test::runWith(drives, everyKindOfFile(false), kInputs, nullptr, written);
  Reference reference;
  reference.earlier = drives.contents();
  test::runWith(drives, everyKindOfFile(true), kInputs, nullptr, reference.order);
  reference.complete = drives.contents();
  return reference;
}

TEST(WriteFaults, EachFileIsAbsentEarlierOrCompleteWhicheverWriteFails) {
  const Reference reference = cleanRuns();
  const std::set<std::string> distinct(reference.order.begin(), reference.order.end());
  ASSERT_EQ(distinct.size(), reference.order.size()) << "a file is written twice";
  ASSERT_GE(reference.order.size(), 10u);
  int rewritten = 0;
  for (const std::string& path : reference.order) {
    rewritten += reference.earlier.count(path) == 1 &&
                 reference.earlier.at(path) != reference.complete.at(path);
  }
  ASSERT_EQ(rewritten, static_cast<int>(reference.order.size()))
      << "a file the second run writes does not change, so its fault cannot be seen";

  // Every write is a creation and a rename: each of them fails in turn.
  const int operations = 2 * static_cast<int>(reference.order.size());
  for (int failing = 1; failing <= operations; ++failing) {
    const std::string& failedFile = reference.order[(failing - 1) / 2];
    SCOPED_TRACE("operation " + std::to_string(failing) + ", writing " + failedFile);
    FaultyDiskWrites faults;
    TempDrives drives(faults);
    std::vector<std::string> written;
    test::runWith(drives, everyKindOfFile(false), kInputs, nullptr, written);
    ASSERT_EQ(drives.contents(), reference.earlier);

    faults.failAt(failing);
    written.clear();
    try {
      test::runWith(drives, everyKindOfFile(true), kInputs, nullptr, written);
      ADD_FAILURE() << "the run did not stop";
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + failedFile + "\". ", 0), 0u)
          << e.what();
    }
    EXPECT_EQ(faults.operations(), failing) << "the run went on after the failure";

    const auto disk = drives.contents();
    for (const auto& [path, text] : disk) {
      EXPECT_TRUE(reference.earlier.count(path) == 1 || reference.complete.count(path) == 1)
          << "left behind: " << path;
    }
    for (std::size_t i = 0; i < reference.order.size(); ++i) {
      const std::string& path = reference.order[i];
      const auto now = disk.find(path);
      if (i < static_cast<std::size_t>((failing - 1) / 2)) {
        ASSERT_NE(now, disk.end()) << path;
        EXPECT_EQ(now->second, reference.complete.at(path)) << path;
      } else if (const auto before = reference.earlier.find(path);
                 before != reference.earlier.end()) {
        ASSERT_NE(now, disk.end()) << path;
        EXPECT_EQ(now->second, before->second) << path;
      } else {
        EXPECT_EQ(now, disk.end()) << path;
      }
    }
  }
}

} // namespace
} // namespace qm
