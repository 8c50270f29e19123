#pragma once
// The slim line under the Songs tab's order chips that shows how far the reading of song
// details has come ("Reading song details: 12,400 of 100,000") with a thin bar beneath the
// text. Hidden when no pass reads files.

#include <QWidget>

#include <optional>
#include <utility>

namespace zedaz {

class SongDetailsLine : public QWidget {
public:
    explicit SongDetailsLine(QWidget* parent = nullptr);

    // Files read and files to read; none hides the line.
    void setProgress(std::optional<std::pair<int, int>> progress);
    QString text() const { return m_text; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    double m_fraction = 0;
};

} // namespace zedaz
