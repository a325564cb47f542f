#pragma once

// The item indices of the option radio groups and combo boxes that the run tests by name.
namespace qm {

// RadioGroup_Input_Format
constexpr int kInputSeparate = 0;
constexpr int kInputSideBySide = 1;
constexpr int kInputOverUnder = 2;
constexpr int kInputMono = 3;

// RadioGroup_Import_Options
constexpr int kImportAviSource = 0;
constexpr int kImportDirectShow = 1;
constexpr int kImportPictures = 2;

// RadioGroup_Output_Format
constexpr int kOutputSeparate = 0;
constexpr int kOutputSideBySide = 1;
constexpr int kOutputOverUnder = 2;
constexpr int kOutputMono = 3;

// RadioGroup_Colour_Match
constexpr int kMatchNone = 0;
constexpr int kMatchToLeft = 1;
constexpr int kMatchToRight = 2;

// RadioGroup_Blend_TL and the number of ComboBox_Blend items ("2 frames" to "128 frames")
constexpr int kBlendFrames = 1;
constexpr int kTimeLapse = 2;
constexpr int kBlendItems = 7;

// ComboBox_Colour: "Don't change" and four colour spaces
constexpr int kColourItems = 5;

// RadioGroup_FrameRates and RadioGroup_Pitch
constexpr int kRateUserDefined = 9;
constexpr int kPitchChange = 1;

} // namespace qm
