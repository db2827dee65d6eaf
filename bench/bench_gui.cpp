// The desktop program's start on a large catalogue against a plain Qt window
// with a QTableView of the same rows, each start in a fresh process of its own:
// the first paint of the window, the first paint of its rows and the peak
// memory by then.
//
//   bench_gui [--rows N] [--runs R] [--keep DIR]
//                                     builds a catalogue with icons (in DIR, kept for a profiler,
//                                     with --keep), then starts both R times
//   bench_gui --start WORKDIR         (a child) one start of the main window on WORKDIR
//   bench_gui --floor WORKDIR         (a child) one start of the plain window on WORKDIR
#include "stores.h"
#include "mainwindow/app_list_view.h"
#include "mainwindow/main_window.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr int VersionsPerPackage = 5;
// The main window's first size, the plain window's too.
constexpr int WindowWidth = 808;
constexpr int WindowHeight = 480;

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

// VmHWM of this process: ru_maxrss would count the parent's memory, which a
// forked child holds until its exec and keeps as its maximum after it.
double PeakRssMib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        Die(QStringLiteral("cannot read /proc/self/status"));
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0; // kB
    }
    Die(QStringLiteral("no VmHWM in /proc/self/status"));
}

QByteArray ImageBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One small file per row, the rows with the files' real dates and facts (so that
// the folder counts as unchanged and no scan runs), and one icon per package.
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
        "IconLocation, FileName, FilePath, FileHash, FileSize, FileDate, FileExists, VersionCode, MinSdk, "
        "TargetSdk, Abis, Permissions, Debuggable, Signer, SigningSchemes) "
        "VALUES (?, ?, ?, ?, ?, 0, 0, '', 'res/icon.png', ?, ?, ?, ?, ?, 1, ?, 21, 34, 'arm64-v8a', "
        "'android.permission.INTERNET', 0, ?, 'v2')"));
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
            ins.Bind(11, qint64(v));
            ins.Bind(12, QString::fromLatin1(QCryptographicHash::hash(package.toUtf8(), QCryptographicHash::Sha256).toHex()));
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

// Notes the first paint of a window and the first paint of its list with rows,
// and ends the run after the latter.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *window, QAbstractItemView *list, const QElapsedTimer &clock)
        : m_window(window), m_list(list), m_clock(clock)
    {
        qApp->installEventFilter(this);
    }
    double FirstPaintMs = -1;
    double RowsDrawnMs = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || RowsDrawnMs >= 0)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != m_window)
            return false;
        const double now = double(m_clock.nsecsElapsed()) / 1e6;
        if (FirstPaintMs < 0)
            FirstPaintMs = now;
        if (watched == m_list->viewport() && m_list->model()->rowCount() > 0) {
            RowsDrawnMs = now;
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget *m_window;
    QAbstractItemView *m_list;
    const QElapsedTimer &m_clock;
};

void OutPaints(const PaintWatch &watch, qsizetype rows)
{
    Out(QStringLiteral("first_paint_ms %1").arg(Ms(watch.FirstPaintMs)));
    Out(QStringLiteral("rows_drawn_ms %1").arg(Ms(watch.RowsDrawnMs)));
    Out(QStringLiteral("listed_rows %1").arg(rows));
    Out(QStringLiteral("peak_rss_mib %1").arg(PeakRssMib(), 0, 'f', 1));
}

int RunStart(int argc, char **argv, const QString &workFolder)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    // As the program opens them.
    Stores::Options options;
    options.Presence = Catalogue::Presence::AsStored;
    Stores stores(workFolder, options);
    qsizetype listed = 0;
    double rowsMs = -1;
    {
        MainWindow form(stores);
        PaintWatch watch(&form, form.Grid(), clock);
        form.show();
        QApplication::exec();
        rowsMs = watch.RowsDrawnMs;
        listed = form.Grid()->model()->rowCount();
        OutPaints(watch, listed);
    }

    // Where the time goes: the core's parts of a start, no window.
    const QString folder = stores.settings().GetAppFilePath();
    QElapsedTimer t;
    t.start();
    const bool unchanged = stores.catalogue().IsFolderUnchanged({.Folder = folder});
    Out(QStringLiteral("part_is_folder_unchanged_ms %1").arg(Ms(double(t.nsecsElapsed()) / 1e6)));
    t.restart();
    (void)Catalogue::CountApkFiles({.Folder = folder});
    Out(QStringLiteral("part_count_apk_files_ms %1").arg(Ms(double(t.nsecsElapsed()) / 1e6)));
    t.restart();
    const qsizetype rows = stores.catalogue().GetAppList({.Folder = folder}).size();
    Out(QStringLiteral("part_get_app_list_ms %1").arg(Ms(double(t.nsecsElapsed()) / 1e6)));
    t.restart();
    stores.catalogue().RefreshFileExists();
    Out(QStringLiteral("part_refresh_file_exists_ms %1").arg(Ms(double(t.nsecsElapsed()) / 1e6)));
    // A start that scanned, or listed other rows, measured something else.
    if (!unchanged || rows != listed)
        Die(QStringLiteral("the catalogue does not match its folder"));
    return rowsMs < 0 ? 1 : 0;
}

// The floor: the same rows, read by the list's own query, as the texts of the
// columns the list shows at first ("#", App Name, Version, Version Code, File
// Name, File Path, File Size) in a plain table model behind a QTableView in a
// plain main window.
class PlainModel : public QAbstractTableModel
{
public:
    static constexpr int QueryColumns[] = {2, 3, 13, 6, 7, 8};
    static constexpr int Columns = 1 + int(std::size(QueryColumns));
    std::vector<QStringList> Rows;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(Rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : Columns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        if (index.column() == 0)
            return QString::number(index.row() + 1);
        return Rows.at(size_t(index.row())).at(index.column() - 1);
    }
};

