#include "app/controls.h"

#include "platform/strictint.h"

#include "app/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <string>
#include <variant>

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

using O = qm::ConversionOptions;

// One control and the option field it shows; the pair of types says how it is read and shown.
template <typename Widget, typename Field> struct Bound {
  Widget* Controls::*control;
  Field O::*field;
};

using Binding = std::variant<Bound<RadioGroup, int>, Bound<QComboBox, int>, Bound<QCheckBox, bool>,
                             Bound<QLineEdit, std::string>, Bound<QLabel, std::string>>;

// Every control that shows an option field, page by page: reading the options and showing them
// are loops over this table.
const Binding kBindings[] = {
    Bound{&Controls::RadioGroup_Input_Format, &O::RadioGroup_Input_Format},
    Bound{&Controls::RadioGroup_Import_Options, &O::RadioGroup_Import_Options},
    Bound{&Controls::Edit_import_picture_FR, &O::Edit_import_picture_FR},
    Bound{&Controls::CheckBox_MVC_Ref, &O::CheckBox_MVC_Ref},
    Bound{&Controls::CheckBox_Input_HW, &O::CheckBox_Input_HW},
    Bound{&Controls::CheckBox_Input_HH, &O::CheckBox_Input_HH},
    Bound{&Controls::CheckBox_Input_SF, &O::CheckBox_Input_SF},
    Bound{&Controls::Edit_Offset, &O::Edit_Offset},
    Bound{&Controls::CheckBox_Offset_Per_Pair, &O::CheckBox_Offset_Per_Pair},
    Bound{&Controls::Edit_Audio_Frames_Cut, &O::Edit_Audio_Frames_Cut},
    Bound{&Controls::RadioGroup_Output_Format, &O::RadioGroup_Output_Format},
    Bound{&Controls::Edit_Prefix, &O::Edit_Prefix},
    Bound{&Controls::ComboBox_Colour, &O::ComboBox_Colour},
    Bound{&Controls::Edit_final_H, &O::Edit_final_H},
    Bound{&Controls::Edit_final_V, &O::Edit_final_V},
    Bound{&Controls::CheckBox_change_final_HV, &O::CheckBox_change_final_HV},
    Bound{&Controls::Edit_Blur, &O::Edit_Blur},
    Bound{&Controls::CheckBox_Output_SF, &O::CheckBox_Output_SF},
    Bound{&Controls::CheckBox_Output_HW, &O::CheckBox_Output_HW},
    Bound{&Controls::CheckBox_Output_HH, &O::CheckBox_Output_HH},
    Bound{&Controls::CheckBox_HML, &O::CheckBox_HML},
    Bound{&Controls::CheckBox_VML, &O::CheckBox_VML},
    Bound{&Controls::CheckBox_HMR, &O::CheckBox_HMR},
    Bound{&Controls::CheckBox_VMR, &O::CheckBox_VMR},
    Bound{&Controls::CheckBox_Reverse_LR, &O::CheckBox_Reverse_LR},
    Bound{&Controls::RadioGroup_Repeat, &O::RadioGroup_Repeat},
    Bound{&Controls::RadioGroup_FrameRates, &O::RadioGroup_FrameRates},
    Bound{&Controls::Edit_FR_Num, &O::Edit_FR_Num},
    Bound{&Controls::Edit_FR_Den, &O::Edit_FR_Den},
    Bound{&Controls::RadioGroup_Pitch, &O::RadioGroup_Pitch},
    Bound{&Controls::RadioGroup_Colour_Match, &O::RadioGroup_Colour_Match},
    Bound{&Controls::RadioGroup_Blend_TL, &O::RadioGroup_Blend_TL},
    Bound{&Controls::ComboBox_Blend, &O::ComboBox_Blend},
    Bound{&Controls::CheckBox_180, &O::CheckBox_180},
    Bound{&Controls::CheckBox_Blend_RightSound, &O::CheckBox_Blend_RightSound},
    Bound{&Controls::CheckBox_Deshake, &O::CheckBox_Deshake},
    Bound{&Controls::CheckBox_Deshake_Alike, &O::CheckBox_Deshake_Alike},
    Bound{&Controls::Label_VDub_Plugin, &O::Label_VDub_Plugin},
    Bound{&Controls::Label_ffmpeg, &O::Label_ffmpeg},
    Bound{&Controls::ComboBox_FF_codec, &O::ComboBox_FF_codec},
    Bound{&Controls::Edit_coding_presets, &O::Edit_coding_presets},
    Bound{&Controls::Edit_preset_name, &O::Edit_preset_name},
    Bound{&Controls::Edit_Video_Extension, &O::Edit_Video_Extension},
    Bound{&Controls::Edit_vcf_deint, &O::Edit_vcf_deint},
    Bound{&Controls::Edit_vcf_separate, &O::Edit_vcf_separate},
    Bound{&Controls::Edit_vcf_LR, &O::Edit_vcf_LR},
    Bound{&Controls::Edit_VD2, &O::Edit_VD2},
    Bound{&Controls::CheckBox_Output_DI, &O::CheckBox_Output_DI},
    Bound{&Controls::CheckBox_Output_DI_Phase, &O::CheckBox_Output_DI_Phase},
    Bound{&Controls::CheckBox_ffmpeg_make, &O::CheckBox_ffmpeg_make},
    Bound{&Controls::CheckBox_Execute_ffmpeg, &O::CheckBox_Execute_ffmpeg},
    Bound{&Controls::CheckBox_VD_MakeJobs, &O::CheckBox_VD_MakeJobs},
    Bound{&Controls::CheckBox_Execute_VD, &O::CheckBox_Execute_VD},
    Bound{&Controls::CheckBox_2VD, &O::CheckBox_2VD},
    Bound{&Controls::CheckBox_Encode_Queue, &O::CheckBox_Encode_Queue},
    Bound{&Controls::Edit_Queue_Jobs, &O::Edit_Queue_Jobs},
};

