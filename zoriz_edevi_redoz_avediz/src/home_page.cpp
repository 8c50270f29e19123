/*
 * Makes a parentless music page, which the caller has to own.
 */
#include "home_page.h"

#include "music_page.h"

namespace zedaz {

QWidget* buildHomePage()
{
    return new MusicPage;
}

} // namespace zedaz
