#pragma once

#include <stdexcept>
#include <string>

namespace qm {

// The one error type of the program: its message is the text the user sees, as it stands.
// Thrown where a failure happens; caught only by the front ends.
class UserError : public std::runtime_error {
public:
  explicit UserError(const std::string& message);
};

} // namespace qm
