#pragma once
// Where the window opens. The first start fits the available area of the screen (1280 x 720,
// or smaller when the screen is, centred in it); later starts come back at the size, place and
// maximised state the window had at the end of the last run, moved back onto a screen when the
// one it was on is gone. The placement is kept in the store.

#include <QList>
#include <QRect>

#include <optional>

class QWidget;

namespace zedaz {

class KeyValueStore;

class WindowPlacement {
public:
    static constexpr QSize preferred{1280, 720};

    struct Placement {
        QRect geometry;         // the window's normal (not maximised) client rectangle
        bool maximised = false;
    };

    // The first start: the preferred size, shrunk to fit `available`, centred in it.
    static QRect firstGeometry(const QRect& available);
    // `stored` where it is when enough of its top edge (where the title bar is) lies on one of
    // `areas` (the screens' available areas, the primary first) to take it by, no larger than
    // that area; otherwise no larger than the first area and centred in it.
    static QRect onScreen(const QRect& stored, const QList<QRect>& areas);

    explicit WindowPlacement(KeyValueStore& store) : m_store(store) {}

    // What the store holds; none before the first run ended, or when it is damaged.
    std::optional<Placement> stored() const;
    void store(const Placement& placement);

    // Places `window` (not shown yet) on the screens there are now: as stored, or as on a
    // first start. On a first start the window manager's frame is not known before the window
    // shows: once it is, a frame that runs over the available area is brought inside it.
    void restore(QWidget& window) const;
    // Keeps the window's placement for the next start.
    void save(const QWidget& window);

private:
    KeyValueStore& m_store;
};

} // namespace zedaz
