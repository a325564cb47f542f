/*
 * Tests the reading and writing of the settings file. SaveSettings writes ConversionOptions as
 * key=value lines under fixed sections, and LoadSettings reads them back, returning messages for
 * the values it rejects. SaveLayout and LoadLayout do the same through save and open dialogs.
 * kStartText holds the exact bytes a save of optionsAtStart writes, and withValue changes one
 * value in it. keyCases lists every stored option with its section, key and sample value, so a
 * single table drives the save, load and missing-file tests.
 */
#include "settings/layout.h"
#include "settings/optiontable.h"
#include "settings/settingsfile.h"

#include "platform/error.h"
#include "support/testsupport.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::crlf;
using Change = std::function<void(ConversionOptions&)>;

const char* const kExe = "C:\\Quillmere";
const char* const kPath = "C:\\Quillmere\\quillmere.ini";

// What a save of the options at start writes into a new file.
const std::string kStartText = crlf(R"([Input]
Format=0
Import Options=0
Half Width=0
Half Height=0
Separate Fields=0
MVC Reference=0
Deshaker=0
Audio Frames=0
Deshaker Dir= 
Deshaker Both Eyes=0
Offset Per Pair=0
[Frames]
Progressive Frame Rates=0
Pitch=0
Repeat=0
Blend=0
180=0
Blend Right Sound=0
BlendNumber=0
[Output]
Format=0
ColourMatch=0
Deint=0
DeintPhase=0
Half Width=0
Half Height=0
Separate Fields=0
Execute VirtualDub=0
Use Two VirtualDubs=0
H Mirror L=0
V Mirror L=0
H Mirror R=0
V Mirror R=0
MakeVDJobs=0
Makeffmpeg=0
Execute FFmpeg=0
Change Resolution=0
Reverse=0
Colour=0
Codec=-1
Blur=0
Final H=1920
Final V=1080
Encode Queue=0
Queue Jobs=0
[File]
Path Left=C:\Quillmere
Path Right=C:\Quillmere
VCF separate=
VCF deint=
VCF LR=
VirtualDub No2=
Prefix=
ffmpeg location=
Deshake Part 1a="18|1|30|4|1|0|1|0|640|480|0|1|1000|1000|1000|1000|4|1|0|2|8|30|300|4|
Deshake Part 1b="18|2|30|4|1|0|1|0|640|480|0|1|1000|1000|1000|1000|4|1|0|2|8|30|300|4|
Deshake Part 2=|0|0|0|0|0|0|0|0|0|0|0|0|0|1|15|15|5|15|1|1|30|30|0|0|1|0|1|0|1|10|1000|1|64|0|0|20|5000|100|20|1"
[Final]
User FR Num=30000
User FR Den=1001
)");

// `text` with the value of `key` in `section` replaced by `value`.
std::string withValue(const std::string& text, const std::string& section, const std::string& key,
                      const std::string& value) {
  // Searching for the key only after the section header makes keys that occur in several sections,
  // such as Format or Half Width, hit the right one. For Output / Format, the search skips the
  // Format=0 under [Input] and finds the one under [Output].
  const auto sectionAt = text.find("[" + section + "]\r\n");
  // The +1 steps over the \n, so keyAt is the key's first character.
  const auto keyAt = text.find("\n" + key + "=", sectionAt) + 1;
  // The value starts just past the key and its =, and it runs to the next CRLF, which kStartText
  // has after every line.
  const auto valueAt = keyAt + key.size() + 1;
  const auto end = text.find("\r\n", valueAt);
  // With value 2, the line Format=0 becomes Format=2 and every other byte stays the same.
  return text.substr(0, valueAt) + value + text.substr(end);
}

// Takes the options by value, so the caller's copy stays unchanged and the changed copy is
// returned.
ConversionOptions changed(ConversionOptions options, const Change& change) {
  change(options);
  return options;
}

TEST(SaveSettings, NewFileHoldsEveryKeyInTheFixedOrder) {
  test::TempDrives drives;
  // The program folder has to exist for the save to write into it.
  drives.makeFolder(kExe);
  // The kExe passed to optionsAtStart appears in the saved text as both Path Left and Path Right.
  SaveSettings(drives.files(), kPath, optionsAtStart(kExe));
  EXPECT_EQ(drives.read(kPath), kStartText);
}

// One row per stored option: the line it is saved as, and the option that line loads into.
struct KeyCase {
  const char* section;
  const char* key;
  const char* value;
  // Sets the option that the line loads into. Where one key fills two fields, the row sets both:
  // the path and its edit box, or the number and its text.
  Change change;
};

