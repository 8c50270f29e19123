#pragma once
// Which fold cards are open, for the whole process, kept in the key-value store under
// "zedaz.fold." + the card's identifier (true: open). A card without an entry is closed.
// The stored states are read once, by the first card that asks; the store reads synchronously
// on the UI thread, so cards start in their stored state rather than flipping to it later.

#include <QHash>
#include <QObject>
#include <QString>

namespace zedaz {

class KeyValueStore;

class ZedazFolds : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView keyPrefix{"zedaz.fold."};

    static ZedazFolds& instance();

    // Reads the stored states on the first call; later calls do nothing. A stored value that
    // is not a boolean ends the reading there (the states before it stay); either way the
    // load counts as finished.
    static void load();
    static bool loaded();
    // Open in this run (false when unknown).
    static bool isOpen(const QString& id);
    // Records the state for this run at once, then writes it; a failed write is logged only.
    static void set(const QString& id, bool open);

    // Forgets this run's states and reads from `store` from now on (the program's store when
    // null). Tests use it to start a second run over the same file.
    static void reset(KeyValueStore* store = nullptr);

signals:
    void changed(const QString& id, bool open);

private:
    ZedazFolds() = default;
    KeyValueStore& store() const;

    QHash<QString, bool> m_open;
    bool m_loaded = false;
    KeyValueStore* m_store = nullptr;
};

} // namespace zedaz
