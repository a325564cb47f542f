/*
 * Shared setup for the hand-off tests: fixed options naming the encoders and .vcf files, the
 * expected .vcf lines, and runWith. runWith stages inputs, .vcf files, the second VirtualDub's
 * folder and the encoders on the drives. It then answers the dialogs through a RunHarness, runs,
 * and hands back the writes and the plan.
 */
#include "runfixture.h"

#include "support/runharness.h"

namespace qm::test {

const char* const kDeintVcf = "VirtualDub.video.SetMode(3);\n";
const char* const kSeparateVcf = "VirtualDub.video.SetCompression(0x31637668,0,10000,0);\n"
                                 "VirtualDub.video.SetCompData(0,\"\");\n";
const char* const kLRVcf = "VirtualDub.video.SetCompression(0x30357668,0,10000,0);\n";

ConversionOptions handoffOptions() {
  ConversionOptions options = optionsAtStart("C:\\q");
  options.Label_ffmpeg = "C:\\ff\\ffmpeg.exe";
  options.Edit_coding_presets = "-c:v libx264 -crf 18";
  options.Edit_Video_Extension = ".mp4";
  // Chained assignment sets both the edit field and the path to the same file.
  options.Edit_vcf_deint = options.VcfDeintPath = "C:\\vd\\deint.vcf";
  options.Edit_vcf_separate = options.VcfSeparatePath = "C:\\vd\\separate.vcf";
  options.Edit_vcf_LR = options.VcfLRPath = "C:\\vd\\lr.vcf";
  options.Edit_VD2 = "D:\\vd2\\VirtualDub.exe";
  return options;
}

void putEncoders(TempDrives& drives) {
  for (const char* program :
       {"C:\\ff\\ffmpeg.exe", "C:\\vd\\VirtualDub.exe", "D:\\vd2\\VirtualDub.exe"}) {
    // A file already at that path is left untouched.
    if (!drives.exists(program)) {
      drives.put(program, "");
    }
  }
}

RunOutcome runWith(TempDrives& drives, const ConversionOptions& options, const Inputs& inputs,
                   Launcher* launcher, std::vector<std::string>& written, bool encodeQueue,
                   std::optional<HandoffPlan>* plan) {
  RunHarness harness(drives);
  harness.encodeQueue = encodeQueue;
  harness.answer(inputs.left, "clip");
  // The right dialog is answered only for input format 0 without CheckBox_MVC_Ref; otherwise the
  // right files are simply put on the drives.
  if (options.RadioGroup_Input_Format == 0 && !options.CheckBox_MVC_Ref) {
    harness.answer(inputs.right, "clip");
  } else {
    for (const std::string& file : inputs.right) {
      drives.put(file, "clip");
    }
  }
  // On disk the .vcf files have CRLF line ends, while the constants keep LF.
  drives.put("C:\\vd\\deint.vcf", crlf(kDeintVcf));
  drives.put("C:\\vd\\separate.vcf", crlf(kSeparateVcf));
  drives.put("C:\\vd\\lr.vcf", crlf(kLRVcf));
  drives.put("C:\\vd\\empty.vcf", "");
  drives.makeFolder("D:\\vd2");
  putEncoders(drives);
  harness.folders = {};
  const RunOutcome outcome = harness.run(options, launcher);
  // Appends, so entries already in the caller's vector stay.
  written.insert(written.end(), harness.writes.begin(), harness.writes.end());
  if (plan != nullptr) {
    *plan = harness.plan;
  }
  return outcome;
}

} // namespace qm::test