const std::vector<KeyCase>& keyCases() {
  using O = ConversionOptions;
  // Static, so the table is built once and shared by the save, load and missing-file tests.
  static const std::vector<KeyCase> kCases{
      {"Input", "Format", "3", [](O& o) { o.RadioGroup_Input_Format = 3; }},
      {"Frames", "Progressive Frame Rates", "9", [](O& o) { o.RadioGroup_FrameRates = 9; }},
      {"Frames", "Pitch", "1", [](O& o) { o.RadioGroup_Pitch = 1; }},
      {"Output", "Format", "2", [](O& o) { o.RadioGroup_Output_Format = 2; }},
      {"Frames", "Repeat", "8", [](O& o) { o.RadioGroup_Repeat = 8; }},
      {"Input", "Import Options", "2", [](O& o) { o.RadioGroup_Import_Options = 2; }},
      {"Frames", "Blend", "2", [](O& o) { o.RadioGroup_Blend_TL = 2; }},
      {"Output", "ColourMatch", "1", [](O& o) { o.RadioGroup_Colour_Match = 1; }},
      {"Input", "Half Width", "1", [](O& o) { o.CheckBox_Input_HW = true; }},
      {"Input", "Half Height", "1", [](O& o) { o.CheckBox_Input_HH = true; }},
      {"Input", "Separate Fields", "1", [](O& o) { o.CheckBox_Input_SF = true; }},
      {"Input", "MVC Reference", "1", [](O& o) { o.CheckBox_MVC_Ref = true; }},
      {"Output", "Deint", "1", [](O& o) { o.CheckBox_Output_DI = true; }},
      {"Output", "DeintPhase", "1", [](O& o) { o.CheckBox_Output_DI_Phase = true; }},
      {"Output", "Half Width", "1", [](O& o) { o.CheckBox_Output_HW = true; }},
      {"Output", "Half Height", "1", [](O& o) { o.CheckBox_Output_HH = true; }},
      {"Output", "Separate Fields", "1", [](O& o) { o.CheckBox_Output_SF = true; }},
      {"Output", "Execute VirtualDub", "1", [](O& o) { o.CheckBox_Execute_VD = true; }},
      {"Output", "Use Two VirtualDubs", "1", [](O& o) { o.CheckBox_2VD = true; }},
      {"Output", "H Mirror L", "1", [](O& o) { o.CheckBox_HML = true; }},
      {"Output", "V Mirror L", "1", [](O& o) { o.CheckBox_VML = true; }},
      {"Output", "H Mirror R", "1", [](O& o) { o.CheckBox_HMR = true; }},
      {"Output", "V Mirror R", "1", [](O& o) { o.CheckBox_VMR = true; }},
      {"Output", "MakeVDJobs", "1", [](O& o) { o.CheckBox_VD_MakeJobs = true; }},
      {"Output", "Makeffmpeg", "1", [](O& o) { o.CheckBox_ffmpeg_make = true; }},
      {"Output", "Execute FFmpeg", "1", [](O& o) { o.CheckBox_Execute_ffmpeg = true; }},
      {"Output", "Change Resolution", "1", [](O& o) { o.CheckBox_change_final_HV = true; }},
      {"Frames", "180", "1", [](O& o) { o.CheckBox_180 = true; }},
      {"Frames", "Blend Right Sound", "1", [](O& o) { o.CheckBox_Blend_RightSound = true; }},
      {"Input", "Deshaker", "1", [](O& o) { o.CheckBox_Deshake = true; }},
      {"Output", "Reverse", "1", [](O& o) { o.CheckBox_Reverse_LR = true; }},
      {"Output", "Colour", "4", [](O& o) { o.ComboBox_Colour = 4; }},
      {"Output", "Codec", "2", [](O& o) { o.ComboBox_FF_codec = 2; }},
      {"Frames", "BlendNumber", "6", [](O& o) { o.ComboBox_Blend = 6; }},
      {"Input", "Audio Frames", "12", [](O& o) { o.Edit_Audio_Frames_Cut = "12"; }},
      {"Output", "Blur", "0.5", [](O& o) { o.Edit_Blur = "0.5"; }},
      {"File", "Path Left", "D:\\clips", [](O& o) { o.PathLeft = "D:\\clips"; }},
      {"File", "Path Right", "D:\\clips\\r", [](O& o) { o.PathRight = "D:\\clips\\r"; }},
      {"File", "VCF separate", "C:\\vd\\sep.vcf",
       [](O& o) { o.VcfSeparatePath = o.Edit_vcf_separate = "C:\\vd\\sep.vcf"; }},
      {"File", "VCF deint", "C:\\vd\\di.vcf",
       [](O& o) { o.VcfDeintPath = o.Edit_vcf_deint = "C:\\vd\\di.vcf"; }},
      {"File", "VCF LR", "C:\\vd\\lr.vcf",
       [](O& o) { o.VcfLRPath = o.Edit_vcf_LR = "C:\\vd\\lr.vcf"; }},
      {"File", "VirtualDub No2", "D:\\VD2\\VirtualDub.exe",
       [](O& o) { o.Edit_VD2 = "D:\\VD2\\VirtualDub.exe"; }},
      {"Output", "Final H", "1280", [](O& o) { o.Edit_final_H = "1280"; }},
      {"Output", "Final V", "720", [](O& o) { o.Edit_final_V = "720"; }},
      {"Input", "Deshaker Dir", "C:\\VD\\plugins\\Deshaker.vdf",
       [](O& o) { o.Label_VDub_Plugin = "C:\\VD\\plugins\\Deshaker.vdf"; }},
      {"File", "Deshake Part 1a", "\"1|1|", [](O& o) { o.DeshakePart1a = "\"1|1|"; }},
      {"File", "Deshake Part 1b", "\"1|2|", [](O& o) { o.DeshakePart1b = "\"1|2|"; }},
      {"File", "Deshake Part 2", "|9\"", [](O& o) { o.DeshakePart2 = "|9\""; }},
      {"File", "Prefix", "3D_", [](O& o) { o.FilePrefix = o.Edit_Prefix = "3D_"; }},
      {"Final", "User FR Num", "24000",
       [](O& o) {
         o.UserFrNum = 24000;
         o.Edit_FR_Num = "24000";
       }},
      {"Final", "User FR Den", "1000",
       [](O& o) {
         o.UserFrDen = 1000;
         o.Edit_FR_Den = "1000";
       }},
      {"File", "ffmpeg location", "C:\\ff\\ffmpeg.exe",
       [](O& o) { o.Label_ffmpeg = "C:\\ff\\ffmpeg.exe"; }},
      {"Input", "Deshaker Both Eyes", "1", [](O& o) { o.CheckBox_Deshake_Alike = true; }},
      {"Output", "Encode Queue", "1", [](O& o) { o.CheckBox_Encode_Queue = true; }},
      {"Output", "Queue Jobs", "4",
       [](O& o) {
         o.QueueJobs = 4;
         o.Edit_Queue_Jobs = "4";
       }},
      {"Input", "Offset Per Pair", "1", [](O& o) { o.CheckBox_Offset_Per_Pair = true; }},
  };
  return kCases;
}