int valueOf(const RadioGroup* group) {
  return group->itemIndex();
}
int valueOf(const QComboBox* box) {
  return box->currentIndex();
}
bool valueOf(const QCheckBox* box) {
  return box->isChecked();
}
std::string valueOf(const QLineEdit* edit) {
  return fromQ(edit->text());
}
std::string valueOf(const QLabel* label) {
  return fromQ(label->text());
}

void show(RadioGroup* group, int index) {
  group->setItemIndex(index);
}

void show(QComboBox* box, int index) {
  // As with the native control, asking for no item while none is selected keeps the text.
  const int wanted = index >= 0 && index < box->count() ? index : -1;
  if (box->currentIndex() != wanted) {
    box->setCurrentIndex(wanted);
  }
}

void show(QCheckBox* box, bool checked) {
  box->setChecked(checked);
}

// A line edit's text changes only when it differs, so that its cursor and undo history stay
// where they are when the same text is shown again.
void show(QLineEdit* edit, const std::string& text) {
  const QString shown = toQ(text);
  if (edit->text() != shown) {
    edit->setText(shown);
  }
}

void show(QLabel* label, const std::string& text) {
  label->setText(toQ(text));
}

} // namespace

qm::ConversionOptions readControls(const Controls& c, const qm::ConversionOptions& unit) {
  qm::ConversionOptions o = unit;
  for (const Binding& binding : kBindings) {
    std::visit([&](const auto& bound) { o.*bound.field = valueOf(c.*bound.control); }, binding);
  }
  // A text that is no count the settings file takes (0 to kMaxQueueJobs) keeps the count.
  if (std::int32_t count = 0;
      qm::tryParseStrictInt(o.Edit_Queue_Jobs, count) && count >= 0 && count <= qm::kMaxQueueJobs) {
    o.QueueJobs = count;
  }
  return o;
}

void showControls(const Controls& c, const qm::ConversionOptions& o) {
  for (const Binding& binding : kBindings) {
    std::visit([&](const auto& bound) { show(c.*bound.control, o.*bound.field); }, binding);
  }
}
