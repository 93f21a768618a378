#pragma once

// The dialogue's own texts as the end-to-end tests expect to see them.

#include <string>

namespace program {

inline const std::string kLeft = " Input Left Point : ";
inline const std::string kRight = " Input Reft Point : ";
inline const std::string kCount = " How many sections do you want : ";
inline const std::string kArea = " The approximate area is ";

} // namespace program