TEST(SaveSettings, EachOptionIsSavedAsItsOwnKey) {
  // The row count must equal the number of stored entries in optionTable, so a stored option added
  // without a row here fails before any row runs.
  ASSERT_EQ(keyCases().size(),
            static_cast<std::size_t>(std::ranges::count_if(optionTable(), isStored)));
  for (const auto& c : keyCases()) {
    test::TempDrives drives;
    drives.makeFolder(kExe);
    // Only this row's option differs from the start options, so the saved file must differ from
    // kStartText in that one value.
    SaveSettings(drives.files(), kPath, changed(optionsAtStart(kExe), c.change));
    EXPECT_EQ(drives.read(kPath), withValue(kStartText, c.section, c.key, c.value))
        << c.section << " / " << c.key;
  }
}

TEST(LoadSettings, EachKeyLoadsIntoItsOwnOption) {
  // Three presets make a Codec of 2 valid.
  const SettingsContext context{kExe, 3};
  // A file without a Codec key loads Codec as 0 when there are presets, not the -1 of the start
  // options. Every row's file lacks that key except the Codec row's own file.
  const ConversionOptions loadedDefaults =
      changed(optionsAtStart(kExe), [](ConversionOptions& o) { o.ComboBox_FF_codec = 0; });
  for (const auto& c : keyCases()) {
    test::TempDrives drives;
    // Each file holds only its one key, so every other stored option must come back at its start
    // value.
    drives.put(kPath, crlf("[" + std::string(c.section) + "]\n" + c.key + "=" + c.value + "\n"));
    ConversionOptions options = optionsAtStart(kExe);
    EXPECT_TRUE(LoadSettings(drives.files(), kPath, options, context).empty());
    EXPECT_TRUE(options == changed(loadedDefaults, c.change)) << c.section << " / " << c.key;
  }
}

