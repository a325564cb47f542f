/*
 * Tests the batch file and VirtualDub job lists that a conversion run leaves for its encoders.
 * Each parameterized case sets options on top of handoffOptions and runs on given inputs over
 * TempDrives. Every .bat and VirtualDub.jobs file is then compared, after crlf, with text built
 * from the helpers below. Every script an encoder call names must be a file the run wrote, and
 * every file it would write must be new and sit in an existing folder; a sweep checks this over
 * 512 layouts and flag sets. Further suites check that a run refuses outputs that would destroy
 * files it reads or writes, even names that Windows folds alike, and that job-list settings are
 * rejected before any dialog opens or file is written.
 */
#include "runfixture.h"
#include "support/runharness.h"

#include "handoff/afterrun.h"
#include "handoff/joblist.h"
#include "platform/error.h"
#include "platform/winpath.h"

#include <algorithm>
#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Every expected batch file starts with these two lines, and the encoder calls follow them.
const std::string kHeader =
    "@echo off\n"
    "REM Exact versions avisynth 2.5.8 and ffmpeg version 2.5.2 32-bit are required!\n";

std::string listHeader(int jobs) {
  // The fixed header of a job list, with `jobs` as the $numjobs count. The count is 0 for a list
  // that is still written with no job, as for the second VirtualDub in the single-pair case.
  return "// VirtualDub job list (Sylia script format) done by Quillmere\n"
         "// This is a program generated file -- edit at your own risk.\n"
         "//\n"
         "// $signature 0 1\n"
         "// $numjobs " +
         std::to_string(jobs) + "\n//\n\n";
}

// Closes every job list, after its last job or straight after the header when it has none.
const std::string kDone = "// $done\n";

// Escapes a path for the Sylia script lines of a job, where each backslash is written twice, e.g.
// C:\v\a.avs becomes C:\\v\\a.avs. The $input and $output lines keep single backslashes.
std::string doubledBackslashes(const std::string& path) {
  std::string result;
  for (char c : path) {
    result += c;
    if (c == '\\') {
      result += '\\';
    }
  }
  return result;
}

// One job entry; the job format itself is pinned by the literal first list of
// TwoVirtualDubsTwoPairs.
std::string job(int number, const std::string& script, const std::string& output,
                const std::string& id, const std::string& vcf) {
  // The id line is the fixed text followed by `id`. The vcf text is inserted verbatim between Open
  // and subset.Delete, so an empty vcf leaves nothing there.
  return "// $job \"Job " + std::to_string(number) + "\"\n// $input \"" + script +
         "\"\n// $output \"" + output + "\"\n// $state 0\n// $id 88527e6a" + id +
         "\n// $start_time 00000000 00000000\n// $end_time 00000000 00000000\n// $script\n\n"
         "VirtualDub.Open(\"" +
         doubledBackslashes(script) + "\",\"\",0);\n" + vcf +
         "VirtualDub.subset.Delete();\nVirtualDub.project.ClearTextInfo();\n"
         "  // -- $reloadstop --\nVirtualDub.SaveAVI(\"" +
         doubledBackslashes(output) +
         "\");\nVirtualDub.audio.SetSource(1);\nVirtualDub.Close();\n\n// $endjob\n//\n"
         "//--------------------------------------------------\n";
}

// One run: what it changes in the options, which files it is given, and every handoff file it must
// leave behind.
struct FilesCase {
  std::string name;
  // Applied over handoffOptions() before the run, so each case states only what it changes.
  std::function<void(ConversionOptions&)> set;
  // Left inputs, then right inputs. The right list is empty for cases whose input format takes one
  // file per pair.
  Inputs inputs;
  std::map<std::string, std::string> expected; // every .bat and .jobs file, LF line ends
};

