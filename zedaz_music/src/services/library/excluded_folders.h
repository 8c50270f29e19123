#pragma once
// Folders the user keeps out of the library, prepared for fast lookups of a path's
// ancestors, and the one rule of when a path lies in a folder: in any letter case and with
// either separator. Internal to the music service.

#include <QMultiHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace zedaz {

// The path lies in the folder or is the folder, in any letter case and separator style.
bool isUnder(const QString& path, const QString& folder);

class ExcludedFolders {
public:
    ExcludedFolders() = default;
    explicit ExcludedFolders(const QStringList& folders);
    // The path is one of the folders or lies below one.
    bool covers(QStringView path) const;
    // The path is one of the folders.
    bool isOneOf(QStringView path) const;
    bool isEmpty() const { return m_folders.isEmpty(); }

private:
    // Lower case and forward slashes, in a buffer valid until the next call.
    QStringView normalise(QStringView path) const;
    bool holds(QStringView normalised) const;

    QMultiHash<size_t, QString> m_folders; // normalised folder by its hash
    QSet<qsizetype> m_lengths;             // lengths of the normalised folders
    mutable QString m_buffer;
};

} // namespace zedaz
