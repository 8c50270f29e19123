#include "reduce_motion.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zedaz {

namespace {

std::optional<bool>& override()
{
    static std::optional<bool> value;
    return value;
}

} // namespace

bool reduceMotion()
{
    if (override())
        return *override();
#ifdef Q_OS_WIN
    // "Show animations in Windows" (Settings, Accessibility, Visual effects).
    BOOL animate = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0))
        return !animate;
#endif
    // Other desktops say nothing the toolkit can read: animations stay on.
    return false;
}

void setReduceMotionOverride(std::optional<bool> reduce)
{
    override() = reduce;
}

} // namespace zedaz