TEST(LoadSettings, MissingFileGivesTheOptionsAtStart) {
  test::TempDrives drives;
  // Stored options changed since the start all go back to their defaults.
  ConversionOptions options = optionsAtStart("D:\\elsewhere");
  for (const auto& c : keyCases()) {
    c.change(options);
  }
  // With no presets in the context, Codec stays at -1, the same as in the start options.
  EXPECT_TRUE(LoadSettings(drives.files(), kPath, options, {kExe, 0}).empty());
  EXPECT_TRUE(options == optionsAtStart(kExe));
}

TEST(LoadSettings, EdgeCases) {
  using O = ConversionOptions;
  struct Case {
    const char* name;
    const char* file;
    int presetCount;
    Change expected; // applied to the loaded defaults
    std::vector<std::string> messages = {};
  };
  // Radio groups clamp: a value above the last item becomes the last (7 gives 3, 10 gives 9), and
  // one below -1 becomes -1. Combo boxes turn any value outside their list into -1. Flags are true
  // for any non-zero number. Text that is not a number leaves the option at its start value.
  const Case cases[] = {
      {"input format past the last item", "[Input]\nFormat=7\n", 3,
       [](O& o) { o.RadioGroup_Input_Format = 3; }},
      {"input format below -1", "[Input]\nFormat=-3\n", 3,
       [](O& o) { o.RadioGroup_Input_Format = -1; }},
      {"input format -1", "[Input]\nFormat=-1\n", 3, [](O& o) { o.RadioGroup_Input_Format = -1; }},
      {"frame rates past the last item", "[Frames]\nProgressive Frame Rates=10\n", 3,
       [](O& o) { o.RadioGroup_FrameRates = 9; }},
      {"index not a number", "[Output]\nFormat=two\n", 3, [](O&) {}},
      {"codec past the preset list", "[Output]\nCodec=5\n", 3,
       [](O& o) { o.ComboBox_FF_codec = -1; }},
      {"codec without presets", "", 0, [](O& o) { o.ComboBox_FF_codec = -1; }},
      {"colour past its list", "[Output]\nColour=5\n", 3, [](O& o) { o.ComboBox_Colour = -1; }},
      {"colour below 0", "[Output]\nColour=-2\n", 3, [](O& o) { o.ComboBox_Colour = -1; }},
      {"blend number past its list", "[Frames]\nBlendNumber=7\n", 3,
       [](O& o) { o.ComboBox_Blend = -1; }},
      {"flag 2", "[Output]\nReverse=2\n", 3, [](O& o) { o.CheckBox_Reverse_LR = true; }},
      {"flag -1", "[Output]\nReverse=-1\n", 3, [](O& o) { o.CheckBox_Reverse_LR = true; }},
      {"flag not a number", "[Output]\nReverse=yes\n", 3, [](O&) {}},
      {"names in any letter case", "[oUTPUT]\nformat=1\n", 3,
       [](O& o) { o.RadioGroup_Output_Format = 1; }},
      {"first of two equal keys", "[Output]\nFormat=1\nFormat=2\n", 3,
       [](O& o) { o.RadioGroup_Output_Format = 1; }},
      {"bad numerator, later keys still load",
       "[Final]\nUser FR Num=25.5\n[File]\nffmpeg location=C:\\ff\\ffmpeg.exe\n",
       3,
       [](O& o) {
         // The number keeps 24000, the value held before loading, while the text box takes the
         // rejected text. The key in the later section still loads.
         o.UserFrNum = 24000;
         o.Edit_FR_Num = "25.5";
         o.Label_ffmpeg = "C:\\ff\\ffmpeg.exe";
       },
       {"'25.5' is not a valid integer value"}},
      {"both rates bad",
       "[Final]\nUser FR Num=\nUser FR Den= 1001\n",
       3,
       [](O& o) {
         // An empty value and one with a leading blank are both rejected, each with its own
         // message, in file order.
         o.UserFrNum = 24000;
         o.Edit_FR_Num = "";
         o.UserFrDen = 1000;
         o.Edit_FR_Den = " 1001";
       },
       {"'' is not a valid integer value", "' 1001' is not a valid integer value"}},
      // "Queue Jobs" takes what --jobs takes, and 0 for one per core; a value outside keeps
      // the count and is named with its key.
      {"queue jobs at the most", "[Output]\nQueue Jobs=1024\n", 3,
       [](O& o) {
         // 1024 is the largest accepted count.
         o.QueueJobs = 1024;
         o.Edit_Queue_Jobs = "1024";
       }},
      {"queue jobs above the most",
       "[Output]\nQueue Jobs=5000\n",
       3,
       [](O& o) { o.Edit_Queue_Jobs = "5000"; },
       {"[Output] Queue Jobs takes a whole number from 0 to 1024, not '5000'"}},
      {"queue jobs below 0",
       "[Output]\nQueue Jobs=-2\n",
       3,
       [](O& o) { o.Edit_Queue_Jobs = "-2"; },
       {"[Output] Queue Jobs takes a whole number from 0 to 1024, not '-2'"}},
      {"queue jobs not a number",
       "[Output]\nQueue Jobs=four\n",
       3,
       [](O& o) { o.Edit_Queue_Jobs = "four"; },
       {"[Output] Queue Jobs takes a whole number from 0 to 1024, not 'four'"}},
      {"rate with a sign and leading zeros", "[Final]\nUser FR Num=+024000\n", 3,
       [](O& o) {
         // A plus sign and leading zeros are accepted, and the text box holds the number as
         // reformatted, not as written.
         o.UserFrNum = 24000;
         o.Edit_FR_Num = "24000";
       }},
  };
  for (const auto& c : cases) {
    test::TempDrives drives;
    // Section and key names match in any letter case, and of two equal keys the first wins.
    drives.put(kPath, crlf(c.file));
    ConversionOptions options = optionsAtStart(kExe);
    // These values differ from the start ones. A file without the rate keys brings them back to
    // 30000 and 1001, while a rejected rate keeps these values, which is how the rows tell the two
    // cases apart.
    options.UserFrNum = 24000;
    options.UserFrDen = 1000;
    const auto messages = LoadSettings(drives.files(), kPath, options, {kExe, c.presetCount});
    ConversionOptions expected = optionsAtStart(kExe);
    // Codec in the loaded defaults is 0 with presets and -1 without.
    expected.ComboBox_FF_codec = c.presetCount > 0 ? 0 : -1;
    c.expected(expected);
    EXPECT_TRUE(options == expected) << c.name;
    EXPECT_EQ(messages, c.messages) << c.name;
  }
}

