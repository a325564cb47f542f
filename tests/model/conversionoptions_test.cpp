#include "model/conversionoptions.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ConversionOptions, StartStateMatchesAFreshWindow) {
  const ConversionOptions o = optionsAtStart("C:\\Programs\\Quillmere");
  EXPECT_EQ(o.PathLeft, "C:\\Programs\\Quillmere");
  EXPECT_EQ(o.PathRight, "C:\\Programs\\Quillmere");
  EXPECT_EQ(o.RadioGroup_Input_Format, 0);
  EXPECT_EQ(o.ComboBox_Colour, 0);
  EXPECT_EQ(o.ComboBox_Blend, 0);
  EXPECT_EQ(o.Edit_final_H, "1920");
  EXPECT_EQ(o.Edit_final_V, "1080");
  EXPECT_EQ(o.Edit_Blur, "0");
  EXPECT_EQ(o.Edit_Offset, "0");
  EXPECT_EQ(o.Edit_Audio_Frames_Cut, "0");
  EXPECT_EQ(o.Edit_import_picture_FR, "25");
  EXPECT_EQ(o.Label_VDub_Plugin, " ");
  EXPECT_EQ(o.UserFrNum, 30000);
  EXPECT_EQ(o.UserFrDen, 1001);
  EXPECT_EQ(o.DeshakePart1a.size(), 70u);
  EXPECT_EQ(o.DeshakePart2.size(), 98u);
  EXPECT_EQ(o.DeshakePart1b,
            "\"18|2|30|4|1|0|1|0|640|480|0|1|1000|1000|1000|1000|4|1|0|2|8|30|300|4|");
  EXPECT_EQ(o.DeshakePart2.back(), '"');
  EXPECT_FALSE(o.CheckBox_Deshake);
}

TEST(ConversionOptions, ColourCaptions) {
  EXPECT_EQ(colourItemCaption(0), "Don't change");
  EXPECT_EQ(colourItemCaption(2), "YUY2");
  EXPECT_EQ(colourItemCaption(4), "RGB32");
  EXPECT_EQ(colourItemCaption(5), "");
  EXPECT_EQ(colourItemCaption(-1), "");
}

} // namespace
} // namespace qm
