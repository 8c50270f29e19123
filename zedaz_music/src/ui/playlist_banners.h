#pragma once
// The banners that report playlist files: what was found of the files opened or imported,
// and what an export wrote.

#include "music_player.h"

#include <QList>
#include <QString>

namespace zedaz {

// One text for the playlist files of an open: for each, why it was not read, that it holds
// no songs, how many of its songs were not found ("3 of 40 songs in "road.m3u8" were not
// found."), or how many were queued. Empty when there were none.
QString playlistsOpenedText(const QList<PlaylistIntake>& playlists);

// The playlist made and what was not found; why none was made.
QString playlistImportedText(const MusicPlayer::PlaylistImport& imported);

// What was written to the file named `fileName`, with the songs left out; or that it failed.
QString playlistExportedText(const MusicPlayer::PlaylistExport& exported, const QString& fileName);

} // namespace zedaz
