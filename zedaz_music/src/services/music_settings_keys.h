#pragma once
// The keys under which the music service keeps its settings, each named once.

#include <QString>

namespace zedaz::keys {

inline const QString mode = QStringLiteral("music.mode");
inline const QString repeat = QStringLiteral("music.repeat");
inline const QString plays = QStringLiteral("music.plays");
inline const QString lastPlayed = QStringLiteral("music.lastPlayed");
inline const QString folders = QStringLiteral("music.folders");
inline const QString excluded = QStringLiteral("music.excluded");
inline const QString favourites = QStringLiteral("music.favourites");
inline const QString soundIds = QStringLiteral("music.soundIds");
inline const QString songSound = QStringLiteral("music.songSound");
inline const QString songIds = QStringLiteral("music.songIds");
inline const QString videoIds = QStringLiteral("music.videoIds");
inline const QString hidden = QStringLiteral("music.hidden");
inline const QString playlists = QStringLiteral("music.playlists");
inline const QString eqOn = QStringLiteral("music.eqOn");
inline const QString eqLevels = QStringLiteral("music.eqLevels");
inline const QString amplify = QStringLiteral("music.amplify");
inline const QString duckOnNotifications = QStringLiteral("music.duckOnNotifications");
inline const QString silenceNotifications = QStringLiteral("music.silenceNotifications");
inline const QString getDevovEzezoSongs = QStringLiteral("music.getDevovEzezoSongs");
inline const QString devovEzezoSizes = QStringLiteral("music.devovEzezoSizes");
inline const QString devovEzezoPaths = QStringLiteral("music.devovEzezoPaths");
inline const QString titleOverrides = QStringLiteral("music.titleOverrides");
inline const QString queue = QStringLiteral("music.queue");

} // namespace zedaz::keys
