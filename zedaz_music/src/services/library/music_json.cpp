/*
 * Keeps the order of JSON object members by working on the text alongside Qt's parser.
 * orderedObject() has QJsonDocument parse and check the whole text, then walks the same bytes for
 * the order of the keys and takes the values from the parsed object. compactObject() goes the
 * other way, serializing each pair separately and joining the pieces. Both use skipValue(), which
 * checks nothing and needs valid JSON.
 */
#include "library/music_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zedaz::json {

namespace {

// Skips one JSON value of an already validated text; returns the position after it.
qsizetype skipValue(const QByteArray& text, qsizetype at)
{
    // Counts the open brackets. At depth 0 a value ends after its closing quote or bracket, while
    // a number or word ends before the next comma or the closing bracket around it: in {"a":1},
    // starting at 5 returns 6.
    int depth = 0;
    bool inString = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            // The character after a backslash is passed over unseen, so an escaped quote does not
            // end the string.
            if (c == '\\')
                ++at;
            else if (c == '"')
                inString = false;
            else
                continue;
            if (depth == 0 && !inString)
                return at + 1;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return at;
            if (--depth == 0)
                return at + 1;
        } else if (depth == 0 && (c == ',')) {
            return at;
        }
    }
    return at;
}

qsizetype skipSpace(const QByteArray& text, qsizetype at)
{
    // May stop at the end of the text, so the position has to be checked before it is read.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    return at;
}

} // namespace

std::optional<QList<std::pair<QString, QJsonValue>>> orderedObject(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    QList<std::pair<QString, QJsonValue>> members;
    QStringList seen;
    qsizetype at = skipSpace(text, 0) + 1; // past '{'
    while (true) {
        at = skipSpace(text, at);
        // In a checked text, anything but a quote here is the closing brace of an empty object.
        if (at >= text.size() || text[at] != '"')
            break;
        const qsizetype keyEnd = skipValue(text, at);
        // Wrapped in an array, the key is decoded by Qt, escapes included, and so matches the name
        // in the parsed object.
        const QJsonDocument key = QJsonDocument::fromJson("[" + text.mid(at, keyEnd - at) + "]");
        const QString name = key.array().at(0).toString();
        if (!seen.contains(name)) {
            seen.append(name);
            // The parsed object holds the last value of a repeated key: {"a":1,"b":2,"a":3} gives
            // a with 3, then b with 2.
            members.append({name, object.value(name)});
        }
        at = skipSpace(text, keyEnd) + 1; // past ':'
        at = skipSpace(text, at);
        at = skipValue(text, at);
        at = skipSpace(text, at);
        if (at >= text.size() || text[at] != ',')
            break;
        ++at;
    }
    return members;
}

QByteArray compactObject(const QList<std::pair<QString, QJsonValue>>& members)
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += ',';
        QByteArray pair = QJsonDocument(QJsonArray{members[i].first, members[i].second}).toJson(QJsonDocument::Compact);
        // "[key,value]" -> "key:value": the key is a string, so its end is the first
        // unescaped quote after the opening one.
        pair = pair.mid(1, pair.size() - 2);
        // For "a",[1] the key ends at 3, where the comma stands; a colon takes its place.
        const qsizetype keyEnd = skipValue(pair, 0);
        out += pair.left(keyEnd) + ':' + pair.mid(keyEnd + 1);
    }
    out += '}';
    return out;
}

QString toText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Below 2^53 whole numbers are exact in a double and print without exponent, so 3.0
        // becomes "3". Others get 17 digits, enough to read back the same double.
        if (std::trunc(number) == number && std::abs(number) < 9.007199254740992e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// For example, -2.7 gives -2 and 3e9 gives 2147483647. NaN is handled first because it would pass
// the clamp unchanged.
int truncatedInt(double number)
{
    // Out-of-range numbers would make the conversion undefined; they clamp instead.
    if (std::isnan(number))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(number), double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

} // namespace zedaz::json
