#pragma once
// The app's look: the Material 3 light and dark colour schemes generated from the seed
// colour, the type scale, the icon font, and the theme that reaches every widget (palette,
// style sheet, proxy style). Widgets read colours through AppTheme, never as literals,
// except where a colour is part of the design (ZedazColors, the brand gradient).

#include "color_scheme.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QObject>
#include <QRgb>
#include <QString>

class QApplication;
class QPainter;
class QRectF;
class QWidget;

namespace zedaz {

// The side of a text field's outline.
struct FieldBorder {
    qreal radius = 16;
    QColor color;
    qreal width = 1.0;
};

// How text fields look: fill, padding, outline and the colours of label and hint. The
// outline follows the field's state (disabled, in error, focused), tested in that order.
struct FieldTheme {
    QColor fill;
    QMargins contentPadding{16, 12, 16, 12};
    qreal radius = 16;
    QColor floatingLabel;
    QColor hint;
    QColor outlineVariant, error, primary;

    FieldBorder border(bool enabled, bool inError, bool focused) const;
};

// The Material 3 type scale.
enum class TextStyle {
    displayLarge, displayMedium, displaySmall,
    headlineLarge, headlineMedium, headlineSmall,
    titleLarge, titleMedium, titleSmall,
    bodyLarge, bodyMedium, bodySmall,
    labelLarge, labelMedium, labelSmall,
};

class AppTheme : public QObject {
    Q_OBJECT
public:
    static AppTheme& instance();

    // The generated schemes (seed 0xFF3D5AFE, tonal spot).
    static ColorScheme light();
    static ColorScheme dark();

    // The scheme in force now; widgets read it when they paint.
    static const ColorScheme& scheme();
    static bool isDark() { return scheme().dark; }

    // Installs a scheme for the whole application: palette, style sheet and proxy style.
    // Emits changed(); widgets that paint from the scheme repaint.
    void apply(QApplication& app, const ColorScheme& scheme);

    static constexpr QRgb seedColor = 0xFF3D5AFE;

    static FieldTheme fieldTheme(const ColorScheme& scheme);
    // An outline with four circular corners of that radius.
    static FieldBorder fieldBorder(qreal radius = 16);
    // The application style sheet for a scheme (text styles and colours by property).
    static QString styleSheet(const ColorScheme& scheme);

    // `color` with its opacity replaced by `alpha`.
    static QColor withAlpha(QColor color, qreal alpha);
    // `over` composited source-over onto the opaque `onto`: an opaque colour.
    static QColor blend(const QColor& over, const QColor& onto);

    // A font of the type scale; weight -1 keeps the style's own weight.
    static QFont font(TextStyle style, int weight = -1);
    // The Material Icons font at a pixel size; draw a ligature name ("queue_music") with it.
    static QFont iconFont(qreal pixelSize);
    // Tooltips and hint labels: title-medium, weight 700.
    static QFont tooltipFont() { return font(TextStyle::titleMedium, 700); }
    static void drawIcon(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);

signals:
    void changed();

private:
    AppTheme() = default;
    ColorScheme m_scheme;
};

} // namespace zedaz
