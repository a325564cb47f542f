#include "app/controls.h"

#include "platform/strictint.h"

#include "app/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

// The core keeps its text in UTF-8 on every system (on Windows the ANSI code page could not hold
// every name).
QString toQ(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string fromQ(const QString& text) {
  return text.toUtf8().toStdString();
}

QString longHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? hint : hint.mid(bar + 1);
}

void setHint(QWidget* widget, const QString& hint, bool tooltip) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  widget->setStatusTip(longHint(hint));
  if (tooltip) {
    widget->setToolTip(bar < 0 ? hint : hint.left(bar));
  }
}

namespace {

// A line edit's text changes only when it differs, so that its cursor and undo history stay
// where they are when the same text is shown again.
void showText(QLineEdit* edit, const std::string& text) {
  const QString shown = toQ(text);
  if (edit->text() != shown) {
    edit->setText(shown);
  }
}

void showText(QLabel* label, const std::string& text) {
  label->setText(toQ(text));
}

void showIndex(QComboBox* box, int index) {
  // As with the native control, asking for no item while none is selected keeps the text.
  const int wanted = index >= 0 && index < box->count() ? index : -1;
  if (box->currentIndex() != wanted) {
    box->setCurrentIndex(wanted);
  }
}

} // namespace

qm::ConversionOptions readControls(const Controls& c, const qm::ConversionOptions& unit) {
  qm::ConversionOptions o = unit;

  o.RadioGroup_Input_Format = c.RadioGroup_Input_Format->itemIndex();
  o.RadioGroup_Import_Options = c.RadioGroup_Import_Options->itemIndex();
  o.Edit_import_picture_FR = fromQ(c.Edit_import_picture_FR->text());
  o.CheckBox_MVC_Ref = c.CheckBox_MVC_Ref->isChecked();
  o.CheckBox_Input_HW = c.CheckBox_Input_HW->isChecked();
  o.CheckBox_Input_HH = c.CheckBox_Input_HH->isChecked();
  o.CheckBox_Input_SF = c.CheckBox_Input_SF->isChecked();
  o.Edit_Offset = fromQ(c.Edit_Offset->text());
  o.CheckBox_Offset_Per_Pair = c.CheckBox_Offset_Per_Pair->isChecked();
  o.Edit_Audio_Frames_Cut = fromQ(c.Edit_Audio_Frames_Cut->text());

  o.RadioGroup_Output_Format = c.RadioGroup_Output_Format->itemIndex();
  o.Edit_Prefix = fromQ(c.Edit_Prefix->text());
  o.ComboBox_Colour = c.ComboBox_Colour->currentIndex();
  o.Edit_final_H = fromQ(c.Edit_final_H->text());
  o.Edit_final_V = fromQ(c.Edit_final_V->text());
  o.CheckBox_change_final_HV = c.CheckBox_change_final_HV->isChecked();
  o.Edit_Blur = fromQ(c.Edit_Blur->text());
  o.CheckBox_Output_SF = c.CheckBox_Output_SF->isChecked();
  o.CheckBox_Output_HW = c.CheckBox_Output_HW->isChecked();
  o.CheckBox_Output_HH = c.CheckBox_Output_HH->isChecked();
  o.CheckBox_HML = c.CheckBox_HML->isChecked();
  o.CheckBox_VML = c.CheckBox_VML->isChecked();
  o.CheckBox_HMR = c.CheckBox_HMR->isChecked();
  o.CheckBox_VMR = c.CheckBox_VMR->isChecked();
  o.CheckBox_Reverse_LR = c.CheckBox_Reverse_LR->isChecked();

  o.RadioGroup_Repeat = c.RadioGroup_Repeat->itemIndex();
  o.RadioGroup_FrameRates = c.RadioGroup_FrameRates->itemIndex();
  o.Edit_FR_Num = fromQ(c.Edit_FR_Num->text());
  o.Edit_FR_Den = fromQ(c.Edit_FR_Den->text());
  o.RadioGroup_Pitch = c.RadioGroup_Pitch->itemIndex();

  o.RadioGroup_Colour_Match = c.RadioGroup_Colour_Match->itemIndex();
  o.RadioGroup_Blend_TL = c.RadioGroup_Blend_TL->itemIndex();
  o.ComboBox_Blend = c.ComboBox_Blend->currentIndex();
  o.CheckBox_180 = c.CheckBox_180->isChecked();
  o.CheckBox_Blend_RightSound = c.CheckBox_Blend_RightSound->isChecked();
  o.CheckBox_Deshake = c.CheckBox_Deshake->isChecked();
  o.CheckBox_Deshake_Alike = c.CheckBox_Deshake_Alike->isChecked();
  o.Label_VDub_Plugin = fromQ(c.Label_VDub_Plugin->text());

  o.Label_ffmpeg = fromQ(c.Label_ffmpeg->text());
  o.ComboBox_FF_codec = c.ComboBox_FF_codec->currentIndex();
  o.Edit_coding_presets = fromQ(c.Edit_coding_presets->text());
  o.Edit_preset_name = fromQ(c.Edit_preset_name->text());
  o.Edit_Video_Extension = fromQ(c.Edit_Video_Extension->text());

  o.Edit_vcf_deint = fromQ(c.Edit_vcf_deint->text());
  o.Edit_vcf_separate = fromQ(c.Edit_vcf_separate->text());
  o.Edit_vcf_LR = fromQ(c.Edit_vcf_LR->text());
  o.Edit_VD2 = fromQ(c.Edit_VD2->text());
  o.CheckBox_Output_DI = c.CheckBox_Output_DI->isChecked();
  o.CheckBox_Output_DI_Phase = c.CheckBox_Output_DI_Phase->isChecked();

  o.CheckBox_ffmpeg_make = c.CheckBox_ffmpeg_make->isChecked();
  o.CheckBox_Execute_ffmpeg = c.CheckBox_Execute_ffmpeg->isChecked();
  o.CheckBox_VD_MakeJobs = c.CheckBox_VD_MakeJobs->isChecked();
  o.CheckBox_Execute_VD = c.CheckBox_Execute_VD->isChecked();
  o.CheckBox_2VD = c.CheckBox_2VD->isChecked();
  o.CheckBox_Encode_Queue = c.CheckBox_Encode_Queue->isChecked();
  o.Edit_Queue_Jobs = fromQ(c.Edit_Queue_Jobs->text());
  // A text that is no number keeps the count; the run names it.
  qm::tryParseStrictInt(o.Edit_Queue_Jobs, o.QueueJobs);
  return o;
}

