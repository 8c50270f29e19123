#pragma once
// Library sizes for the benchmarks that measure how the music screens scale. Given
// `--songs N` a benchmark measures one library of N songs and prints each figure as a line
// "figure | <what> | <value> | <unit>"; without it, it runs itself once per default size, each
// size in a process of its own (so one size's memory does not weigh on the next), and ends
// with a table of every figure for both sizes and the ratio between them.

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace zedaz::bench {

inline constexpr int defaultSizes[] = {100000, 1000000};

// The N of `--songs N`, none when it is not given; exits on a count that is not a number.
inline std::optional<int> songsArgument(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) != QLatin1String("--songs"))
            continue;
        bool ok = false;
        const int n = QString::fromLocal8Bit(argv[i + 1]).toInt(&ok);
        if (!ok || n < 10) {
            std::fprintf(stderr, "--songs takes a number of songs of at least 10\n");
            std::exit(2);
        }
        return n;
    }
    return std::nullopt;
}

inline void printFigure(const char* what, double value, const char* unit)
{
    std::printf("figure | %s | %.2f | %s\n", what, value, unit);
    std::fflush(stdout);
}

// Runs this program once per default size with the other arguments it was given, passes
// their output on, and prints the table. Gives the exit code: 0 when every run succeeded.
inline int runDefaultSizes(int argc, char** argv)
{
    QStringList passed;
    for (int i = 1; i < argc; ++i)
        passed.append(QString::fromLocal8Bit(argv[i]));
    std::vector<QString> order;
    std::map<QString, std::pair<QString, std::vector<double>>> figures; // what -> (unit, value per size)
    int failures = 0;
    const size_t sizes = std::size(defaultSizes);
    for (size_t s = 0; s < sizes; ++s) {
        std::printf("==== %d songs ====\n", defaultSizes[s]);
        std::fflush(stdout);
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QCoreApplication::applicationFilePath(),
                  QStringList(passed) << QStringLiteral("--songs") << QString::number(defaultSizes[s]));
        QByteArray pending;
        const auto takeLines = [&](bool all) {
            for (;;) {
                const qsizetype end = pending.indexOf('\n');
                if (end < 0 && !(all && !pending.isEmpty()))
                    return;
                const QByteArray line = end < 0 ? pending : pending.first(end);
                pending.remove(0, end < 0 ? pending.size() : end + 1);
                std::printf("%s\n", line.constData());
                std::fflush(stdout);
                const QList<QByteArray> parts = line.split('|');
                if (parts.size() != 4 || parts[0].trimmed() != "figure")
                    continue;
                const QString what = QString::fromUtf8(parts[1].trimmed());
                auto& figure = figures[what];
                if (figure.second.empty()) {
                    order.push_back(what);
                    figure.first = QString::fromUtf8(parts[3].trimmed());
                    figure.second.assign(sizes, -1);
                }
                figure.second[s] = parts[2].trimmed().toDouble();
            }
        };
        if (!run.waitForStarted()) {
            ++failures;
            continue;
        }
        while (run.state() != QProcess::NotRunning) {
            run.waitForReadyRead(1000);
            pending += run.readAllStandardOutput();
            takeLines(false);
        }
        pending += run.readAllStandardOutput();
        takeLines(true);
        if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
            std::printf("the run with %d songs failed\n", defaultSizes[s]);
            ++failures;
        }
    }
    std::printf("\n%-78s %12s %12s %8s\n", "figure", "100,000", "1,000,000", "ratio");
    for (const QString& what : order) {
        const auto& [unit, values] = figures[what];
        const auto shown = [&](double v) { return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', 2) + QLatin1Char(' ') + unit; };
        const QString ratio = values[0] > 0 && values[1] >= 0 ? QString::number(values[1] / values[0], 'f', 1) + QLatin1Char('x')
                                                              : QStringLiteral("-");
        std::printf("%-78s %12s %12s %8s\n", what.toUtf8().constData(), shown(values[0]).toUtf8().constData(),
                    shown(values[1]).toUtf8().constData(), ratio.toUtf8().constData());
    }
    return failures == 0 ? 0 : 1;
}

} // namespace zedaz::bench
