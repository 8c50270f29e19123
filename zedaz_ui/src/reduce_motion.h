#pragma once
// Whether the desktop asks applications to switch animations off. Controls that fade or slide
// show and remove themselves at once when it does.

#include <optional>

namespace zedaz {

bool reduceMotion();

// Replaces the desktop's answer (tests); none gives it back.
void setReduceMotionOverride(std::optional<bool> reduce);

} // namespace zedaz
