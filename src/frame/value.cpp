#include "frame/value.hpp"

// Float formatting is filled in with the kernels; see display_float's contract.
