// MD5 of a 200 MB file, side by side in the same run: our digest against md5sum.
// Goal: at least 0.9 x md5sum's speed. Both read the file from the page cache.
#include "catalog/file_digest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Decimal megabytes, so that fileSize / 1e6 gives exactly the 200 MB used for the MB/s figures.
constexpr qint64 fileSize = 200LL * 1000 * 1000;
constexpr int rounds = 5;

// Takes its values by copy because it sorts them. With 5 rounds it picks index 2, the true middle;
// an empty vector would be read out of range.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.bin"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        // The fixed seed gives the file the same contents on every run.
        QRandomGenerator random(42);
        // The counter advances by whole 1 MiB chunks, and the min() below cuts the last write: 190
        // full chunks make 199,229,440 bytes, so the 191st writes only 770,560.
        for (qint64 written = 0; written < fileSize; written += chunk.size()) {
            // fillRange counts 32-bit words, not bytes, hence the division by 4.
            random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            file.write(chunk.constData(), std::min<qint64>(chunk.size(), fileSize - written));
        }
    }

    std::vector<double> ours, theirs;
    QString ourDigest, theirDigest;
    zedaz::md5File(path); // warm the page cache
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        ourDigest = zedaz::md5File(path).hex;
        ours.push_back(clock.nsecsElapsed() / 1e6);

        QProcess md5sum;
        // Restarted before start(), so md5sum's time includes launching the process.
        clock.restart();
        md5sum.start(QStringLiteral("md5sum"), {path});
        if (!md5sum.waitForFinished(60000) || md5sum.exitCode() != 0) {
            std::fprintf(stderr, "md5sum failed\n");
            return 1;
        }
        theirs.push_back(clock.nsecsElapsed() / 1e6);
        // md5sum prints 32 hex digits and then the file name; only the digits are compared.
        theirDigest = QString::fromLatin1(md5sum.readAllStandardOutput().left(32));
    }
    const double a = median(ours), b = median(theirs);
    const double mb = fileSize / 1e6;
    std::printf("MD5 of a %.0f MB file (median of %d rounds)%s\n", mb, rounds,
                ourDigest == theirDigest ? "" : "  DIGESTS DIFFER");
    std::printf("  zedaz md5File: %7.1f ms (%6.1f MB/s)\n", a, mb / a * 1000);
    std::printf("  md5sum:        %7.1f ms (%6.1f MB/s)\n", b, mb / b * 1000);
    std::printf("  speed: %.2f x md5sum (goal: at least 0.90 x) %s\n", b / a, b / a >= 0.9 ? "MET" : "NOT MET");
    // Only differing digests fail the run; a missed speed goal still exits with 0.
    return ourDigest == theirDigest ? 0 : 1;
}
