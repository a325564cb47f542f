#pragma once

#include <cstddef>

namespace qm::filenames {

// A letter and the upper-case letter Windows compares it as.
struct CaseMapping {
  char16_t letter;
  char16_t upper;
};

// Every letter of the Basic Multilingual Plane that has an upper-case form of its own, ordered by
// letter (scripts/make-casetable.py writes it from the Unicode Character Database).
extern const CaseMapping kUpperCase[];
extern const std::size_t kUpperCaseCount;

} // namespace qm::filenames
