/*
 * Turns the results of opening, importing and exporting playlist files into banner sentences. For
 * files that were read in, missingText() runs first, and its empty result tells the caller that
 * every song was found, so the caller can report success instead. Nothing here keeps state; each
 * text is built from the result passed in.
 */
#include "playlist_banners.h"

namespace zedaz {

namespace {

QString inQuotes(const QString& name)
{
    return u'"' + name + u'"';
}

QString songs(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 song") : QString::number(count) + QStringLiteral(" songs");
}

// Why nothing of the file was taken, or how many of its songs were not found; empty when
// every one was found.
QString missingText(const PlaylistIntake& intake)
{
    // An error is tested before the total, so a file that could not be read is not described as
    // one without songs.
    if (!intake.error.isEmpty())
        return QStringLiteral("Could not read %1.").arg(inQuotes(intake.name));
    if (intake.total == 0)
        return QStringLiteral("No songs in %1.").arg(inQuotes(intake.name));
    // The name goes in last: a chained arg() also replaces markers in text inserted earlier, and a
    // file name may contain "%1".
    if (intake.notFound() > 0)
        return QStringLiteral("%1 of %2 songs in %3 were not found.")
            .arg(intake.notFound())
            .arg(intake.total)
            .arg(inQuotes(intake.name));
    return {};
}

} // namespace

QString playlistsOpenedText(const QList<PlaylistIntake>& playlists)
{
    QStringList texts;
    for (const PlaylistIntake& intake : playlists) {
        const QString missing = missingText(intake);
        texts.append(missing.isEmpty() ? QStringLiteral("%1 from %2 queued.").arg(songs(intake.total), inQuotes(intake.name))
                                       : missing);
    }
    return texts.join(u' ');
}

QString playlistImportedText(const MusicPlayer::PlaylistImport& imported)
{
    const QString missing = missingText(imported.intake);
    // An empty name means that no playlist was made. The extra sentence is for a file that was
    // read and held songs; the texts for an error or an empty file already explain the outcome.
    if (imported.name.isEmpty())
        return imported.intake.error.isEmpty() && imported.intake.total > 0
                   ? missing + QStringLiteral(" No playlist was made.")
                   : missing;
    const QString made = QStringLiteral("Imported %1 with %2.")
                             .arg(inQuotes(imported.name), songs(imported.songs));
    return missing.isEmpty() ? made : made + u' ' + missing;
}

QString playlistExportedText(const MusicPlayer::PlaylistExport& exported, const QString& fileName)
{
    if (!exported.error.isEmpty())
        return QStringLiteral("Could not write %1.").arg(inQuotes(fileName));
    QString text = QStringLiteral("Exported %1 to %2.").arg(songs(exported.written), inQuotes(fileName));
    if (exported.leftOut > 0)
        text += QStringLiteral(" %1 without a file left out.").arg(songs(exported.leftOut));
    return text;
}

} // namespace zedaz