// The expected texts are spelled out in full, so a change in any separator, quote or space of the
// output fails a case.
std::vector<FilesCase> filesCases() {
  // The start of each encoder call while Label_ffmpeg keeps its value from handoffOptions: the
  // quoted encoder path, then -i.
  const std::string ff = "\"C:\\ff\\ffmpeg.exe\" -i ";
  // The default coding presets, with the spaces that separate them from the script and the output.
  const std::string enc = " -c:v libx264 -crf 18 ";
  // The ending of a first Deshaker pass, which only analyses and writes no video, so encoderNames
  // counts no output for it.
  const std::string null = " -f null /dev/null\n";
  return {
      {"SeparateRightViewsInOtherFolders",
       [](ConversionOptions& o) {
         // Inputs named -left and -right become _L and _R names. In the batch, each script is
         // named relative to the batch folder, or in full when it lies on another drive. Each
         // encode lands in its pair's left-input folder, e.g. a_R.mp4 in C:\v, while each job
         // saves beside its script.
         o.CheckBox_ffmpeg_make = true;
         o.CheckBox_VD_MakeJobs = true;
       },
       {{"C:\\v\\a-left.avi", "C:\\v\\b-left.avi"},
        {"C:\\v\\r\\a-right.avi", "D:\\w\\b-right.avi"}},
       {{"C:\\v\\b_L.bat", kHeader + ff + "\"a_L.avs\"" + enc + "\"a_L.mp4\"\n" + ff +
                               "\"r\\a_R.avs\"" + enc + "\"a_R.mp4\"\n" + ff + "\"b_L.avs\"" + enc +
                               "\"b_L.mp4\"\n" + ff + "\"D:\\w\\b_R.avs\"" + enc + "\"b_R.mp4\"\n"},
        {"C:\\vd\\VirtualDub.jobs",
         listHeader(4) + job(1, "C:\\v\\a_L.avs", "C:\\v\\a_L.avi", "00083FE8", kSeparateVcf) +
             job(2, "C:\\v\\r\\a_R.avs", "C:\\v\\r\\a_R.avi", "00083FE9", kSeparateVcf) +
             job(3, "C:\\v\\b_L.avs", "C:\\v\\b_L.avi", "00083FEA", kSeparateVcf) +
             job(4, "D:\\w\\b_R.avs", "D:\\w\\b_R.avi", "00083FEB", kSeparateVcf) + kDone}}},
      {"TwoVirtualDubsOddPairsDeinterlaced",
       [](ConversionOptions& o) {
         // With two VirtualDubs, the first and third pairs go to C:\vd and the second pair to
         // D:\vd2. The job ids still rise in pair order across both lists, so the second list
         // holds the ids in between. Deinterlacing adds a DI_ job for each view before each pair's
         // LR job.
         o.RadioGroup_Output_Format = 1;
         o.CheckBox_Output_DI = true;
         o.CheckBox_VD_MakeJobs = true;
         o.CheckBox_2VD = true;
       },
       {{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi", "C:\\v\\c_L.avi"},
        {"C:\\v\\a_R.avi", "C:\\v\\b_R.avi", "C:\\v\\c_R.avi"}},
       {{"C:\\vd\\VirtualDub.jobs",
         listHeader(6) + job(1, "C:\\v\\DI_a_L.avs", "C:\\v\\DI_a_L.avi", "00083FE8", kDeintVcf) +
             job(2, "C:\\v\\DI_a_R.avs", "C:\\v\\DI_a_R.avi", "00083FE9", kDeintVcf) +
             job(3, "C:\\v\\a_LR.avs", "C:\\v\\a_LR.avi", "00083FEA", kLRVcf) +
             job(4, "C:\\v\\DI_c_L.avs", "C:\\v\\DI_c_L.avi", "00083FEE", kDeintVcf) +
             job(5, "C:\\v\\DI_c_R.avs", "C:\\v\\DI_c_R.avi", "00083FEF", kDeintVcf) +
             job(6, "C:\\v\\c_LR.avs", "C:\\v\\c_LR.avi", "00083FF0", kLRVcf) + kDone},
        {"D:\\vd2\\VirtualDub.jobs",
         listHeader(3) + job(1, "C:\\v\\DI_b_L.avs", "C:\\v\\DI_b_L.avi", "00083FEB", kDeintVcf) +
             job(2, "C:\\v\\DI_b_R.avs", "C:\\v\\DI_b_R.avi", "00083FEC", kDeintVcf) +
             job(3, "C:\\v\\b_LR.avs", "C:\\v\\b_LR.avi", "00083FED", kLRVcf) + kDone}}},
      {"TwoVirtualDubsSinglePairDeinterlacePhaseOnlyEmptyVcf",
       [](ConversionOptions& o) {
         // A single file in input format 2 gives a DI_ job for each view, using the empty deint
         // vcf, so no vcf text appears in either job. The second VirtualDub gets no pair, yet its
         // list is still written with 0 jobs. A label of one space yields "ffmpeg.exe" in the
         // batch.
         o.RadioGroup_Input_Format = 2;
         o.RadioGroup_Output_Format = 2;
         o.CheckBox_Output_DI = true;
         o.CheckBox_Output_DI_Phase = true;
         o.Edit_vcf_deint = o.VcfDeintPath = "C:\\vd\\empty.vcf";
         o.CheckBox_VD_MakeJobs = true;
         o.CheckBox_2VD = true;
         o.CheckBox_ffmpeg_make = true;
         o.Label_ffmpeg = " ";
       },
       {{"C:\\v\\o.avi"}, {}},
       {{"C:\\v\\o_OU.bat", kHeader + "\"ffmpeg.exe\" -i \"o_OU.avs\"" + enc + "\"o_OU.mp4\"\n"},
        {"C:\\vd\\VirtualDub.jobs",
         listHeader(2) + job(1, "C:\\v\\DI_o.avs", "C:\\v\\DI_o.avi", "00083FE8", "") +
             job(2, "C:\\v\\DI_o_R.avs", "C:\\v\\DI_o_R.avi", "00083FE9", "") + kDone},
        {"D:\\vd2\\VirtualDub.jobs", listHeader(0) + kDone}}},
      {"DeinterlacePhaseWithoutDeinterlaceHoldsNoJob",
       [](ConversionOptions& o) {
         // Only the job list is expected: it is written with its header and $done even though it
         // holds no job.
         o.CheckBox_Output_DI_Phase = true;
         o.CheckBox_VD_MakeJobs = true;
       },
       {{"C:\\v\\a_L.avi"}, {"C:\\v\\a_R.avi"}},
       {{"C:\\vd\\VirtualDub.jobs", listHeader(0) + kDone}}},
      {"ColourMatchStackedDeshakerTwoBlankFfmpegNoDotExtension",
       [](ConversionOptions& o) {
         // With colour matching, the batch first runs one histogram pass on the last pair's left
         // script, then the video encodes, with no Deshaker passes although Deshake is set. The
         // two-space label is quoted as it stands, and the empty presets leave two spaces. An
         // extension without a dot is appended directly, giving a_LRmkv.
         o.RadioGroup_Output_Format = 1;
         o.RadioGroup_Colour_Match = 1;
         o.CheckBox_Deshake = true;
         o.CheckBox_ffmpeg_make = true;
         o.CheckBox_VD_MakeJobs = true;
         o.Label_ffmpeg = "  ";
         o.Edit_coding_presets = "";
         o.Edit_Video_Extension = "mkv";
       },
       {{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi"}, {"C:\\v\\a_R.avi", "C:\\v\\b_R.avi"}},
       {{"C:\\v\\b_LR.bat", kHeader + "REM First create histogram txt files\n"
                                      "\"  \" -i \"Hist_b_L.avs\" -f null /dev/null\n"
                                      "REM \n"
                                      "REM Then create video files\n"
                                      "\"  \" -i \"a_LR.avs\"  \"a_LRmkv\"\n"
                                      "\"  \" -i \"b_LR.avs\"  \"b_LRmkv\"\n"},
        {"C:\\vd\\VirtualDub.jobs",
         listHeader(2) + job(1, "C:\\v\\a_LR.avs", "C:\\v\\a_LR.avi", "00083FE8", kLRVcf) +
             job(2, "C:\\v\\b_LR.avs", "C:\\v\\b_LR.avi", "00083FE9", kLRVcf) + kDone}}},
      {"SeparateDeshakerPassesInBatchAndJobs",
       [](ConversionOptions& o) {
         // Each view gets two Deshaker passes. In the batch, pass 1 goes to the null output and
         // pass 2 encodes. In the jobs, pass 1 saves a Deshake_1_ .avi and pass 2 saves under the
         // final name.
         o.CheckBox_Deshake = true;
         o.CheckBox_ffmpeg_make = true;
         o.CheckBox_VD_MakeJobs = true;
       },
       {{"C:\\v\\a-left.avi"}, {"C:\\v\\r\\a-right.avi"}},
       {{"C:\\v\\a_L.bat", kHeader + ff + "\"Deshake_1_a_L.avs\"" + null + ff +
                               "\"Deshake_2_a_L.avs\"" + enc + "\"a_L.mp4\"\n" + ff +
                               "\"r\\Deshake_1_a_R.avs\"" + null + ff + "\"r\\Deshake_2_a_R.avs\"" +
                               enc + "\"a_R.mp4\"\n"},
        {"C:\\vd\\VirtualDub.jobs",
         listHeader(4) +
             job(1, "C:\\v\\Deshake_1_a_L.avs", "C:\\v\\Deshake_1_a_L.avi", "00083FE8",
                 kSeparateVcf) +
             job(2, "C:\\v\\Deshake_2_a_L.avs", "C:\\v\\a_L.avi", "00083FE9", kSeparateVcf) +
             job(3, "C:\\v\\r\\Deshake_1_a_R.avs", "C:\\v\\r\\Deshake_1_a_R.avi", "00083FEA",
                 kSeparateVcf) +
             job(4, "C:\\v\\r\\Deshake_2_a_R.avs", "C:\\v\\r\\a_R.avi", "00083FEB", kSeparateVcf) +
             kDone}}},
      // Both eyes alike: left pass 1, left pass 2, then only the right pass 2, which reads the
      // log the left pass 1 wrote.
      {"SeparateDeshakerBothEyesAlike",
       [](ConversionOptions& o) {
         // The jobs likewise drop the right view's pass 1, so three jobs remain where the separate
         // case has four.
         o.CheckBox_Deshake = true;
         o.CheckBox_Deshake_Alike = true;
         o.CheckBox_ffmpeg_make = true;
         o.CheckBox_VD_MakeJobs = true;
       },
       {{"C:\\v\\a-left.avi"}, {"C:\\v\\r\\a-right.avi"}},
       {{"C:\\v\\a_L.bat", kHeader + ff + "\"Deshake_1_a_L.avs\"" + null + ff +
                               "\"Deshake_2_a_L.avs\"" + enc + "\"a_L.mp4\"\n" + ff +
                               "\"r\\Deshake_2_a_R.avs\"" + enc + "\"a_R.mp4\"\n"},
        {"C:\\vd\\VirtualDub.jobs",
         listHeader(3) +
             job(1, "C:\\v\\Deshake_1_a_L.avs", "C:\\v\\Deshake_1_a_L.avi", "00083FE8",
                 kSeparateVcf) +
             job(2, "C:\\v\\Deshake_2_a_L.avs", "C:\\v\\a_L.avi", "00083FE9", kSeparateVcf) +
             job(3, "C:\\v\\r\\Deshake_2_a_R.avs", "C:\\v\\r\\a_R.avi", "00083FEA", kSeparateVcf) +
             kDone}}},
      // Two VirtualDubs, reversed: each pair's three jobs stay together, in their order, in the
      // list of its VirtualDub; the names are those of the output files, whichever view they hold.
      {"SeparateDeshakerBothEyesAlikeTwoVirtualDubsReversed",
       [](ConversionOptions& o) {
         // One batch file covers both lists and runs pair a, then pair b, each in its Deshaker
         // order.
         o.CheckBox_Deshake = true;
         o.CheckBox_Deshake_Alike = true;
         o.CheckBox_Reverse_LR = true;
         o.CheckBox_ffmpeg_make = true;
         o.CheckBox_VD_MakeJobs = true;
         o.CheckBox_2VD = true;
       },
       {{"C:\\v\\a-left.avi", "C:\\v\\b-left.avi"}, {"C:\\v\\a-right.avi", "C:\\v\\b-right.avi"}},
       {{"C:\\v\\b_L.bat",
         kHeader + ff + "\"Deshake_1_a_L.avs\"" + null + ff + "\"Deshake_2_a_L.avs\"" + enc +
             "\"a_L.mp4\"\n" + ff + "\"Deshake_2_a_R.avs\"" + enc + "\"a_R.mp4\"\n" + ff +
             "\"Deshake_1_b_L.avs\"" + null + ff + "\"Deshake_2_b_L.avs\"" + enc + "\"b_L.mp4\"\n" +
             ff + "\"Deshake_2_b_R.avs\"" + enc + "\"b_R.mp4\"\n"},
        {"C:\\vd\\VirtualDub.jobs",
         listHeader(3) +
             job(1, "C:\\v\\Deshake_1_a_L.avs", "C:\\v\\Deshake_1_a_L.avi", "00083FE8",
                 kSeparateVcf) +
             job(2, "C:\\v\\Deshake_2_a_L.avs", "C:\\v\\a_L.avi", "00083FE9", kSeparateVcf) +
             job(3, "C:\\v\\Deshake_2_a_R.avs", "C:\\v\\a_R.avi", "00083FEA", kSeparateVcf) +
             kDone},
        {"D:\\vd2\\VirtualDub.jobs",
         listHeader(3) +
             job(1, "C:\\v\\Deshake_1_b_L.avs", "C:\\v\\Deshake_1_b_L.avi", "00083FEB",
                 kSeparateVcf) +
             job(2, "C:\\v\\Deshake_2_b_L.avs", "C:\\v\\b_L.avi", "00083FEC", kSeparateVcf) +
             job(3, "C:\\v\\Deshake_2_b_R.avs", "C:\\v\\b_R.avi", "00083FED", kSeparateVcf) +
             kDone}}},
      {"MonoDeshakerTwoLinesPerPair",
       [](ConversionOptions& o) {
         // Input format 3 takes one file per pair. Without job lists only the batch is expected,
         // with both Deshaker passes for each file.
         o.RadioGroup_Input_Format = 3;
         o.RadioGroup_Output_Format = 3;
         o.CheckBox_Deshake = true;
         o.CheckBox_ffmpeg_make = true;
       },
       {{"C:\\v\\m1.avi", "C:\\v\\m2.avi"}, {}},
       {{"C:\\v\\m2.bat", kHeader + ff + "\"Deshake_1_m1.avs\"" + null + ff +
                              "\"Deshake_2_m1.avs\"" + enc + "\"m1.mp4\"\n" + ff +
                              "\"Deshake_1_m2.avs\"" + null + ff + "\"Deshake_2_m2.avs\"" + enc +
                              "\"m2.mp4\"\n"}}},
      {"PairsInDifferentFoldersAndPercentSigns",
       [](ConversionOptions& o) {
         // In batch paths and the encoder path, each % is doubled, as cmd expands single ones:
         // 100%_L.avs is written 100%%_L.avs. The coding presets are copied untouched, so
         // %USERNAME% stays for cmd to expand. Pair a lies outside the batch folder, so its names
         // go through ..\v.
         o.CheckBox_ffmpeg_make = true;
         o.Label_ffmpeg = "C:\\tools 100%\\ffmpeg.exe";
         o.Edit_coding_presets = "-metadata comment=%USERNAME%";
       },
       {{"C:\\v\\a_L.avi", "C:\\w\\100%_L.avi"}, {"C:\\v\\a_R.avi", "C:\\w\\100%_R.avi"}},
       {{"C:\\w\\100%_L.bat", kHeader +
                                  "\"C:\\tools 100%%\\ffmpeg.exe\" -i \"..\\v\\a_L.avs\" -metadata "
                                  "comment=%USERNAME% \"..\\v\\a_L.mp4\"\n"
                                  "\"C:\\tools 100%%\\ffmpeg.exe\" -i \"..\\v\\a_R.avs\" -metadata "
                                  "comment=%USERNAME% \"..\\v\\a_R.mp4\"\n"
                                  "\"C:\\tools 100%%\\ffmpeg.exe\" -i \"100%%_L.avs\" -metadata "
                                  "comment=%USERNAME% \"100%%_L.mp4\"\n"
                                  "\"C:\\tools 100%%\\ffmpeg.exe\" -i \"100%%_R.avs\" -metadata "
                                  "comment=%USERNAME% \"100%%_R.mp4\"\n"}}},
  };
}

// Picks the files handed to the encoders out of everything the run wrote: any name ending in .bat,
// and job lists, which carry this exact name. The check is case-sensitive.
bool isHandoffFile(const std::string& path) {
  const std::string name = winpath::Name(path);
  return name.ends_with(".bat") || name == "VirtualDub.jobs";
}

// Used to compare Windows paths while ignoring case. The cast to unsigned char keeps bytes above
// 127 from reaching std::tolower as negative values.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// `name` as a program started in `folder` resolves it.
std::string resolve(const std::string& folder, const std::string& name) {
  // A name on another drive, such as D:\w\b_R.avs in a batch in C:\v, stands as written.
  if (winpath::IsAbsolute(name)) {
    return name;
  }
  std::vector<std::string> parts;
  std::string part;
  // The folder text must end in a backslash, or its last part would run into the name.
  for (char c : folder.substr(2) + name) {
    if (c != '\\') {
      part += c;
      continue;
    }
    if (part == "..") {
      parts.pop_back();
    } else if (!part.empty()) {
      parts.push_back(part);
    }
    part.clear();
  }
  // The first two characters are taken as the drive, so the folder must start with a drive letter
  // and a colon.
  std::string path = folder.substr(0, 2);
  for (const std::string& p : parts) {
    path += "\\" + p;
  }
  return path + "\\" + part;
}

// Undoes the batch file's doubling of percent signs, scanning left to right. Each %% gives %, so
// %%%% gives %% and a lone % stays; 100%%_L.avs gives 100%_L.avs.
std::string unescapePercent(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    result += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
    }
  }
  return result;
}

// Returns the text between each pair of double quotes, in order, with no escape handling; the
// quotes must come in pairs. For a batch line the pieces are the encoder, the script and, unless
// the line ends at the null output, the output file.
std::vector<std::string> quoted(const std::string& line) {
  std::vector<std::string> pieces;
  for (std::size_t open = line.find('"'); open != std::string::npos;) {
    const std::size_t close = line.find('"', open + 1);
    pieces.push_back(line.substr(open + 1, close - open - 1));
    open = line.find('"', close + 1);
  }
  return pieces;
}

// Inputs and outputs are gathered separately, in file order, across all lines; the two lists are
// not matched entry by entry.
struct EncoderNames {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

// The scripts each encoder call reads and the files it writes, as full Windows paths.
EncoderNames encoderNames(const std::string& path, const std::string& text) {
  EncoderNames names;
  const LineBuffer lines = LineBuffer::fromText(text);
  for (const std::string& line : lines.lines()) {
    // Only batch lines that open with a quote are encoder calls, so the @echo and REM lines are
    // skipped. Their names are percent-doubled and relative to the batch folder, so both steps are
    // undone here.
    if (path.ends_with(".bat") && line.starts_with("\"")) {
      const auto pieces = quoted(line);
      const std::string folder = winpath::Folder(path);
      // pieces[1] is the script, since pieces[0] is the encoder path.
      names.inputs.push_back(resolve(folder, unescapePercent(pieces[1])));
      // A line ending at /dev/null is a first Deshaker pass or a histogram pass, which writes no
      // video.
      if (!line.ends_with("/dev/null")) {
        names.outputs.push_back(resolve(folder, unescapePercent(pieces.back())));
      }
    } else if (line.starts_with("// $input ")) {
      names.inputs.push_back(quoted(line)[0]);
    } else if (line.starts_with("// $output ")) {
      names.outputs.push_back(quoted(line)[0]);
    }
  }
  return names;
}

// Each encoder reads a script this run wrote and writes a new file into an existing folder.
void expectNamesResolve(const TempDrives& drives, const std::vector<std::string>& written,
                        const std::string& path) {
  // Written paths are lowercased so that a script named in a different case still counts, as
  // Windows would open it.
  std::vector<std::string> writtenLower;
  for (const std::string& file : written) {
    writtenLower.push_back(lower(file));
  }
  const EncoderNames names = encoderNames(path, drives.read(path));
  for (const std::string& input : names.inputs) {
    EXPECT_NE(std::find(writtenLower.begin(), writtenLower.end(), lower(input)), writtenLower.end())
        << input << " named in " << path;
  }
  for (const std::string& output : names.outputs) {
    // An output must not exist yet, or the encoder would overwrite a file. Its folder must exist
    // on the host drive for the encoder to create it.
    EXPECT_FALSE(drives.exists(output)) << output << " named in " << path;
    EXPECT_TRUE(std::filesystem::is_directory(drives.host(winpath::Folder(output))))
        << output << " named in " << path;
  }
}

// Lets gtest show a case by its name, rather than its bytes, in failure messages.
void PrintTo(const FilesCase& c, std::ostream* os) {
  *os << c.name;
}

class HandoffFiles : public ::testing::TestWithParam<FilesCase> {};

TEST_P(HandoffFiles, WritesTheExpectedFilesWhoseNamesResolve) {
  const FilesCase& c = GetParam();
  TempDrives drives;
  ConversionOptions options = handoffOptions();
  c.set(options);
  std::vector<std::string> written;
  runWith(drives, options, c.inputs, nullptr, written);

  // Only the handoff files are compared here; the scripts in `written` are checked through
  // expectNamesResolve.
  std::vector<std::string> handoffFiles;
  for (const std::string& path : written) {
    if (isHandoffFile(path)) {
      handoffFiles.push_back(path);
    }
  }
  std::vector<std::string> expectedFiles;
  for (const auto& [path, text] : c.expected) {
    expectedFiles.push_back(path);
    // The expected texts have LF line ends and pass through crlf before the comparison.
    EXPECT_EQ(drives.read(path), crlf(text)) << path;
  }
  // The map yields its keys in std::string order, which is also std::sort's default, so equal sets
  // give equal vectors. A missing or extra handoff file fails here.
  std::sort(handoffFiles.begin(), handoffFiles.end());
  EXPECT_EQ(handoffFiles, expectedFiles);

  for (const std::string& path : expectedFiles) {
    expectNamesResolve(drives, written, path);
  }
}

// Each test is named after its case, so case names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Runs, HandoffFiles, ::testing::ValuesIn(filesCases()),
                         [](const auto& info) { return info.param.name; });

// Pins the whole job format literally for the first list. The second list is built with job() and
// kSeparateVcf, so the helper must produce the same text as the literal. With two VirtualDubs in
// mono format 3, m1 goes to the first list and m2 to the second, each name carrying the new_
// prefix.
TEST(HandoffFiles, TwoVirtualDubsTwoPairs) {
  TempDrives drives;
  ConversionOptions options = handoffOptions();
  options.RadioGroup_Input_Format = 3;
  options.RadioGroup_Output_Format = 3;
  options.FilePrefix = "new_";
  options.CheckBox_VD_MakeJobs = true;
  options.CheckBox_2VD = true;
  std::vector<std::string> written;
  runWith(drives, options, {{"C:\\v\\m1.avi", "C:\\v\\m2.avi"}, {}}, nullptr, written);

  EXPECT_EQ(drives.read("C:\\vd\\VirtualDub.jobs"),
            crlf(R"(// VirtualDub job list (Sylia script format) done by Quillmere
// This is a program generated file -- edit at your own risk.
//
// $signature 0 1
// $numjobs 1
//

// $job "Job 1"
// $input "C:\v\new_m1.avs"
// $output "C:\v\new_m1.avi"
// $state 0
// $id 88527e6a00083FE8
// $start_time 00000000 00000000
// $end_time 00000000 00000000
// $script

VirtualDub.Open("C:\\v\\new_m1.avs","",0);
VirtualDub.video.SetCompression(0x31637668,0,10000,0);
VirtualDub.video.SetCompData(0,"");
VirtualDub.subset.Delete();
VirtualDub.project.ClearTextInfo();
  // -- $reloadstop --
VirtualDub.SaveAVI("C:\\v\\new_m1.avi");
VirtualDub.audio.SetSource(1);
VirtualDub.Close();

// $endjob
//
//--------------------------------------------------
// $done
)"));
  EXPECT_EQ(drives.read("D:\\vd2\\VirtualDub.jobs"),
            crlf(listHeader(1) +
                 job(1, "C:\\v\\new_m2.avs", "C:\\v\\new_m2.avi", "00083FE9", kSeparateVcf) +
                 kDone));
}

// 4 input formats × 4 output formats × 32 flag sets give 512 runs, each on fresh drives.
TEST(HandoffFiles, EveryNameResolvesForEveryLayoutAndPass) {
  for (int input = 0; input < 4; ++input) {
    for (int output = 0; output < 4; ++output) {
      // Bit 1 turns on Deshake, 2 reverses LR, 4 deinterlaces, 8 sets colour match 2 and 16 makes
      // both eyes alike.
      for (int flags = 0; flags < 32; ++flags) {
        SCOPED_TRACE("input " + std::to_string(input) + ", output " + std::to_string(output) +
                     ", flags " + std::to_string(flags));
        TempDrives drives;
        ConversionOptions options = handoffOptions();
        options.RadioGroup_Input_Format = input;
        options.RadioGroup_Output_Format = output;
        options.CheckBox_Deshake = (flags & 1) != 0;
        options.CheckBox_Reverse_LR = (flags & 2) != 0;
        options.CheckBox_Output_DI = (flags & 4) != 0;
        options.RadioGroup_Colour_Match = (flags & 8) != 0 ? 2 : 0;
        options.CheckBox_Deshake_Alike = (flags & 16) != 0;
        options.CheckBox_ffmpeg_make = true;
        options.CheckBox_VD_MakeJobs = true;
        options.CheckBox_2VD = true;
        // Input format 0 takes left and right lists spread over two folders and two drives. The
        // other formats get two single files in different folders.
        const Inputs inputs = input == 0 ? Inputs{{"C:\\v\\a-left.avi", "C:\\v\\b-left.avi"},
                                                  {"D:\\w\\a-right.avi", "C:\\v\\r\\b-right.avi"}}
                                         : Inputs{{"C:\\v\\a.avi", "C:\\w\\b.avi"}, {}};
        // The prefix keeps outputs off the inputs, which the run would otherwise refuse, as
        // EncoderOverwrite shows.
        options.FilePrefix = "new_";
        std::vector<std::string> written;
        runWith(drives, options, inputs, nullptr, written);
        int handoffFiles = 0;
        for (const std::string& path : written) {
          if (isHandoffFile(path)) {
            ++handoffFiles;
            expectNamesResolve(drives, written, path);
          }
        }
        // Three handoff files are expected: the batch and one list for each VirtualDub, a list
        // being written even when it holds no job.
        EXPECT_EQ(handoffFiles, 3);
      }
    }
  }
}

// One run that must either be refused, naming the file it would destroy, or go through.
struct OverwriteCase {
  std::string name;
  std::function<void(ConversionOptions&)> set;
  std::string destroyed; // empty: the run goes through
  // By default, one pair whose views lie in the same folder.
  Inputs inputs{{"C:\\v\\a_L.avi"}, {"C:\\v\\a_R.avi"}};
};

void PrintTo(const OverwriteCase& c, std::ostream* os) {
  *os << c.name;
}

// The prefix keeps final outputs off the inputs. The DI_ intermediates carry no prefix, as the
// expected names show, so only they can collide.
void deinterlaceJobs(ConversionOptions& o) {
  o.FilePrefix = "new_";
  o.CheckBox_Output_DI = true;
  o.CheckBox_VD_MakeJobs = true;
}

void deinterlaceStereoJobs(ConversionOptions& o) {
  deinterlaceJobs(o);
  o.RadioGroup_Input_Format = 1;
  o.RadioGroup_Output_Format = 1;
}

class EncoderOverwrite : public ::testing::TestWithParam<OverwriteCase> {};

// Default options keep the input's name stem for separate output, so a_L.avi encodes to a_L.avi.
TEST_P(EncoderOverwrite, StopsBeforeTheBatchFileAndJobLists) {
  const OverwriteCase& c = GetParam();
  TempDrives drives;
  // Starts from optionsAtStart rather than handoffOptions, with the vcf paths set so that the
  // job-list settings pass and only the overwrite check can stop the run.
  ConversionOptions options = optionsAtStart("C:\\q");
  options.Edit_vcf_separate = options.VcfSeparatePath = "C:\\vd\\separate.vcf";
  options.VcfDeintPath = "C:\\vd\\deint.vcf";
  options.VcfLRPath = "C:\\vd\\lr.vcf";
  c.set(options);
  std::vector<std::string> written;
  const Inputs& inputs = c.inputs;
  if (c.destroyed.empty()) {
    runWith(drives, options, inputs, nullptr, written);
  } else {
    try {
      runWith(drives, options, inputs, nullptr, written);
      FAIL() << "the run went through";
    } catch (const UserError& error) {
      EXPECT_EQ(std::string(error.what()),
                "An encoder would write \"" + c.destroyed +
                    "\", a file that this run reads or writes, and destroy it. Set a file prefix "
                    "or choose another video extension.");
    }
  }
  // On refusal no batch file or job list may exist, and when the run goes through they must.
  const bool handoffWritten = std::any_of(written.begin(), written.end(), isHandoffFile);
  EXPECT_EQ(handoffWritten, c.destroyed.empty());
  // The refusal depends on the names alone, so it comes before the first script too.
  EXPECT_EQ(written.empty(), !c.destroyed.empty());
}

INSTANTIATE_TEST_SUITE_P(DefaultOptions, EncoderOverwrite,
                         ::testing::Values(OverwriteCase{"JobListSavesOverTheLeftInput",
                                                         [](ConversionOptions& o) {
                                                           o.CheckBox_VD_MakeJobs = true;
                                                         },
                                                         "C:\\v\\a_L.avi"},
                                           OverwriteCase{"BatchFileEncodesOverTheLeftInput",
                                                         [](ConversionOptions& o) {
                                                           o.CheckBox_ffmpeg_make = true;
                                                           // The extension differs from the input's only in
                                                           // case, and the message reports the output as the
                                                           // encoder would write it, so names are compared
                                                           // ignoring case.
                                                           o.Edit_Video_Extension = ".AVI";
                                                         },
                                                         "C:\\v\\a_L.AVI"},
                                           OverwriteCase{"BatchFileEncodesOverItsScript",
                                                         [](ConversionOptions& o) {
                                                           o.CheckBox_ffmpeg_make = true;
                                                           // An .avs extension makes the encode write over the
                                                           // very script the same call reads.
                                                           o.Edit_Video_Extension = ".avs";
                                                         },
                                                         "C:\\v\\a_L.avs"},
                                           OverwriteCase{"PrefixKeepsTheInputs",
                                                         [](ConversionOptions& o) {
                                                           // With the prefix, every output is a new_ name, so
                                                           // nothing collides and the handoff files are
                                                           // written.
                                                           o.FilePrefix = "new_";
                                                           o.CheckBox_VD_MakeJobs = true;
                                                           o.CheckBox_ffmpeg_make = true;
                                                           o.Edit_Video_Extension = ".mp4";
                                                         },
                                                         ""},
                                           // A deinterlace job may write only the intermediate
                                           // that its own pair reads, never an input.
                                           OverwriteCase{"DeinterlaceJobSavesOverTheRightInput",
                                                         deinterlaceJobs,
                                                         "C:\\v\\DI_a.avi",
                                                         {{"C:\\v\\a.avi"}, {"C:\\v\\DI_a.avi"}}},
                                           OverwriteCase{"DeinterlaceJobSavesOverAnotherPairsInput",
                                                         deinterlaceStereoJobs,
                                                         "C:\\v\\DI_m.avi",
                                                         {{"C:\\v\\m.avi", "C:\\v\\DI_m.avi"}, {}}},
                                           OverwriteCase{"DeinterlaceJobsOfTheirOwnPairs",
                                                         deinterlaceStereoJobs,
                                                         "",
                                                         {{"C:\\v\\m.avi", "C:\\v\\n.avi"}, {}}}),
                         [](const auto& info) { return info.param.name; });

// Under a locale whose code page holds the names, an output whose name Windows folds to an
// input's is that input: the run stops before its first file.
TEST(EncoderOverwrite, ComparesNamesAsWindowsFoldsThem) {
  const struct {
    const char* name;
    int codePage;       // the batch file's
    int scriptCodePage; // the scripts'
    std::string lower;  // the stem of the first pair
    std::string upper;  // the same stem as Windows folds it, the stem of an input
  } cases[] = {
      {"fullwidth", 932, 932,
       "\xEF\xBD\x81"
       "b",
       "\xEF\xBC\xA1"
       "b"},
      {"Roman numeral", 932, 932,
       "\xE2\x85\xB0"
       "b",
       "\xE2\x85\xA0"
       "b"},
      {"Greek with tonos", 737, 1253,
       "\xCE\xAC"
       "b",
       "\xCE\x86"
       "b"},
  };
  // Pair one is lower_L with lower_R, and its output is lower_LR.avi. Pair two's left input is
  // upper_LR.avi, which Windows folds to that output name.
  for (const auto& c : cases) {
    TempDrives drives;
    RunHarness harness(drives);
    harness.batchCodePage = c.codePage;
    harness.scriptCodePage = c.scriptCodePage;
    harness.answer(
        std::vector<std::string>{"C:\\v\\" + c.lower + "_L.avi", "C:\\v\\" + c.upper + "_LR.avi"},
        "clip");
    harness.answer(std::vector<std::string>{"C:\\v\\" + c.lower + "_R.avi", "C:\\v\\y_R.avi"},
                   "clip");
    ConversionOptions o = handoffOptions();
    // Output format 1 names each pair's output stem_LR, and .avi matches the inputs' extension.
    o.RadioGroup_Output_Format = 1;
    o.CheckBox_ffmpeg_make = true;
    o.Edit_Video_Extension = ".avi";
    try {
      harness.run(o);
      ADD_FAILURE() << c.name << ": the run went through";
    } catch (const UserError& error) {
      EXPECT_EQ(std::string(error.what()),
                "An encoder would write \"C:\\v\\" + c.lower +
                    "_LR.avi\", a file that this run reads or writes, and destroy it. Set a file "
                    "prefix or choose another video extension.")
          << c.name;
    }
    // Nothing at all was written, not even the first script.
    EXPECT_EQ(harness.writes, std::vector<std::string>{}) << c.name;
    EXPECT_EQ(drives.read("C:\\v\\" + c.upper + "_LR.avi"), "clip") << c.name;
  }
}

struct SettingsCase {
  std::string name;
  std::function<void(ConversionOptions&)> set;
  std::string message; // empty: the run goes on to the input dialog
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
  *os << c.name;
}

class HandoffSettings : public ::testing::TestWithParam<SettingsCase> {};

// Uses the real dialog flow, so the checks must come before the first open request.
TEST_P(HandoffSettings, AreCheckedBeforeAnyDialogOrFile) {
  const SettingsCase& c = GetParam();
  TempDrives drives;
  ConversionOptions options = handoffOptions();
  options.CheckBox_VD_MakeJobs = true;
  c.set(options);
  FakeDialogs dialogs;
  // A nullopt answer cancels the first file dialog. A run that passes the checks therefore ends
  // Cancelled after exactly one open request.
  dialogs.answer(std::nullopt);
  ConversionSession session(drives.files(), {});
  RememberedFolders folders;
  if (c.message.empty()) {
    EXPECT_EQ(runThroughDialogs(session, options, dialogs, folders).end,
              RunOutcome::End::Cancelled);
    EXPECT_EQ(dialogs.openRequests.size(), 1u);
    return;
  }
  try {
    runThroughDialogs(session, options, dialogs, folders);
    FAIL() << "the run went on";
  } catch (const UserError& error) {
    EXPECT_EQ(std::string(error.what()), c.message);
  }
  // On refusal, no dialog opened and no file exists on any drive.
  EXPECT_TRUE(dialogs.openRequests.empty());
  EXPECT_TRUE(drives.allFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    JobLists, HandoffSettings,
    ::testing::Values(
        SettingsCase{"NoVcfText",
                     [](ConversionOptions& o) {
                       // With all three vcf texts empty, there is no file to take the VirtualDub
                       // folder from.
                       o.Edit_vcf_deint.clear();
                       o.Edit_vcf_separate.clear();
                       o.Edit_vcf_LR.clear();
                     },
                     "\"Make VirtualDub Job file(s)\" needs the folder of VirtualDub: choose a "
                     "file with \"VCF for deinterlacing\", \"VCF for separate output\" or \"VCF "
                     "for LR or OU output\"."},
        SettingsCase{"DeinterlaceVcfWithoutFolder",
                     [](ConversionOptions& o) { o.Edit_vcf_deint = "deint.vcf"; },
                     "The file of \"VCF for deinterlacing\" (\"deint.vcf\") has no full folder, "
                     "so there is no folder for VirtualDub and its job list. Choose the .vcf "
                     "file with its full path."},
        SettingsCase{"FirstNonEmptyIsSeparateVcfOnADriveOnly",
                     [](ConversionOptions& o) {
                       o.Edit_vcf_deint.clear();
                       // The VirtualDub folder comes from the first non-empty vcf text, in the
                       // order deint, separate, LR. With deint cleared, separate is the first, and
                       // C: without a backslash names no full folder. A later text without a
                       // folder is ignored, as LaterVcfTextsDoNotCount shows.
                       o.Edit_vcf_separate = "C:separate.vcf";
                     },
                     "The file of \"VCF for separate output\" (\"C:separate.vcf\") has no full "
                     "folder, so there is no folder for VirtualDub and its job list. Choose the "
                     ".vcf file with its full path."},
        SettingsCase{"LaterVcfTextsDoNotCount",
                     [](ConversionOptions& o) { o.Edit_vcf_LR = "lr.vcf"; }, ""},
        SettingsCase{"SecondVirtualDubWithoutFolder",
                     [](ConversionOptions& o) {
                       // The second VirtualDub needs its own full folder only when two VirtualDubs
                       // are on.
                       o.CheckBox_2VD = true;
                       o.Edit_VD2 = "VirtualDub.exe";
                     },
                     "The file of \"VirtualDub #2\" (\"VirtualDub.exe\") has no full folder, so "
                     "there is no folder for the second VirtualDub and its job list. Choose "
                     "VirtualDub.exe with its full path, or turn off \"Use 2 VirtualDubs "
                     "(faster)\"."},
        SettingsCase{"SecondVirtualDubInTheFirstOnesFolder",
                     [](ConversionOptions& o) {
                       o.CheckBox_2VD = true;
                       o.Edit_VD2 = "c:\\VD\\VirtualDub2.exe";
                     },
                     "\"VirtualDub #2\" (\"c:\\VD\\VirtualDub2.exe\") lies in the folder of the "
                     "first VirtualDub, C:\\vd\\, so its job list would replace the first one. "
                     "Choose a VirtualDub in another folder."},
        SettingsCase{"SecondVirtualDubUnusedWithoutTwoVirtualDubs",
                     [](ConversionOptions& o) { o.Edit_VD2.clear(); }, ""},
        SettingsCase{"NothingCheckedWithoutJobLists",
                     [](ConversionOptions& o) {
                       // With job lists off, neither the second VirtualDub nor the vcf texts are
                       // checked, so values that would fail otherwise pass.
                       o.CheckBox_VD_MakeJobs = false;
                       o.CheckBox_2VD = true;
                       o.Edit_vcf_deint = "deint.vcf";
                       o.Edit_VD2.clear();
                     },
                     ""}),
    [](const auto& info) { return info.param.name; });

TEST(EscapeSyliaPath, DoublesEveryBackslashOnly) {
  // The two leading backslashes of a UNC path become four, and the quotes are left as they are.
  EXPECT_EQ(EscapeSyliaPath("\\\\srv\\share\\a \"b\".avs"), "\\\\\\\\srv\\\\share\\\\a \"b\".avs");
  // An empty path stays empty.
  EXPECT_EQ(EscapeSyliaPath(""), "");
}

} // namespace
} // namespace qm::test
