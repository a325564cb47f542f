// The encode queue gives ffmpeg the arguments that the command interpreter gives it for the batch
// file's line, or refuses the parameters before the run writes anything.

#include "handoff/ffmpegbatch.h"
#include "platform/error.h"
#include "runfixture.h"
#include "support/parametercases.h"

#include <gtest/gtest.h>

namespace qm::test {

void PrintTo(const ParameterCase& c, std::ostream* os) {
  *os << c.label;
}

namespace {

class QueueParameters : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(QueueParameters, ReachFfmpegAsTheBatchFileHandsThemOn) {
  const ParameterCase& c = GetParam();
  ConversionOptions options = handoffOptions();
  options.Edit_coding_presets = c.parameters;
  const EncoderCall call{"C:\\v\\" + c.stem + "_LR.avs", "C:\\v\\" + c.stem + "_LR.mkv"};
  try {
    const std::vector<std::string> arguments = ffmpegCallArguments(options, "C:\\v\\", call);
    EXPECT_EQ(c.refusal, "") << "the parameters were accepted";
    std::vector<std::string> expected{"-i", c.stem + "_LR.avs"};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    expected.push_back(c.stem + "_LR.mkv");
    EXPECT_EQ(arguments, expected);
  } catch (const UserError& error) {
    EXPECT_EQ(std::string(error.what()), c.refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, QueueParameters, ::testing::ValuesIn(ffmpegParameterCases()),
                         [](const auto& info) { return info.param.label; });

// A whole run: the batch file holds the parameters as written, whatever they hold; the queue's
// refusal comes before the first file.
TEST(QueueParameters, RefusedBeforeTheFirstFileAndOnlyForTheQueue) {
  const struct {
    std::string parameters;
    bool queue;
    std::vector<std::string> arguments; // of the encode job; empty: refused
  } cases[] = {
      {"-metadata t=100% -an -metadata c=A^B",
       true,
       {"-metadata", "t=100", "-an", "-metadata", "c=AB"}},
      {"-metadata t=x&echo", false, {}},
      {"-metadata t=x&echo", true, {}},
      {"-metadata t=%PATH%", true, {}},
  };
  for (const auto& c : cases) {
    TempDrives drives;
    ConversionOptions options = handoffOptions();
    options.CheckBox_ffmpeg_make = true;
    options.RadioGroup_Output_Format = 1;
    options.Edit_coding_presets = c.parameters;
    std::vector<std::string> written;
    const Inputs inputs{{"C:\\v\\a_L.avi"}, {"C:\\v\\a_R.avi"}};
    try {
      const RunOutcome outcome = runWith(drives, options, inputs, nullptr, written, c.queue);
      EXPECT_TRUE(!c.queue || !c.arguments.empty()) << c.parameters << ": the run went through";
      EXPECT_EQ(drives.read("C:\\v\\a_LR.bat"),
                "@echo off\r\nREM Exact versions avisynth 2.5.8 and ffmpeg version 2.5.2 32-bit "
                "are required!\r\n\"C:\\ff\\ffmpeg.exe\" -i \"a_LR.avs\" " +
                    c.parameters + " \"a_LR.mp4\"\r\n")
          << c.parameters;
      if (c.queue) {
        ASSERT_EQ(outcome.encodeJobs.size(), 1U) << c.parameters;
        std::vector<std::string> expected{"-progress", "pipe:1", "-n", "-i", "a_LR.avs"};
        expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
        expected.push_back("a_LR.mp4");
        EXPECT_EQ(outcome.encodeJobs[0].request.arguments, expected);
      }
    } catch (const UserError& error) {
      EXPECT_TRUE(c.queue && c.arguments.empty()) << c.parameters << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find("The encode queue starts ffmpeg itself"),
                std::string::npos)
          << error.what();
      EXPECT_EQ(written, std::vector<std::string>{}) << c.parameters;
    }
  }
}

} // namespace
} // namespace qm::test
