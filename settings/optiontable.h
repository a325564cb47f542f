#pragma once

#include "model/conversionoptions.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

namespace qm {

// The field of ConversionOptions that holds an option: a flag, an item index or a text.
using OptionField = std::variant<std::monostate, bool ConversionOptions::*,
                                 int ConversionOptions::*, std::string ConversionOptions::*>;

// How the settings file holds an option.
enum class StoredKind : unsigned char {
  None,  // not stored: every start begins with the default
  Radio, // an item index, clamped into -1 .. last item
  Combo, // an item index, -1 when outside the list
  Flag,
  Text,
  Rate, // read strictly into `number`, written from the text of `field` (the box that feeds it)
};

// How `quillmere-cli convert` names an option of its own: a flag that sets a stored flag, or an
// option that takes one of `words`, one word for each item of a stored index, in item order.
struct CliName {
  const char* name = nullptr; // "--input-half-width"; none: only --set reaches the option
  const char* help = "";
  std::span<const char* const> words = {};
  const char* wordIs = ""; // what one of `words` is, for the message about a word that is none
};

// One option of a run. The table lists the options the settings file does not hold first, then
// the stored ones in the order the save writes them, which fixes the layout of a new file: a new
// stored option is a row at its end.
struct OptionRow {
  // The window's control that shows the option, which the field is named after; for a
  // unit-level setting (`hasControl` false) the setting's own name.
  const char* name = "";
  OptionField field = {};
  bool hasControl = true;
  StoredKind kind = StoredKind::None;
  const char* section = ""; // of a stored option, as the settings file spells it
  const char* key = "";
  const char* what = "";                   // a few words on what it does, for the list of keys
  std::span<const char* const> items = {}; // the names of an index's items, in order
  bool presetItems = false; // an index into the preset list, whose length only a load knows
  std::int32_t ConversionOptions::*number = nullptr; // a Rate's number, which the run reads
  // A Rate's range; one of its own names its key in the message about a value outside it.
  std::int32_t minimum = std::numeric_limits<std::int32_t>::min();
  std::int32_t maximum = std::numeric_limits<std::int32_t>::max();
  bool whole = false; // a Text that every conversion reads as a whole number as well
  // In the list of keys, this key stands right after the key of `listedAfter` instead of at its
  // place in the save order (the order in which the list has always named them).
  OptionField listedAfter = {};
  CliName cli = {};
};

// Every option, in the order described at OptionRow.
std::span<const OptionRow> optionTable();

// The row of the option held in `field`; none when no row holds it (or `field` is empty).
const OptionRow* optionRowOf(const OptionField& field);

// True for an option the settings file holds.
bool isStored(const OptionRow& row);

// The range of a Rate that has one of its own, as (minimum, maximum).
std::optional<std::pair<std::int32_t, std::int32_t>> ownRange(const OptionRow& row);

} // namespace qm
