#include "settings/settingsfile.h"
#include "settings/toolpickers.h"

#include "support/testsupport.h"

#include <functional>

#include <gtest/gtest.h>

namespace qm {
namespace {

using Change = std::function<void(ConversionOptions&)>;

std::string describe(const std::vector<FileFilter>& filters) {
  std::string text;
  for (const auto& f : filters) {
    text += f.description + " | " + f.pattern + "; ";
  }
  return text;
}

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
  const PickerFolders folders{"C:\\remembered\\"};
  for (const auto& c : cases) {
    test::FakeDialogs dialogs;
    dialogs.answer(std::vector<std::string>{"E:\\picked\\one.x", "E:\\picked\\two.x"});
    dialogs.answer(std::nullopt);
    ConversionOptions options = withTools();
    EXPECT_TRUE(runToolPicker(c.picker, dialogs, options, folders));
    ConversionOptions expected = withTools();
    c.stored(expected);
    EXPECT_TRUE(options == expected) << c.name;

    // Cancelled: nothing changes.
    EXPECT_FALSE(runToolPicker(c.picker, dialogs, options, folders));
    EXPECT_TRUE(options == expected) << c.name;

    ASSERT_EQ(dialogs.openRequests.size(), 2u);
    const OpenDialogRequest& request = dialogs.openRequests[0];
    EXPECT_EQ(request.name, c.name);
    EXPECT_EQ(request.title, c.title);
    EXPECT_EQ(describe(request.filters), c.filters) << c.name;
    EXPECT_EQ(request.initialFolder, c.startFolder) << c.name;
    EXPECT_EQ(request.multiSelect, c.multiSelect) << c.name;
  }
}

TEST(ToolPickers, EmptyPathsLetTheDialogChooseItsFolder) {
  const ConversionOptions options;
  for (const auto picker : {ToolPicker::VcfDeint, ToolPicker::VcfSeparate, ToolPicker::VcfLR,
                            ToolPicker::VirtualDub2, ToolPicker::Ffmpeg}) {
    EXPECT_EQ(pickerRequest(picker, options, PickerFolders{}).initialFolder, "");
  }
}

TEST(ToolPickers, FfmpegStartFolderComesOnlyFromASettingsLoad) {
  test::TempDrives drives;
  drives.put("C:\\a.ini", "[File]\r\nffmpeg location=D:\\ffmpeg\\bin\\ffmpeg.exe\r\n");
  drives.put("C:\\b.ini", "[File]\r\nffmpeg location=\r\n");
  ConversionOptions options;
  PickerFolders folders;
  LoadSettings(drives.files(), "C:\\a.ini", options, {"C:", 0}, folders);
  EXPECT_EQ(folders.ffmpeg, "D:\\ffmpeg\\bin\\");
  EXPECT_EQ(pickerRequest(ToolPicker::Ffmpeg, options, folders).initialFolder, "D:\\ffmpeg\\bin\\");

  // Neither a load without a location nor picking another program moves it.
  LoadSettings(drives.files(), "C:\\b.ini", options, {"C:", 0}, folders);
  test::FakeDialogs dialogs;
  dialogs.answer(std::vector<std::string>{"E:\\other\\ffmpeg.exe"});
  runToolPicker(ToolPicker::Ffmpeg, dialogs, options, folders);
  EXPECT_EQ(options.Label_ffmpeg, "E:\\other\\ffmpeg.exe");
  EXPECT_EQ(pickerRequest(ToolPicker::Ffmpeg, options, folders).initialFolder, "D:\\ffmpeg\\bin\\");
}

} // namespace
} // namespace qm