int RunFloor(int argc, char **argv, const QString &workFolder, const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    const FolderOptions options{.Folder = folder};
    PlainModel model;
    {
        Sqlite::Connection conn;
        conn.Open(QDir(workFolder).filePath(QStringLiteral("FileInfo.db3")));
        conn.BeginRead();
        Sqlite::Statement st = conn.Prepare(Catalogue::AppListQuery(options));
        const QStringList parameters = Catalogue::AppListParameters(options);
        for (int i = 0; i < parameters.size(); ++i)
            st.Bind(i + 1, parameters.at(i));
        while (st.Step()) {
            QStringList row;
            row.reserve(PlainModel::Columns - 1);
            for (const int column : PlainModel::QueryColumns)
                row << st.Text(column);
            model.Rows.push_back(std::move(row));
        }
        conn.EndRead();
    }
    QMainWindow window;
    auto *view = new QTableView(&window);
    view->setModel(&model);
    window.setCentralWidget(view);
    window.resize(WindowWidth, WindowHeight);
    PaintWatch watch(&window, view, clock);
    window.show();
    QApplication::exec();
    OutPaints(watch, model.rowCount());
    return watch.RowsDrawnMs < 0 ? 1 : 0;
}

// One child run: its figures by name, in the order printed.
using Figures = QList<std::pair<QString, double>>;

Figures RunChild(const QString &self, const QString &work, const QStringList &arguments)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setWorkingDirectory(work);
    child.start(self, arguments);
    if (!child.waitForFinished(600000))
        Die(QStringLiteral("the start did not end"));
    const QByteArray output = child.readAllStandardOutput();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        Die(QStringLiteral("%1 failed:\n%2").arg(arguments.first(), QString::fromLocal8Bit(output)));
    Figures figures;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() == 2)
            figures.append({QString::fromLatin1(parts.at(0)), parts.at(1).toDouble()});
    }
    return figures;
}

// The median of each figure over the runs.
Figures Medians(const QList<Figures> &runs)
{
    Figures medians;
    for (qsizetype i = 0; i < runs.first().size(); ++i) {
        std::vector<double> values;
        for (const Figures &run : runs)
            values.push_back(run.value(i).second);
        std::sort(values.begin(), values.end());
        medians.append({runs.first().at(i).first, values.at(values.size() / 2)});
    }
    return medians;
}

double FigureOf(const Figures &figures, const QString &name)
{
    for (const auto &[key, value] : figures)
        if (key == name)
            return value;
    Die(QStringLiteral("no figure %1").arg(name));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--start") == 0)
        return RunStart(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && qstrcmp(argv[1], "--floor") == 0)
        return RunFloor(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    int rows = 50000;
    int runs = 3;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            rows = std::max(VersionsPerPackage, QByteArray(argv[++i]).toInt());
        else if (qstrcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, QByteArray(argv[++i]).toInt());
        else if (qstrcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else
            Die(QStringLiteral("usage: bench_gui [--rows N] [--runs R] [--keep DIR]"));
    }
    const int packages = rows / VersionsPerPackage;
    QCoreApplication::setApplicationName(QStringLiteral("bench_gui"));
    QTemporaryDir temporary;
    if (!temporary.isValid())
        Die(QStringLiteral("cannot create a temporary folder"));
    if (!keep.isEmpty() && (QDir(keep).exists() || !QDir().mkpath(keep)))
        Die(QStringLiteral("%1 exists already or cannot be made").arg(keep));
    const QDir work(keep.isEmpty() ? temporary.path() : QDir(keep).absolutePath());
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

    // Each start in a fresh process, so that no start's memory or caches count
    // for the next; the two kinds take turns, so that both meet the same machine.
    QList<Figures> floorRuns;
    QList<Figures> startRuns;
    for (int run = 0; run < runs; ++run) {
        floorRuns << RunChild(self, work.path(), {QStringLiteral("--floor"), work.path(), apkFolder});
        startRuns << RunChild(self, work.path(), {QStringLiteral("--start"), work.path()});
    }
    const Figures floor = Medians(floorRuns);
    const Figures start = Medians(startRuns);
    Out(QStringLiteral("median of %1 starts each").arg(runs));
    for (const auto &[name, value] : floor)
        Out(QStringLiteral("floor_%1 %2").arg(name).arg(value, 0, 'f', 1));
    for (const auto &[name, value] : start)
        Out(QStringLiteral("%1 %2").arg(name).arg(value, 0, 'f', 1));
    const double floorRows = FigureOf(floor, QStringLiteral("rows_drawn_ms"));
    const double floorRss = FigureOf(floor, QStringLiteral("peak_rss_mib"));
    const double startRows = FigureOf(start, QStringLiteral("rows_drawn_ms"));
    const double startRss = FigureOf(start, QStringLiteral("peak_rss_mib"));
    Out(QStringLiteral("first_paint %1 ms (aim < 300)").arg(Ms(FigureOf(start, QStringLiteral("first_paint_ms")))));
    Out(QStringLiteral("rows_drawn_ratio %1 (aim <= 2)").arg(floorRows > 0 ? startRows / floorRows : 0.0, 0, 'f', 2));
    Out(QStringLiteral("peak_rss %1 MiB (aim < 100), ratio %2")
            .arg(startRss, 0, 'f', 1)
            .arg(floorRss > 0 ? startRss / floorRss : 0.0, 0, 'f', 2));
    return 0;
}
