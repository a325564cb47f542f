/*
 * Tests PresetStore and the commands built on it. PresetStore reads and writes the preset file,
 * which has a [Presets] section mapping each name to ffmpeg parameters and an [Extensions] section
 * mapping it to an output extension. Each test puts file text on the test drives, opens a store on
 * its path, and checks the names, the values or the bytes written back. A save rewrites the whole
 * file, and each refused input throws UserError with the file left as it was. Later tests fill,
 * save and delete presets through the ConversionOptions boxes and place the sample presets.
 */
#include "settings/presetstore.h"

#include "platform/error.h"
#include "settings/samplepresets.h"
#include "support/testsupport.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::crlf;
using Names = std::vector<std::string>;

const char* const kPrs = "C:\\Quillmere\\quillmere.prs";

// Three presets that appear in both sections, except c, which has empty parameters and no
// extension entry; several tests start from this text.
const std::string kThree = crlf(R"([Presets]
a=-c:v utvideo
b=-c:v libx264 -crf 18
c=
[Extensions]
a=.avi
b=.mp4
)");

// A preset file the earlier Windows program saved is ANSI text (code page 1252 in the tests).
TEST(PresetStore, ReadsAnAnsiFileAndKeepsItAnsi) {
  test::TempDrives drives;
  // The single ANSI byte in the file is read as its two-byte UTF-8 form. Saving then writes the
  // whole file back in ANSI bytes, including the new name.
  drives.put(kPrs, crlf("[Presets]\nfilm=-metadata title=Caf\xE9\n[Extensions]\nfilm=.mkv\n"));
  PresetStore store(drives.files(), kPrs);
  EXPECT_EQ(store.parameters("film"), "-metadata title=Caf\xC3\xA9");
  store.save("na\xC3\xAFve", "-c:v ffv1", ".mkv");
  EXPECT_EQ(drives.read(kPrs), crlf("[Presets]\nfilm=-metadata title=Caf\xE9\nna\xEFve=-c:v ffv1\n"
                                    "[Extensions]\nfilm=.mkv\nna\xEFve=.mkv\n"));
}

// Notepad writes a byte-order mark; the Windows profile API may write UTF-16.
TEST(PresetStore, SkipsAUtf8ByteOrderMarkAndRefusesUtf16) {
  test::TempDrives drives;
  // A UTF-8 byte-order mark before the text is skipped, and the names are read as usual.
  drives.put(kPrs, "\xEF\xBB\xBF" + kThree);
  EXPECT_EQ(PresetStore(drives.files(), kPrs).names(), (Names{"a", "b", "c"}));
  // Either UTF-16 byte order is refused with the same message instead of being read as text.
  for (const std::string bom : {"\xFF\xFE", "\xFE\xFF"}) {
    drives.put(kPrs, bom + "[\0P\0");
    try {
      PresetStore(drives.files(), kPrs).names();
      ADD_FAILURE() << "UTF-16 read";
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), "Cannot read file \"C:\\Quillmere\\quillmere.prs\". It is UTF-16 "
                             "text, which this program does not read: save it as ANSI or UTF-8 "
                             "text.");
    }
  }
}

TEST(PresetStore, ReadsNamesInFileOrderAndTheirValues) {
  test::TempDrives drives;
  // Names come only from [Presets], in file order; only-ext appears just under [Extensions] and is
  // no preset. Values keep their blanks and quotes exactly as written.
  drives.put(kPrs,
             crlf("[Extensions]\nonly-ext=.mkv\nb=.mp4\n[Presets]\nb= -crf 18 \"q\" \na=x\n"));
  const PresetStore store(drives.files(), kPrs);
  EXPECT_EQ(store.names(), (Names{"b", "a"}));
  EXPECT_EQ(store.parameters("b"), " -crf 18 \"q\" ");
  EXPECT_EQ(store.extension("b"), ".mp4");
  EXPECT_EQ(store.parameters("a"), "x");
  // A name without an extension entry, and a name missing from the file, both give an empty string
  // rather than an error.
  EXPECT_EQ(store.extension("a"), "");
  EXPECT_EQ(store.parameters("only-ext"), "");
  EXPECT_EQ(store.parameters("missing"), "");
}

TEST(PresetStore, MissingFileIsAnEmptyList) {
  test::TempDrives drives;
  // A missing file is no error: the list stays empty until a save creates the file.
  const PresetStore store(drives.files(), kPrs);
  EXPECT_TRUE(store.names().empty());
  EXPECT_EQ(store.parameters("a"), "");
}

