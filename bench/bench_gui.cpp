// The desktop program's start on a large catalogue: from main() to the first
// paint of a filled list, and the peak memory by then, against the core's own
// app-list query on the same stores as the floor.
//
//   bench_gui [--rows N]          builds a catalogue with icons, then measures a start in a child process
//   bench_gui --start WORKDIR     (the child) one start of the window on WORKDIR
#include "stores.h"
#include "mainwindow/app_list_view.h"
#include "mainwindow/main_window.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int VersionsPerPackage = 5;

void Out(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

[[noreturn]] void Die(const QString &message)
{
    std::fprintf(stderr, "bench_gui: %s\n", qPrintable(message));
    std::exit(2);
}

QString Ms(double ms)
{
    return QString::number(ms, 'f', 1);
}

double PeakRssMib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // KiB on Linux
}

QByteArray ImageBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One small file per row, the rows with the files' real dates (so that the
// folder counts as unchanged and no scan runs), and one icon per package.
void BuildCatalogue(const QString &workFolder, const QString &apkFolder, int packages)
{
    Stores stores(workFolder);
    stores.settings().SetAppFilePath(apkFolder);
    stores.settings().SetAaptLocation(QStandardPaths::findExecutable(QStringLiteral("aapt")));
    const QString folderText = Catalogue::FolderText(apkFolder);

    Sqlite::Connection &conn = stores.catalogue().connection();
    Sqlite::Transaction tx(conn);
    Sqlite::Statement ins = conn.Prepare(QStringLiteral(
        "INSERT INTO Apps(Label, Version, Revision, PackageName, Category, Widget, Wallpaper, aapt, "
        "IconLocation, FileName, FilePath, FileHash, FileSize, FileDate, FileExists) "
        "VALUES (?, ?, ?, ?, ?, 0, 0, '', 'res/icon.png', ?, ?, ?, ?, ?, 1)"));
    Sqlite::Connection &iconConn = stores.icons().connection();
    Sqlite::Transaction iconTx(iconConn);
    Sqlite::Statement icon = iconConn.Prepare(QStringLiteral(
        "INSERT INTO Icons(PackageName, Icon, Icon16x16, Icon32x32, IconHash) VALUES (?, ?, ?, ?, ?)"));
    for (int p = 0; p < packages; ++p) {
        const QString num = QStringLiteral("%1").arg(p, 5, 10, QLatin1Char('0'));
        const QString package = QStringLiteral("org.example.app") + num;
        for (int v = 1; v <= VersionsPerPackage; ++v) {
            const QString fileName = QStringLiteral("app%1_v%2.apk").arg(num).arg(v);
            const QByteArray content = (package + QLatin1Char(' ') + QString::number(v)).toUtf8();
            QFile f(folderText + fileName);
            if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
                Die(QStringLiteral("cannot write %1").arg(f.fileName()));
            f.close();
            ins.Bind(1, QStringLiteral("App ") + num);
            ins.Bind(2, QStringLiteral("1.%1").arg(v));
            ins.Bind(3, qint64(v));
            ins.Bind(4, package);
            ins.Bind(5, qint64(p % 20));
            ins.Bind(6, fileName);
            ins.Bind(7, folderText);
            ins.Bind(8, QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex().toUpper()));
            ins.Bind(9, qint64(content.size()));
            ins.Bind(10, Catalogue::FileDateText(folderText + fileName));
            ins.Step();
            ins.Reset();
        }
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv(p % 360, 200, 230));
        const QByteArray png = ImageBytes(image, "PNG");
        icon.Bind(1, package);
        icon.Bind(2, png);
        icon.Bind(3, ImageBytes(image.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation), "BMP"));
        icon.Bind(4, ImageBytes(image.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation), "BMP"));
        icon.Bind(5, QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Md5).toHex().toUpper()));
        icon.Step();
        icon.Reset();
    }
    iconTx.Commit();
    tx.Commit();
}

// Notes the first paint of the list's rows.
class PaintWatch : public QObject
{
public:
    PaintWatch(AppListView *grid, const QElapsedTimer &clock) : m_grid(grid), m_clock(clock) {}
    double PaintMs = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && PaintMs < 0 && m_grid->model()->rowCount() > 0) {
            PaintMs = double(m_clock.nsecsElapsed()) / 1e6;
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    AppListView *m_grid;
    const QElapsedTimer &m_clock;
};

