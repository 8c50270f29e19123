// The loudness analysis's speed and memory, driven by bench/loudness_vs_ffmpeg.py:
//   loudness_bench FILE   measures FILE (EBU R 128 integrated loudness and true peak) on the
//                         calling thread, as the player's loudness worker does, and prints the
//                         result, wall and CPU seconds and the process's peak resident memory.
#include "loudness_meter.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QElapsedTimer wall;
    wall.start();
    const std::clock_t cpuStart = std::clock();
    try {
        const auto measured = zedaz::audio::measureLoudness(path);
        const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("integrated %.2f LUFS true peak %.2f dBTP seconds %.2f wall %.3f cpu %.3f maxrss_kib %ld\n",
                    measured->integratedLufs, measured->truePeakDb, measured->seconds, wall.elapsed() / 1000.0, cpu,
                    usage.ru_maxrss);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
