#pragma once
// Small pieces the cards of the music settings screen share: a column for a card's body, the
// summary of a fold card set only when it changed, and how sound levels and bands are named.

#include <QString>

#include <chrono>

class QVBoxLayout;
class QWidget;

namespace zedaz {

class ZedazFoldCard;

// Stored writes of a dragged slider: a few per second, and always the last value.
inline constexpr std::chrono::milliseconds settingStoreInterval{250};

// A widget holding a vertical layout without margins, `spacing` pixels between its items.
QWidget* settingColumn(QWidget* parent, int spacing, QVBoxLayout** layout);

// Lays out `card` as the whole of `owner`, without margins.
void holdSettingCard(QWidget* owner, QWidget* card);

// Fold cards redraw their header on every new summary; a notification that changes nothing
// must cost nothing.
void setFoldSummary(ZedazFoldCard* card, const QString& summary);

// Band labels: "63 Hz", "1 kHz", "2.5 kHz".
QString frequencyText(int hertz);
// Millibels as decibels with one decimal ("3.0") or none ("3").
QString decibelsText(int mb, int decimals);

} // namespace zedaz
