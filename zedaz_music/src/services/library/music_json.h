#pragma once
// Compact JSON texts for the music settings whose key order matters to the user (playlists
// in the order they were made). QJsonObject sorts its keys, so these helpers keep the order
// of the text when reading and of the list when writing. Internal to the music service.

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace zedaz::json {

// The members of a JSON object text, in the order of the text (a repeated key keeps its
// first place and its last value); nullopt when the text is not a JSON object.
std::optional<QList<std::pair<QString, QJsonValue>>> orderedObject(const QByteArray& text);

// {"key":value,...} in the given order, without white space.
QByteArray compactObject(const QList<std::pair<QString, QJsonValue>>& members);

// A JSON value as text: strings as they are, everything else in its JSON form.
QString toText(const QJsonValue& value);

// A JSON number truncated toward zero and clamped to the range of int; NaN is 0.
int truncatedInt(double number);

} // namespace zedaz::json
