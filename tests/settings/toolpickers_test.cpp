/*
 * Runs the tool pickers against scripted dialogs and checks three things: the open request each
 * picker builds, the option fields a pick writes, and the refusal of files that cannot be run.
 * Each test queues answers on a FakeDialogs, which keeps the requests it was shown in
 * openRequests. Each test also hands runToolPicker the files of a TempDrives, so a picked path
 * exists only if the test put it there. pickerRequest derives the start folder from the options
 * and from PickerFolders, whose ffmpeg entry LoadSettings fills.
 */
#include "settings/settingsfile.h"
#include "settings/toolpickers.h"

#include "platform/error.h"
#include "platform/nativetext.h"
#include "support/testsupport.h"

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace qm {
namespace {

using Change = std::function<void(ConversionOptions&)>;

// Flattens filters into "description | pattern; " pieces so a whole filter list compares against
// one literal; an empty list gives "", as the cases expect for pickers without filters.
std::string describe(const std::vector<FileFilter>& filters) {
  std::string text;
  for (const auto& f : filters) {
    text += f.description + " | " + f.pattern + "; ";
  }
  return text;
}

// Fills every tool field, so any field a picker writes shows up as a difference from a fresh copy.
// The paths also fix the expected start folders: "C:\vcf\deint\" from VcfDeintPath, "D:\" from
// VcfLRPath and "D:\VD2\" from Edit_VD2. Label_ffmpeg lies in a folder other than the remembered
// one, so the Ffmpeg case shows which of the two it starts in.
ConversionOptions withTools() {
  ConversionOptions o;
  o.VcfDeintPath = "C:\\vcf\\deint\\di.vcf";
  o.VcfSeparatePath = "C:\\vcf\\sep\\s.vcf";
  o.VcfLRPath = "D:\\lr.vcf";
  o.Edit_vcf_deint = "typed deint";
  o.Edit_vcf_separate = "typed separate";
  o.Edit_vcf_LR = "typed LR";
  o.Edit_VD2 = "D:\\VD2\\VirtualDub.exe";
  o.Label_ffmpeg = "C:\\ff\\bin\\ffmpeg.exe";
  return o;
}

// Each picker: the dialog it shows, and what the first of the files picked ends up in.
TEST(ToolPickers, ShowTheirDialogAndStoreTheFirstFile) {
  using O = ConversionOptions;
  // Holds one picker's expected dialog name, title, flattened filters, start folder and
  // multi-select flag. It also holds the change that turns withTools() into the options expected
  // after the pick; the three vcf pickers write both their path and their edit field.
  struct Case {
    ToolPicker picker;
    const char* name;
    const char* title;
    const char* filters;
    const char* startFolder;
    bool multiSelect;
    Change stored; // with the picked file "E:\picked\one.x"
  };
  const Case cases[] = {
      {ToolPicker::VcfDeint, "OpenDialog_vcf_left",
       "Select VirtualDub vcf file for deinterlacing video", "All Files (*.*) | *.*; ",
       "C:\\vcf\\deint\\", false,
       [](O& o) { o.VcfDeintPath = o.Edit_vcf_deint = "E:\\picked\\one.x"; }},
      {ToolPicker::VcfSeparate, "OpenDialog_vcf",
       "Select VirtualDub vcf file for output files without deinterlacing", "", "C:\\vcf\\sep\\",
       true, [](O& o) { o.VcfSeparatePath = o.Edit_vcf_separate = "E:\\picked\\one.x"; }},
      {ToolPicker::VcfLR, "OpenDialog_vcf_LR",
       "Select VirtualDub vcf file for output files after deinterlacing", "", "D:\\", true,
       [](O& o) { o.VcfLRPath = o.Edit_vcf_LR = "E:\\picked\\one.x"; }},
      {ToolPicker::VirtualDub2, "OpenDialog_VD2", "Select the second VirtualDub.exe",
       "Exe Files (*.exe) | *.exe; All files (*.*) | *.*; ", "D:\\VD2\\", false,
       [](O& o) { o.Edit_VD2 = "E:\\picked\\one.x"; }},
      {ToolPicker::Ffmpeg, "OpenDialog_ffmpeg",
       "Select ffmpeg.exe file which will be used for encoding the video files",
       "Exe files (*.exe) | *.exe; ", "C:\\remembered\\", false,
       [](O& o) { o.Label_ffmpeg = "E:\\picked\\one.x"; }},
      {ToolPicker::DeshakerPlugin, "OpenDialog_VDub_Plugin",
       "Select VirtualDub Deshaker plugin (in VirtualDub\\Plugins directory)", "", "", false,
       [](O& o) { o.Label_VDub_Plugin = "E:\\picked\\one.x"; }},
  };
  // Only ffmpeg has a remembered folder, and the Ffmpeg case expects it rather than the folder of
  // Label_ffmpeg.
  const PickerFolders folders{"C:\\remembered\\"};
  // Nothing is put on the drives, so "E:\picked\one.x" does not exist and the program check of the
  // Ffmpeg and VirtualDub2 pickers does not refuse it.
  test::TempDrives drives;
  for (const auto& c : cases) {
    test::FakeDialogs dialogs;
    // The answers are taken in order: the first pick returns two files, of which only the first is
    // stored; nullopt then plays a cancelled dialog.
    dialogs.answer(std::vector<std::string>{"E:\\picked\\one.x", "E:\\picked\\two.x"});
    dialogs.answer(std::nullopt);
    ConversionOptions options = withTools();
    EXPECT_TRUE(runToolPicker(c.picker, dialogs, options, folders, drives.files()));
    ConversionOptions expected = withTools();
    c.stored(expected);
    EXPECT_TRUE(options == expected) << c.name;

    // Cancelled: nothing changes.
    EXPECT_FALSE(runToolPicker(c.picker, dialogs, options, folders, drives.files()));
    EXPECT_TRUE(options == expected) << c.name;

    // A cancelled dialog is still a request, so both calls count; only the first request's details
    // are compared.
    ASSERT_EQ(dialogs.openRequests.size(), 2u);
    const OpenDialogRequest& request = dialogs.openRequests[0];
    EXPECT_EQ(request.name, c.name);
    EXPECT_EQ(request.title, c.title);
    EXPECT_EQ(describe(request.filters), c.filters) << c.name;
    EXPECT_EQ(request.initialFolder, c.startFolder) << c.name;
    EXPECT_EQ(request.multiSelect, c.multiSelect) << c.name;
  }
}

// Default options and empty PickerFolders leave no path to take a folder from, so each request has
// an empty initialFolder.
TEST(ToolPickers, EmptyPathsLetTheDialogChooseItsFolder) {
  const ConversionOptions options;
  for (const auto picker : {ToolPicker::VcfDeint, ToolPicker::VcfSeparate, ToolPicker::VcfLR,
                            ToolPicker::VirtualDub2, ToolPicker::Ffmpeg}) {
    EXPECT_EQ(pickerRequest(picker, options, PickerFolders{}).initialFolder, "");
  }
}

TEST(ToolPickers, FfmpegStartFolderComesOnlyFromASettingsLoad) {
  test::TempDrives drives;
  // a.ini names an ffmpeg location, while b.ini has the key with an empty value.
  drives.put("C:\\a.ini", "[File]\r\nffmpeg location=D:\\ffmpeg\\bin\\ffmpeg.exe\r\n");
  drives.put("C:\\b.ini", "[File]\r\nffmpeg location=\r\n");
  ConversionOptions options;
  PickerFolders folders;
  LoadSettings(drives.files(), "C:\\a.ini", options, {"C:", 0}, folders);
  // The remembered folder is the location with its file name cut off, keeping the trailing
  // backslash.
  EXPECT_EQ(folders.ffmpeg, "D:\\ffmpeg\\bin\\");
  EXPECT_EQ(pickerRequest(ToolPicker::Ffmpeg, options, folders).initialFolder, "D:\\ffmpeg\\bin\\");

  // Neither a load without a location nor picking another program moves it.
  LoadSettings(drives.files(), "C:\\b.ini", options, {"C:", 0}, folders);
  test::FakeDialogs dialogs;
  dialogs.answer(std::vector<std::string>{"E:\\other\\ffmpeg.exe"});
  // E: is not among the temporary drives, so this pick is not refused and only Label_ffmpeg
  // changes.
  runToolPicker(ToolPicker::Ffmpeg, dialogs, options, folders, drives.files());
  EXPECT_EQ(options.Label_ffmpeg, "E:\\other\\ffmpeg.exe");
  EXPECT_EQ(pickerRequest(ToolPicker::Ffmpeg, options, folders).initialFolder, "D:\\ffmpeg\\bin\\");
}

// A program the batch file, the job lists or the queue would start must be a Windows program:
// anything else there is refused where it is picked, naming the file, what it is and what to
// choose instead. Other pickers take any file, and a program not there is the run's to refuse.
TEST(ToolPickers, RefuseWhatIsNotAWindowsProgram) {
  // These are ten bytes of an ELF header. The literal is split so that "\x7f" does not take the
  // hex digit E into the escape, and the explicit length keeps the embedded zero bytes.
  const std::string elf("\x7f"
                        "ELF\x02\x01\x01\0\0\0",
                        10);
  // This is the common tail of every ffmpeg refusal, after the part that names the file and what
  // it is.
  const std::string ffmpegFix = ", not a Windows program: the batch file, the job lists and the "
                                "encode queue start Windows programs (under Wine outside "
                                "Windows). Choose a Windows ffmpeg.exe built with AviSynth "
                                "support (scripts/get-encoders.sh sets one up under Wine).";
  struct Case {
    const char* name;
    ToolPicker picker;
    std::string picked;
    std::optional<std::string> content; // a folder when nothing
    std::string error;                  // empty: taken
  };
  // A file starting with "MZ" is taken whatever follows, and the Deshaker plugin picker takes even
  // an ELF file.
  const Case cases[] = {
      // What a newcomer picks under Linux: Debian's own ffmpeg.
      {"LinuxFfmpeg", ToolPicker::Ffmpeg, "C:\\usr\\bin\\ffmpeg", elf,
       "\"C:\\usr\\bin\\ffmpeg\" (<host>) is a Linux program (ELF)" + ffmpegFix},
      {"Script", ToolPicker::Ffmpeg, "C:\\bin\\ffmpeg.exe", std::string("#!/bin/sh\nexit 0\n"),
       "\"C:\\bin\\ffmpeg.exe\" (<host>) is a script (it starts with #!)" + ffmpegFix},
      {"Folder", ToolPicker::Ffmpeg, "C:\\ffmpeg.exe", std::nullopt,
       "\"C:\\ffmpeg.exe\" (<host>) is a folder" + ffmpegFix},
      {"Empty", ToolPicker::Ffmpeg, "C:\\ff\\ffmpeg.exe", std::string(),
       "\"C:\\ff\\ffmpeg.exe\" (<host>) is an empty file" + ffmpegFix},
      {"Text", ToolPicker::Ffmpeg, "C:\\ff\\readme.txt", std::string("ffmpeg 4.1\r\n"),
       "\"C:\\ff\\readme.txt\" (<host>) is not a program (it does not start with \"MZ\", as a "
       "Windows program does)" +
           ffmpegFix},
      {"LinuxVirtualDub", ToolPicker::VirtualDub2, "C:\\vd2\\VirtualDub.exe", elf,
       "\"C:\\vd2\\VirtualDub.exe\" (<host>) is a Linux program (ELF), not a Windows program: "
       "the batch file, the job lists and the encode queue start Windows programs (under Wine "
       "outside Windows). Choose the VirtualDub.exe of a second Windows VirtualDub."},
      {"WindowsFfmpeg", ToolPicker::Ffmpeg, "C:\\ff\\ffmpeg.exe", std::string("MZ\x90\0", 4), ""},
      {"WindowsVirtualDub", ToolPicker::VirtualDub2, "C:\\vd2\\VirtualDub.exe", std::string("MZ"),
       ""},
      {"FfmpegNotThere", ToolPicker::Ffmpeg, "E:\\ffmpeg.exe", std::string("unused"), ""},
      {"PluginIsNoProgram", ToolPicker::DeshakerPlugin, "C:\\vd\\Deshaker.vdf", elf, ""},
  };
  for (const Case& c : cases) {
    test::TempDrives drives;
    // Only C: paths are created, so "E:\ffmpeg.exe" stays absent, its content is never written and
    // the pick must still be taken.
    if (c.picked.starts_with("C:")) {
      if (c.content) {
        drives.put(c.picked, *c.content);
      } else {
        drives.makeFolder(c.picked);
      }
    }
    test::FakeDialogs dialogs;
    dialogs.answer(std::vector<std::string>{c.picked});
    ConversionOptions options = withTools();
    const ConversionOptions before = options;
    if (c.error.empty()) {
      EXPECT_TRUE(runToolPicker(c.picker, dialogs, options, {}, drives.files())) << c.name;
      continue;
    }
    std::string expected = c.error;
    // Every refusal text here contains "<host>" (six characters), which is replaced by the picked
    // file's host path in UTF-8.
    expected.replace(expected.find("<host>"), 6, utf8Of(drives.host(c.picked)));
    try {
      runToolPicker(c.picker, dialogs, options, {}, drives.files());
      // Reached only when runToolPicker returned instead of throwing.
      ADD_FAILURE() << c.name << ": taken";
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()), expected) << c.name;
    }
    // A refused pick must leave the options exactly as they were.
    EXPECT_TRUE(options == before) << c.name;
  }
}

} // namespace
} // namespace qm
