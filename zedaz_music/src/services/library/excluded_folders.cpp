#include "library/excluded_folders.h"

#include <algorithm>

namespace zedaz {

namespace {

QString normalisedPath(const QString& path)
{
    QString text = path.toLower();
    text.replace(u'\\', u'/');
    return text;
}

QString normalisedFolder(const QString& folder)
{
    QString text = normalisedPath(folder);
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u'/')
        --end;
    text.truncate(end);
    return text;
}

} // namespace

bool isUnder(const QString& path, const QString& folder)
{
    const QString p = normalisedPath(path);
    const QString f = normalisedFolder(folder);
    return p == f || (p.size() > f.size() && p.startsWith(f) && p[f.size()] == u'/');
}

ExcludedFolders::ExcludedFolders(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QString normal = normalisedFolder(folder);
        m_folders.insert(qHash(QStringView(normal)), normal);
        m_lengths.insert(normal.size());
    }
}

bool ExcludedFolders::holds(QStringView normalised) const
{
    const auto range = m_folders.equal_range(qHash(normalised));
    for (auto it = range.first; it != range.second; ++it) {
        if (*it == normalised)
            return true;
    }
    return false;
}

QStringView ExcludedFolders::normalise(QStringView path) const
{
    // Lower-cased into a kept buffer: no allocation for the common plain-ASCII path.
    m_buffer.resize(path.size());
    QChar* out = m_buffer.data();
    for (qsizetype i = 0; i < path.size(); ++i) {
        char16_t c = path[i].unicode();
        if (c >= 0x80) {
            m_buffer = normalisedPath(path.toString());
            break;
        }
        if (c >= u'A' && c <= u'Z')
            c += 32;
        else if (c == u'\\')
            c = u'/';
        out[i] = QChar(c);
    }
    return QStringView(m_buffer);
}

bool ExcludedFolders::isOneOf(QStringView path) const
{
    if (m_folders.isEmpty())
        return false;
    // Lower-casing keeps the length of plain ASCII text, so most paths are ruled out by
    // their length alone.
    if (!m_lengths.contains(path.size())) {
        const bool ascii = std::all_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii)
            return false;
    }
    return holds(normalise(path));
}

bool ExcludedFolders::covers(QStringView path) const
{
    if (m_folders.isEmpty())
        return false;
    const QStringView normal = normalise(path);
    // The path lies under a folder when the folder is the path itself or the path's text
    // before one of its separators.
    if (holds(normal))
        return true;
    for (qsizetype i = 0; i < normal.size(); ++i) {
        if (normal[i] == u'/' && holds(normal.first(i)))
            return true;
    }
    return false;
}

} // namespace zedaz