int RunStart(int argc, char **argv, const QString &workFolder)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    Stores stores(workFolder);
    const double storesMs = double(clock.nsecsElapsed()) / 1e6;
    qsizetype listed = 0;
    double paintMs = -1;
    {
        MainWindow form(stores);
        PaintWatch watch(form.Grid(), clock);
        form.Grid()->viewport()->installEventFilter(&watch);
        form.show();
        QApplication::exec();
        paintMs = watch.PaintMs;
        listed = form.Grid()->model()->rowCount();
    }
    const double rss = PeakRssMib();
    Out(QStringLiteral("stores_open_ms %1").arg(Ms(storesMs)));
    Out(QStringLiteral("first_paint_ms %1 (aim < 1000)").arg(Ms(paintMs)));
    Out(QStringLiteral("listed_rows %1").arg(listed));
    Out(QStringLiteral("peak_rss_mib %1 (aim < 300)").arg(rss, 0, 'f', 1));

    // The floor: the core lists the same folder with icons and store details, no window.
    const QString folder = stores.settings().GetAppFilePath();
    double floorMs = std::numeric_limits<double>::max();
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        const bool unchanged = stores.catalogue().IsFolderUnchanged({.Folder = folder});
        const qsizetype rows = stores.catalogue().GetAppList({.Folder = folder}).size();
        floorMs = std::min(floorMs, double(t.nsecsElapsed()) / 1e6);
        if (!unchanged || rows != listed)
            Die(QStringLiteral("the catalogue does not match its folder"));
    }
    Out(QStringLiteral("floor_check_and_list_ms %1").arg(Ms(floorMs)));
    {
        QElapsedTimer t;
        t.start();
        (void)stores.catalogue().IsFolderUnchanged({.Folder = folder});
        Out(QStringLiteral("part_is_folder_unchanged_ms %1").arg(Ms(double(t.nsecsElapsed()) / 1e6)));
        t.restart();
        (void)Catalogue::CountApkFiles({.Folder = folder});
        Out(QStringLiteral("part_count_apk_files_ms %1").arg(Ms(double(t.nsecsElapsed()) / 1e6)));
        t.restart();
        (void)stores.catalogue().GetAppList({.Folder = folder});
        Out(QStringLiteral("part_get_app_list_ms %1").arg(Ms(double(t.nsecsElapsed()) / 1e6)));
    }
    Out(QStringLiteral("ratio %1").arg(floorMs > 0 ? paintMs / floorMs : 0.0, 0, 'f', 2));
    return paintMs < 0 ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--start") == 0)
        return RunStart(argc, argv, QString::fromLocal8Bit(argv[2]));

    int rows = 50000;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            rows = std::max(VersionsPerPackage, QByteArray(argv[++i]).toInt());
        else
            Die(QStringLiteral("usage: bench_gui [--rows N]"));
    }
    const int packages = rows / VersionsPerPackage;
    QCoreApplication::setApplicationName(QStringLiteral("bench_gui"));
    QTemporaryDir work;
    if (!work.isValid())
        Die(QStringLiteral("cannot create a temporary folder"));
    const QString apkFolder = work.filePath(QStringLiteral("apks"));
    QDir().mkpath(apkFolder);
    QString self;
    {
        int fakeArgc = 1;
        QCoreApplication core(fakeArgc, argv);
        self = QCoreApplication::applicationFilePath();
        QElapsedTimer t;
        t.start();
        try {
            BuildCatalogue(work.path(), apkFolder, packages);
        } catch (const std::exception &e) {
            Die(QString::fromUtf8(e.what()));
        }
        Out(QStringLiteral("rows %1").arg(packages * VersionsPerPackage));
        Out(QStringLiteral("build_ms %1").arg(Ms(double(t.nsecsElapsed()) / 1e6)));
    }

    // A fresh process, so that the memory of the build does not count.
    QProcess start;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    start.setProcessEnvironment(env);
    start.setProcessChannelMode(QProcess::ForwardedChannels);
    start.setWorkingDirectory(work.path());
    start.start(self, {QStringLiteral("--start"), work.path()});
    if (!start.waitForFinished(600000))
        Die(QStringLiteral("the start did not end"));
    return start.exitCode();
}