TEST(LoadSettings, NoFileWhereTheFileShouldBeGivesTheDefaults) {
  test::TempDrives drives;
  // A folder at the settings path, and a path on a drive that is not there, both load as a missing
  // file with no message.
  drives.makeFolder(kPath);
  for (const char* path : {kPath, "E:\\quillmere.ini"}) {
    ConversionOptions options = optionsAtStart(kExe);
    options.CheckBox_Deshake = true;
    EXPECT_TRUE(LoadSettings(drives.files(), path, options, {kExe, 0}).empty()) << path;
    EXPECT_TRUE(options == optionsAtStart(kExe)) << path;
  }
}

// These texts are hard to keep in key=value lines: blanks at either end or nothing but blanks, a
// tab, quotes, = and ;, a leading [ or ;, an empty value, and a negative rate.
ConversionOptions awkwardTexts() {
  ConversionOptions o = optionsAtStart(kExe);
  o.FilePrefix = o.Edit_Prefix = " lead and trail ";
  o.Edit_Blur = "\"quoted\"";
  o.PathLeft = "C:\\a=b;c";
  o.PathRight = "[D:\\right]";
  o.Edit_VD2 = ";not a comment";
  o.Edit_Audio_Frames_Cut = "";
  o.Label_ffmpeg = "  ";
  o.Edit_final_H = "\t1920 ";
  o.VcfDeintPath = o.Edit_vcf_deint = "C:\\vd\\de int.vcf ";
  // Codec 1 lies within the two presets that the round-trip contexts give.
  o.ComboBox_FF_codec = 1;
  o.UserFrNum = -5;
  o.Edit_FR_Num = "-5";
  return o;
}

TEST(SettingsRoundTrip, SaveLoadSaveKeepsEveryByte) {
  for (const ConversionOptions& original : {optionsAtStart(kExe), awkwardTexts()}) {
    test::TempDrives drives;
    drives.makeFolder(kExe);
    SaveSettings(drives.files(), kPath, original);
    // Loading into options made with another folder shows that every stored value comes from the
    // file.
    ConversionOptions loaded = optionsAtStart("D:\\other");
    EXPECT_TRUE(LoadSettings(drives.files(), kPath, loaded, {kExe, 2}).empty());
    EXPECT_TRUE(loaded == original);
    SaveSettings(drives.files(), "C:\\Quillmere\\again.ini", loaded);
    // Saving the loaded options again writes the same bytes as the first save.
    EXPECT_EQ(drives.read("C:\\Quillmere\\again.ini"), drives.read(kPath));
  }
}

