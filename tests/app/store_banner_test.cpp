// The settings store's notices in the window's top banner.
#include "test_support.h"

#include "nav_stack.h"
#include "notification_bar.h"
#include "store_banner.h"
#include "store_notices.h"
#include "zoriz_edevi_redoz_avediz_app.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace zedaz;

namespace {

QString bannerText()
{
    QWidget* banner = NotificationBar::current();
    if (!banner)
        return {};
    QStringList texts;
    for (QLabel* label : banner->findChildren<QLabel*>())
        texts.append(label->text());
    return texts.join(QLatin1Char('|'));
}

} // namespace

TEST(StoreBanner, WhatWasSaidBeforeTheWindowAndLaterShowsUntilDismissed)
{
    // The store opens before the window: what it found waits for the first screen.
    StoreNotices::instance().report(StoreNotices::damagedText(21, 23));
    ZorizEdeviRedozAvedizApp root(false);
    root.show();
    showStoreNotices(root.navigator());
    EXPECT_TRUE(bannerText().contains(
        QStringLiteral("Your settings file was damaged: 21 of 23 entries were recovered. The old file was kept.")))
        << qPrintable(bannerText());
    // It does not count down: it stays until the user dismisses it.
    test::spin(4500);
    EXPECT_TRUE(bannerText().contains(QStringLiteral("21 of 23")));

    // Writes failing later in the run, once per episode.
    int source = 0;
    StoreNotices::instance().writesFailing(&source, QStringLiteral("the disk is full."));
    test::spin(50);
    EXPECT_TRUE(bannerText().contains(QStringLiteral("Changes cannot be saved: the disk is full."))) << qPrintable(bannerText());
    StoreNotices::instance().writesRecovered(&source);
}