void showControls(const Controls& c, const qm::ConversionOptions& o) {
  c.RadioGroup_Input_Format->setItemIndex(o.RadioGroup_Input_Format);
  c.RadioGroup_Import_Options->setItemIndex(o.RadioGroup_Import_Options);
  showText(c.Edit_import_picture_FR, o.Edit_import_picture_FR);
  c.CheckBox_MVC_Ref->setChecked(o.CheckBox_MVC_Ref);
  c.CheckBox_Input_HW->setChecked(o.CheckBox_Input_HW);
  c.CheckBox_Input_HH->setChecked(o.CheckBox_Input_HH);
  c.CheckBox_Input_SF->setChecked(o.CheckBox_Input_SF);
  showText(c.Edit_Offset, o.Edit_Offset);
  c.CheckBox_Offset_Per_Pair->setChecked(o.CheckBox_Offset_Per_Pair);
  showText(c.Edit_Audio_Frames_Cut, o.Edit_Audio_Frames_Cut);

  c.RadioGroup_Output_Format->setItemIndex(o.RadioGroup_Output_Format);
  showText(c.Edit_Prefix, o.Edit_Prefix);
  showIndex(c.ComboBox_Colour, o.ComboBox_Colour);
  showText(c.Edit_final_H, o.Edit_final_H);
  showText(c.Edit_final_V, o.Edit_final_V);
  c.CheckBox_change_final_HV->setChecked(o.CheckBox_change_final_HV);
  showText(c.Edit_Blur, o.Edit_Blur);
  c.CheckBox_Output_SF->setChecked(o.CheckBox_Output_SF);
  c.CheckBox_Output_HW->setChecked(o.CheckBox_Output_HW);
  c.CheckBox_Output_HH->setChecked(o.CheckBox_Output_HH);
  c.CheckBox_HML->setChecked(o.CheckBox_HML);
  c.CheckBox_VML->setChecked(o.CheckBox_VML);
  c.CheckBox_HMR->setChecked(o.CheckBox_HMR);
  c.CheckBox_VMR->setChecked(o.CheckBox_VMR);
  c.CheckBox_Reverse_LR->setChecked(o.CheckBox_Reverse_LR);

  c.RadioGroup_Repeat->setItemIndex(o.RadioGroup_Repeat);
  c.RadioGroup_FrameRates->setItemIndex(o.RadioGroup_FrameRates);
  showText(c.Edit_FR_Num, o.Edit_FR_Num);
  showText(c.Edit_FR_Den, o.Edit_FR_Den);
  c.RadioGroup_Pitch->setItemIndex(o.RadioGroup_Pitch);

  c.RadioGroup_Colour_Match->setItemIndex(o.RadioGroup_Colour_Match);
  c.RadioGroup_Blend_TL->setItemIndex(o.RadioGroup_Blend_TL);
  showIndex(c.ComboBox_Blend, o.ComboBox_Blend);
  c.CheckBox_180->setChecked(o.CheckBox_180);
  c.CheckBox_Blend_RightSound->setChecked(o.CheckBox_Blend_RightSound);
  c.CheckBox_Deshake->setChecked(o.CheckBox_Deshake);
  c.CheckBox_Deshake_Alike->setChecked(o.CheckBox_Deshake_Alike);
  showText(c.Label_VDub_Plugin, o.Label_VDub_Plugin);

  showText(c.Label_ffmpeg, o.Label_ffmpeg);
  showIndex(c.ComboBox_FF_codec, o.ComboBox_FF_codec);
  showText(c.Edit_coding_presets, o.Edit_coding_presets);
  showText(c.Edit_preset_name, o.Edit_preset_name);
  showText(c.Edit_Video_Extension, o.Edit_Video_Extension);

  showText(c.Edit_vcf_deint, o.Edit_vcf_deint);
  showText(c.Edit_vcf_separate, o.Edit_vcf_separate);
  showText(c.Edit_vcf_LR, o.Edit_vcf_LR);
  showText(c.Edit_VD2, o.Edit_VD2);
  c.CheckBox_Output_DI->setChecked(o.CheckBox_Output_DI);
  c.CheckBox_Output_DI_Phase->setChecked(o.CheckBox_Output_DI_Phase);

  c.CheckBox_ffmpeg_make->setChecked(o.CheckBox_ffmpeg_make);
  c.CheckBox_Execute_ffmpeg->setChecked(o.CheckBox_Execute_ffmpeg);
  c.CheckBox_VD_MakeJobs->setChecked(o.CheckBox_VD_MakeJobs);
  c.CheckBox_Execute_VD->setChecked(o.CheckBox_Execute_VD);
  c.CheckBox_2VD->setChecked(o.CheckBox_2VD);
  c.CheckBox_Encode_Queue->setChecked(o.CheckBox_Encode_Queue);
  showText(c.Edit_Queue_Jobs, o.Edit_Queue_Jobs);
}