TEST(PresetStore, SaveWritesTheWholeFile) {
  struct Case {
    const char* name;
    std::string before; // empty: no file
    const char* preset;
    const char* parameters;
    const char* extension;
    std::string after;
  };
  // A save into a new file writes both sections. An existing name keeps its line and only its
  // value changes. A new name is appended at the end of both sections, even with empty values. A
  // name missing from one section is appended to that section only.
  const Case cases[] = {
      {"into a new file", "", "x264", "-c:v libx264 -crf 18", ".mp4",
       crlf("[Presets]\nx264=-c:v libx264 -crf 18\n[Extensions]\nx264=.mp4\n")},
      {"overwrite keeps the place", kThree, "a", "-c:v ffv1", ".mkv", crlf(R"([Presets]
a=-c:v ffv1
b=-c:v libx264 -crf 18
c=
[Extensions]
a=.mkv
b=.mp4
)")},
      {"new name at the end", kThree, "d", "", "", crlf(R"([Presets]
a=-c:v utvideo
b=-c:v libx264 -crf 18
c=
d=
[Extensions]
a=.avi
b=.mp4
d=
)")},
      {"entry missing from one section", kThree, "c", "-an", ".wav", crlf(R"([Presets]
a=-c:v utvideo
b=-c:v libx264 -crf 18
c=-an
[Extensions]
a=.avi
b=.mp4
c=.wav
)")},
  };
  for (const auto& c : cases) {
    test::TempDrives drives;
    // The folder must exist for the save to create the file in it.
    drives.makeFolder("C:\\Quillmere");
    if (!c.before.empty()) {
      drives.put(kPrs, c.before);
    }
    PresetStore store(drives.files(), kPrs);
    store.save(c.preset, c.parameters, c.extension);
    EXPECT_EQ(drives.read(kPrs), c.after) << c.name;
  }
}

TEST(PresetStore, RemoveDeletesBothEntries) {
  struct Case {
    const char* name;
    std::string before;
    const char* preset;
    std::string after;
  };
  // Removal matches names in any letter case and drops every line for the name in both sections.
  // Section headers stay even when they become empty. An absent or empty name leaves the file byte
  // for byte, LF line ends included, so the file is not rewritten in that case.
  const Case cases[] = {
      {"middle one", kThree, "b", crlf("[Presets]\na=-c:v utvideo\nc=\n[Extensions]\na=.avi\n")},
      {"any letter case", kThree, "A",
       crlf("[Presets]\nb=-c:v libx264 -crf 18\nc=\n[Extensions]\nb=.mp4\n")},
      {"written twice by hand", crlf("[Presets]\na=1\nb=2\na=3\n[Extensions]\na=.x\n"), "a",
       crlf("[Presets]\nb=2\n[Extensions]\n")},
      {"the only one", crlf("[Presets]\na=1\n[Extensions]\na=.x\n"), "a",
       crlf("[Presets]\n[Extensions]\n")},
      {"name not there: untouched", "[Presets]\na=1\n", "z", "[Presets]\na=1\n"},
      {"empty name: untouched", "[Presets]\na=1\n", "", "[Presets]\na=1\n"},
  };
  for (const auto& c : cases) {
    test::TempDrives drives;
    drives.put(kPrs, c.before);
    PresetStore store(drives.files(), kPrs);
    store.remove(c.preset);
    EXPECT_EQ(drives.read(kPrs), c.after) << c.name;
  }
}

TEST(PresetStore, RefusesWhatTheFileCannotHold) {
  struct Case {
    const char* name;
    const char* parameters;
    const char* extension;
    const char* message;
  };
  // Each row breaks one rule that keeps a name or value storable as a key=value line. A blank also
  // means a tab. The name gets the most checks; the parameters are checked here for line breaks
  // and non-UTF-8 bytes, the extension for line breaks.
  const Case cases[] = {
      {"", "-x", ".a", "The preset name is empty: enter a name for the new preset."},
      {"a=b", "-x", ".a", "The preset name \"a=b\" cannot contain \"=\"."},
      {"two\nlines", "-x", ".a", "The preset name cannot contain a line break."},
      {"cr\r", "-x", ".a", "The preset name cannot contain a line break."},
      {"[Extensions]", "-x", ".a", "The preset name \"[Extensions]\" cannot start with \"[\"."},
      {";x", "-x", ".a", "The preset name \";x\" cannot start with \";\"."},
      {" x264", "-x", ".a", "The preset name \" x264\" cannot start or end with a blank."},
      {"x264\t", "-x", ".a", "The preset name \"x264\t\" cannot start or end with a blank."},
      {"ok", "-x\n[Presets]", ".a", "The preset parameters cannot contain a line break."},
      {"ok", "-x", ".a\r\n", "The preset extension cannot contain a line break."},
      // Not UTF-8: saved as such, the file would be read back as ANSI text (a fuzz finding).
      {"`\xD0", "-x", ".a", "The preset name cannot hold bytes that are not UTF-8 text."},
      {"ok", "-x \xFF", ".a", "The preset parameters cannot hold bytes that are not UTF-8 text."},
  };
  for (const auto& c : cases) {
    test::TempDrives drives;
    drives.put(kPrs, kThree);
    PresetStore store(drives.files(), kPrs);
    try {
      store.save(c.name, c.parameters, c.extension);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // After every refused save the file still holds kThree, unchanged.
    EXPECT_EQ(drives.read(kPrs), kThree) << c.name;
  }
}

TEST(PresetStore, FailedWriteIsReportedAndLeavesNoFile) {
  test::TempDrives drives;
  // A folder at the file's path makes the write fail.
  drives.makeFolder(kPrs);
  PresetStore store(drives.files(), kPrs);
  try {
    store.save("x264", "-crf 18", ".mp4");
    ADD_FAILURE() << "no error";
  } catch (const UserError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to C:\\Quillmere\\quillmere.prs");
  }
  // After the failed write the drives hold no file at all.
  EXPECT_TRUE(drives.allFiles().empty());
}

TEST(PresetPath, QuillmerePrsInTheProgramsFolder) {
  // A single backslash joins the folder and the file name; a drive root that already ends in a
  // backslash gets none added.
  EXPECT_EQ(PresetPath("D:\\Tools\\Quillmere"), "D:\\Tools\\Quillmere\\quillmere.prs");
  EXPECT_EQ(PresetPath("D:\\"), "D:\\quillmere.prs");
}

TEST(PresetFill, SelectedPresetFillsTheThreeBoxes) {
  struct Case {
    int selected;
    Names items;
    const char* parameters;
    const char* extension;
    const char* name;
  };
  // The selected index picks a name from the passed list, and the parameters and extension for
  // that name come from the store. An index outside the list, such as -1 or 3 for three items,
  // clears all three boxes. The index itself is never changed.
  const Case cases[] = {
      {1, {"a", "b", "c"}, "-c:v libx264 -crf 18", ".mp4", "b"},
      {0, {"a", "b", "c"}, "-c:v utvideo", ".avi", "a"},
      {2, {"a", "b", "c"}, "", "", "c"},
      {-1, {"a", "b", "c"}, "", "", ""},
      {3, {"a", "b", "c"}, "", "", ""},
      // A list older than the file: the name is the list's, its values the file's.
      {0, {"gone"}, "", "", "gone"},
  };
  test::TempDrives drives;
  drives.put(kPrs, kThree);
  const PresetStore store(drives.files(), kPrs);
  for (const auto& c : cases) {
    ConversionOptions options;
    // Each box starts as "old", so an empty expected value shows that the call cleared it.
    options.Edit_coding_presets = options.Edit_Video_Extension = options.Edit_preset_name = "old";
    options.ComboBox_FF_codec = c.selected;
    fillPresetFields(options, store, c.items);
    EXPECT_EQ(options.Edit_coding_presets, c.parameters) << c.selected;
    EXPECT_EQ(options.Edit_Video_Extension, c.extension) << c.selected;
    EXPECT_EQ(options.Edit_preset_name, c.name) << c.selected;
    EXPECT_EQ(options.ComboBox_FF_codec, c.selected);
  }
}

TEST(PresetCommands, SaveNewPresetStoresTheBoxesAndSelectsNothing) {
  test::TempDrives drives;
  drives.put(kPrs, kThree);
  PresetStore store(drives.files(), kPrs);
  ConversionOptions options;
  options.ComboBox_FF_codec = 0;
  options.Edit_preset_name = "x265";
  options.Edit_coding_presets = "-c:v libx265";
  options.Edit_Video_Extension = ".mkv";
  // The returned list is the store's names with the new name at the end. The selection is reset to
  // -1, and the three boxes keep what was typed.
  EXPECT_EQ(saveNewPreset(store, options), (Names{"a", "b", "c", "x265"}));
  EXPECT_EQ(options.ComboBox_FF_codec, -1);
  EXPECT_EQ(options.Edit_preset_name, "x265");
  EXPECT_EQ(options.Edit_coding_presets, "-c:v libx265");
  EXPECT_EQ(options.Edit_Video_Extension, ".mkv");
  EXPECT_EQ(store.parameters("x265"), "-c:v libx265");
  EXPECT_EQ(store.extension("x265"), ".mkv");
}

TEST(PresetCommands, DeleteRemovesTheSelectedPreset) {
  struct Case {
    const char* name;
    std::string before;
    int selected;
    Names items;
    Names after;
    std::optional<std::string> shown;
  };
  // In every row, shownText is the first name of the list passed in, or nullopt for an empty list.
  // The preset deleted is the one at the selected index, and -1 deletes nothing.
  const Case cases[] = {
      {"second of three", kThree, 1, {"a", "b", "c"}, {"a", "c"}, "a"},
      {"first of three", kThree, 0, {"a", "b", "c"}, {"b", "c"}, "a"},
      {"nothing selected", kThree, -1, {"a", "b", "c"}, {"a", "b", "c"}, "a"},
      {"the only one", crlf("[Presets]\nb=1\n[Extensions]\nb=.x\n"), 0, {"b"}, {}, "b"},
      {"empty list", "", -1, {}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    test::TempDrives drives;
    if (!c.before.empty()) {
      drives.put(kPrs, c.before);
    }
    PresetStore store(drives.files(), kPrs);
    ConversionOptions options;
    options.ComboBox_FF_codec = c.selected;
    options.Edit_coding_presets = "kept";
    const PresetDeletion result = deleteSelectedPreset(store, options, c.items);
    EXPECT_EQ(result.items, c.after) << c.name;
    EXPECT_EQ(result.shownText, c.shown) << c.name;
    EXPECT_EQ(store.names(), c.after) << c.name;
    // Deletion always clears the selection and leaves the parameters box as it was.
    EXPECT_EQ(options.ComboBox_FF_codec, -1) << c.name;
    EXPECT_EQ(options.Edit_coding_presets, "kept") << c.name;
    // Deleting the only preset keeps the file with its empty sections, and an empty list never
    // creates a file.
    EXPECT_EQ(drives.exists(kPrs), !c.before.empty()) << c.name;
  }
}

TEST(SamplePresets, OfferLosslessH264AndH265) {
  // QUILLMERE_SAMPLE_PRESETS is the path of the sample file. It is read in binary so its line ends
  // reach the store exactly as written.
  std::ifstream in(QUILLMERE_SAMPLE_PRESETS, std::ios::binary);
  ASSERT_TRUE(in) << QUILLMERE_SAMPLE_PRESETS;
  std::ostringstream text;
  text << in.rdbuf();
  test::TempDrives drives;
  drives.put(kPrs, text.str());
  const PresetStore store(drives.files(), kPrs);
  EXPECT_EQ(store.names(), (Names{"utvideo", "ffv1", "x264", "x265"}));
  EXPECT_EQ(store.parameters("utvideo"), "-c:v utvideo -c:a pcm_s16le");
  EXPECT_EQ(store.parameters("x264"),
            "-c:v libx264 -preset slow -crf 18 -pix_fmt yuv420p -c:a aac -b:a 192k");
  EXPECT_EQ(store.parameters("x265"),
            "-c:v libx265 -preset medium -crf 20 -pix_fmt yuv420p -tag:v hvc1 -c:a aac -b:a 192k");
  const Names extensions{store.extension("utvideo"), store.extension("ffv1"),
                         store.extension("x264"), store.extension("x265")};
  EXPECT_EQ(extensions, (Names{".avi", ".mkv", ".mp4", ".mp4"}));
}

// A new user's configuration folder gets the sample presets, built into the program, in the
// program's line ends; a preset file already there is never replaced.
TEST(SamplePresets, ArePlacedOnlyWhereNoPresetFileIs) {
  std::ifstream in(QUILLMERE_SAMPLE_PRESETS, std::ios::binary);
  std::ostringstream sample;
  sample << in.rdbuf();
  test::TempDrives drives;
  HostFiles& files = drives.files();
  drives.makeFolder("C:\\Quillmere");
  // With no preset file, placeSamplePresets writes the sample bytes exactly and returns true.
  EXPECT_TRUE(placeSamplePresets(files, kPrs));
  EXPECT_EQ(drives.read(kPrs), sample.str());
  EXPECT_EQ(PresetStore(files, kPrs).names(), (Names{"utvideo", "ffv1", "x264", "x265"}));

  drives.put(kPrs, kThree);
  // An existing file, whatever it holds, makes the call return false and leaves the file
  // untouched.
  EXPECT_FALSE(placeSamplePresets(files, kPrs));
  EXPECT_EQ(drives.read(kPrs), kThree);
}

} // namespace
} // namespace qm