// The earlier Windows program saved its settings as ANSI text; the tests run with the ANSI code
// page 1252 (the locale "C", as Wine gives it). Saved again, the file stays ANSI text, so both
// programs read it alike.
TEST(SettingsRoundTrip, AnAnsiFileOfTheEarlierProgramIsReadAndSavedInTheAnsiCodePage) {
  test::TempDrives drives;
  // Each ANSI byte in the file is loaded as its two-byte UTF-8 form.
  drives.put(kPath, crlf("[File]\nffmpeg location=C:\\Vid\xE9os\\ffmpeg.exe\nPrefix=\xE9t\xE9_\n"));
  ConversionOptions options = optionsAtStart(kExe);
  EXPECT_TRUE(LoadSettings(drives.files(), kPath, options, {kExe, 0}).empty());
  EXPECT_EQ(options.Label_ffmpeg, "C:\\Vid\xC3\xA9os\\ffmpeg.exe");
  EXPECT_EQ(options.FilePrefix, "\xC3\xA9t\xC3\xA9_");
  SaveSettings(drives.files(), kPath, options);
  const std::string saved = drives.read(kPath);
  EXPECT_NE(saved.find("ffmpeg location=C:\\Vid\xE9os\\ffmpeg.exe\r\n"), std::string::npos);
  // No UTF-8 sequence is left in the saved file, so every text went back to the ANSI code page.
  EXPECT_EQ(saved.find("\xC3\xA9"), std::string::npos);
  // A character the ANSI code page lacks keeps the whole file UTF-8, which loses nothing.
  options.FilePrefix = "\xC5\x82\xC3\xA9_";
  // The prefix now holds a character the code page lacks. After this save and a reload, both
  // texts, the ffmpeg path too, come back in the same UTF-8 form.
  SaveSettings(drives.files(), kPath, options);
  ConversionOptions again = optionsAtStart(kExe);
  LoadSettings(drives.files(), kPath, again, {kExe, 0});
  EXPECT_EQ(again.Label_ffmpeg, "C:\\Vid\xC3\xA9os\\ffmpeg.exe");
  EXPECT_EQ(again.FilePrefix, "\xC5\x82\xC3\xA9_");
}

// Files saved before "Stabilise both eyes alike" existed load it as off, whatever it was.
TEST(LoadSettings, FileWithoutBothEyesKeyLoadsItOff) {
  test::TempDrives drives;
  drives.put(kPath, crlf("[Input]\nDeshaker=1\n"));
  ConversionOptions options = optionsAtStart(kExe);
  options.CheckBox_Deshake_Alike = true;
  // The returned messages are not checked here.
  LoadSettings(drives.files(), kPath, options, {kExe, 0});
  EXPECT_TRUE(options.CheckBox_Deshake);
  EXPECT_FALSE(options.CheckBox_Deshake_Alike);
}

TEST(SettingsRoundTrip, RejectedRateTextIsSavedAgainUnchanged) {
  test::TempDrives drives;
  drives.put(kPath, crlf("[Final]\nUser FR Num=25.5\n"));
  ConversionOptions options = optionsAtStart(kExe);
  LoadSettings(drives.files(), kPath, options, {kExe, 0});
  // The saved line comes from the text box Edit_FR_Num, which kept the rejected text, not from the
  // number.
  SaveSettings(drives.files(), "C:\\Quillmere\\new.ini", options);
  EXPECT_EQ(drives.read("C:\\Quillmere\\new.ini"),
            withValue(kStartText, "Final", "User FR Num", "25.5"));
}

