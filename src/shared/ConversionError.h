#pragma once
// Raised when a text does not read as the number or date a routine expects. Callers decide
// whether that is a user error or a corrupt stored value, so the routines never catch it.

#include <stdexcept>

namespace tandrel {

class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tandrel
