// Renders the program's SVG icon to the PNG sizes the desktop's icon theme holds, at build
// time: render_icon <icon.svg> <out-folder> <size>...  writes <out-folder>/<size>x<size>.png.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char** argv)
{
    // Lets the tool run on a build machine without a display; it must be set before
    // QGuiApplication picks its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icon <icon.svg> <out-folder> <size>...\n");
        return 2;
    }
    const QString svg = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "render_icon: cannot make %s\n", argv[2]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        // toInt gives 0 for text that is not a number, so the one test below catches words, zero
        // and negative sizes. Files already written for earlier sizes stay.
        const int size = QString::fromLatin1(argv[i]).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "render_icon: not a size: %s\n", argv[i]);
            return 2;
        }
        // Each size gets a fresh reader, with the size set before read(), so the drawing is
        // rendered at that size and not stretched from another. Size 48 is saved as 48x48.png.
        QImageReader reader(svg, "svg");
        reader.setScaledSize(QSize(size, size));
        QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "render_icon: cannot read %s: %s\n", argv[1], qPrintable(reader.errorString()));
            return 1;
        }
        const QString file = out.filePath(QStringLiteral("%1x%1.png").arg(size));
        if (!image.convertToFormat(QImage::Format_ARGB32).save(file, "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
