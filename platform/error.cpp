#include "platform/error.h"

namespace qm {

UserError::UserError(const std::string& message) : std::runtime_error(message) {}

} // namespace qm