TEST(SaveSettings, ExistingFileKeepsEveryOtherLine) {
  test::TempDrives drives;
  // The first line ends in LF alone, yet the saved file has CRLF on every line.
  drives.put(kPath, "; kept by hand\n"
                    "[Tools]\r\n"
                    "Editor=notepad.exe\r\n"
                    "\r\n"
                    "[output]\r\n"
                    "format = 1\r\n"
                    "Unknown Key=keep me\r\n"
                    "; a comment inside\r\n"
                    "Codec=7\r\n"
                    "\r\n"
                    "[Input]\r\n"
                    "Format=3\r\n");
  ConversionOptions options = optionsAtStart(kExe);
  options.RadioGroup_Output_Format = 2;
  SaveSettings(drives.files(), kPath, options);
  // Section and key names are matched in any letter case and kept as written. For "format = 1",
  // the key text up to the = stays and only the value is replaced. Unknown keys, comments and
  // blank lines stay. Keys a section lacks are added after its last line, before the blank line.
  // An existing key such as Codec changes in place, and missing sections follow at the end in the
  // fixed order.
  EXPECT_EQ(drives.read(kPath), crlf(R"(; kept by hand
[Tools]
Editor=notepad.exe

[output]
format =2
Unknown Key=keep me
; a comment inside
Codec=-1
ColourMatch=0
Deint=0
DeintPhase=0
Half Width=0
Half Height=0
Separate Fields=0
Execute VirtualDub=0
Use Two VirtualDubs=0
H Mirror L=0
V Mirror L=0
H Mirror R=0
V Mirror R=0
MakeVDJobs=0
Makeffmpeg=0
Execute FFmpeg=0
Change Resolution=0
Reverse=0
Colour=0
Blur=0
Final H=1920
Final V=1080
Encode Queue=0
Queue Jobs=0

[Input]
Format=0
Import Options=0
Half Width=0
Half Height=0
Separate Fields=0
MVC Reference=0
Deshaker=0
Audio Frames=0
Deshaker Dir= 
Deshaker Both Eyes=0
Offset Per Pair=0
[Frames]
Progressive Frame Rates=0
Pitch=0
Repeat=0
Blend=0
180=0
Blend Right Sound=0
BlendNumber=0
[File]
Path Left=C:\Quillmere
Path Right=C:\Quillmere
VCF separate=
VCF deint=
VCF LR=
VirtualDub No2=
Prefix=
ffmpeg location=
Deshake Part 1a="18|1|30|4|1|0|1|0|640|480|0|1|1000|1000|1000|1000|4|1|0|2|8|30|300|4|
Deshake Part 1b="18|2|30|4|1|0|1|0|640|480|0|1|1000|1000|1000|1000|4|1|0|2|8|30|300|4|
Deshake Part 2=|0|0|0|0|0|0|0|0|0|0|0|0|0|1|15|15|5|15|1|1|30|30|0|0|1|0|1|0|1|10|1000|1|64|0|0|20|5000|100|20|1"
[Final]
User FR Num=30000
User FR Den=1001
)"));
}

TEST(SaveSettings, FailedSaveLeavesTheEarlierFile) {
  const char* const kReadOnly = "C:\\Quillmere\\read-only.ini";
  struct Case {
    const char* name;
    const char* path;
    Change change;
    const char* message;
  };
  const Case cases[] = {
      {"folder where the file should be", "C:\\Quillmere\\blocked.ini", [](ConversionOptions&) {},
       "Unable to write to C:\\Quillmere\\blocked.ini"},
      {"drive that is not there", "E:\\quillmere.ini", [](ConversionOptions&) {},
       "Unable to write to E:\\quillmere.ini"},
      {"folder that is not there", "C:\\missing\\quillmere.ini", [](ConversionOptions&) {},
       "Unable to write to C:\\missing\\quillmere.ini"},
      {"value with a line break", kPath,
       [](ConversionOptions& o) { o.FilePrefix = "two\r\nlines"; },
       "Unable to write to C:\\Quillmere\\quillmere.ini: the value of \"Prefix\" holds a line "
       "break, which the file cannot store."},
      {"read-only file", kReadOnly, [](ConversionOptions&) {},
       "Unable to write to C:\\Quillmere\\read-only.ini"},
  };
  const std::string earlier = "[Output]\r\nFormat=1\r\n";
  for (const auto& c : cases) {
    test::TempDrives drives;
    drives.put(kPath, earlier);
    drives.put(kReadOnly, earlier);
    // owner_read alone makes the file read-only on the host; drives.host gives its host path.
    std::filesystem::permissions(drives.host(kReadOnly), std::filesystem::perms::owner_read);
    // A folder with the file's name blocks the blocked.ini case.
    drives.makeFolder("C:\\Quillmere\\blocked.ini");
    try {
      SaveSettings(drives.files(), c.path, changed(optionsAtStart(kExe), c.change));
      ADD_FAILURE() << c.name << ": no error";
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
    EXPECT_EQ(drives.read(kPath), earlier) << c.name;
    EXPECT_EQ(drives.read(kReadOnly), earlier) << c.name;
    // Besides the two earlier files staying unchanged, no other file may remain, so a failed save
    // leaves nothing behind.
    EXPECT_EQ(drives.allFiles(), (std::vector<std::string>{kPath, kReadOnly})) << c.name;
  }
}

TEST(SettingsPath, QuillmereIniInTheProgramsFolder) {
  EXPECT_EQ(SettingsPath("C:\\Program Files\\Quillmere"),
            "C:\\Program Files\\Quillmere\\quillmere.ini");
  EXPECT_EQ(SettingsPath("C:\\"), "C:\\quillmere.ini");
  // A bare drive gets a backslash before the file name.
  EXPECT_EQ(SettingsPath("C:"), "C:\\quillmere.ini");
}

TEST(Layout, SaveThenLoadRestoresEveryStoredOption) {
  test::TempDrives drives;
  drives.makeFolder("D:\\layouts");
  test::FakeDialogs dialogs;
  dialogs.answerSave("D:\\layouts\\night.lay");
  const ConversionOptions original = awkwardTexts();
  ASSERT_TRUE(SaveLayout(dialogs, drives.files(), original));

  ASSERT_EQ(dialogs.saveRequests.size(), 1u);
  const SaveDialogRequest& save = dialogs.saveRequests[0];
  EXPECT_EQ(save.name, "SaveDialog_SaveLayout");
  EXPECT_EQ(save.title, "Select filename for saving the current layout");
  ASSERT_EQ(save.filters.size(), 2u);
  EXPECT_EQ(save.filters[0].description, "Layout files (*.lay)");
  EXPECT_EQ(save.filters[0].pattern, "*.lay");
  EXPECT_EQ(save.filters[1].description, "All files (*.*)");
  EXPECT_EQ(save.filters[1].pattern, "*.*");
  EXPECT_EQ(save.defaultExtension, "lay");

  drives.makeFolder(kExe);
  SaveSettings(drives.files(), kPath, original);
  // A layout file holds the same bytes as a settings file saved from the same options.
  EXPECT_EQ(drives.read("D:\\layouts\\night.lay"), drives.read(kPath));

  dialogs.answer(std::vector<std::string>{"D:\\layouts\\night.lay"});
  ConversionOptions loaded = optionsAtStart(kExe);
  PickerFolders pickers;
  const auto messages = LoadLayout(dialogs, drives.files(), loaded, {kExe, 2}, pickers);
  // A value means a file was chosen; the list holds the messages for rejected values, and it is
  // empty here.
  ASSERT_TRUE(messages.has_value());
  EXPECT_TRUE(messages->empty());
  EXPECT_TRUE(loaded == original);

  ASSERT_EQ(dialogs.openRequests.size(), 1u);
  const OpenDialogRequest& open = dialogs.openRequests[0];
  EXPECT_EQ(open.name, "OpenDialog_LoadLayout");
  EXPECT_EQ(open.title, "Select the layout file");
  ASSERT_EQ(open.filters.size(), 2u);
  EXPECT_EQ(open.filters[0].description, "Layout files (*.lay)");
  EXPECT_EQ(open.filters[0].pattern, "*.lay");
  EXPECT_EQ(open.filters[1].description, "All files (*.*)");
  EXPECT_EQ(open.filters[1].pattern, "*.*");
  EXPECT_FALSE(open.multiSelect);
}

TEST(Layout, CancelChangesNothing) {
  test::TempDrives drives;
  test::FakeDialogs dialogs;
  dialogs.answerSave(std::nullopt);
  dialogs.answer(std::nullopt);
  ConversionOptions options = awkwardTexts();
  // A picker folder set beforehand must stay as it was when the dialog is cancelled.
  PickerFolders pickers{"C:\\ff\\"};
  EXPECT_FALSE(SaveLayout(dialogs, drives.files(), options));
  // Cancel makes the save return false and the load return no value.
  EXPECT_FALSE(LoadLayout(dialogs, drives.files(), options, {kExe, 2}, pickers).has_value());
  EXPECT_TRUE(options == awkwardTexts());
  EXPECT_EQ(pickers.ffmpeg, "C:\\ff\\");
  EXPECT_TRUE(drives.allFiles().empty());
}

TEST(Layout, BadRateInALayoutIsReportedAndTheRestLoads) {
  test::TempDrives drives;
  drives.put("D:\\a.lay", crlf("[Final]\nUser FR Den=1,001\n[Output]\nFormat=1\n"));
  test::FakeDialogs dialogs;
  // The dialog answers with two names; D:\b.lay does not exist, and the result shows only the
  // contents of D:\a.lay.
  dialogs.answer(std::vector<std::string>{"D:\\a.lay", "D:\\b.lay"});
  ConversionOptions options = optionsAtStart(kExe);
  PickerFolders pickers;
  const auto messages = LoadLayout(dialogs, drives.files(), options, {kExe, 0}, pickers);
  ASSERT_TRUE(messages.has_value());
  EXPECT_EQ(*messages, std::vector<std::string>{"'1,001' is not a valid integer value"});
  EXPECT_EQ(options.RadioGroup_Output_Format, 1);
  // The rejected denominator keeps the 1001 the options held before loading, while the text box
  // takes the rejected text.
  EXPECT_EQ(options.UserFrDen, 1001);
  EXPECT_EQ(options.Edit_FR_Den, "1,001");
}

} // namespace
} // namespace qm
