// Folder scan: a first scan of real packages, one file after the other and
// with the default number of files at once, against running aapt and md5sum
// on the same files one after the other and spread over as many processes, rescans of the unchanged folder against listing and
// stat() (and reading and hashing) the same files, and the rescan cost per
// file as the catalogue grows tenfold; a first scan of split-APK bundles
// against copying each base out with unzip and running aapt and md5sum; a
// first scan with each file's signature read against one without it; and the
// scan against its floors as whole processes give them: a first scan of N and
// 3N files against aapt and md5sum run by xargs -P over nproc processes, an
// unchanged rescan against find, and a rescan with 1% of the files touched
// against find and those runs for just the touched files; and the same three
// for the whole quillbox-cli command on copies of the real packages of
// shared/data (when they are there), against the floors as whole processes,
// with the command's start beside that of the barest Qt program.
#include "catalogue/apk_signature.h"
#include "catalogue/badging.h"
#include "catalogue/icon_store.h"
#include "catalogue/catalogue.h"
#include "catalogue/scan_worker.h"
#include "common/file_utils.h"
#include "fixtures/apk_builder.h"
#include "fixtures/shared_data.h"
#include "fixtures/signing_block.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

void Out(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

[[noreturn]] void Die(const QString &message, int code = 2)
{
    std::fprintf(stderr, "bench_scan: %s\n", qPrintable(message));
    std::exit(code);
}

// Thrown past main's clean-up of the temporary folder; Die is for before it exists.
[[noreturn]] void Fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

double MsSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Other work on the machine only ever adds time, so the best of a few runs is kept.
constexpr int Runs = 5;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Best(const std::function<void()> &run)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, MsSince(t));
    }
    return best;
}

QString Ms(double ms)
{
    return QString::number(ms, 'f', 1);
}

QString Us(double ms, int files)
{
    return QString::number(files > 0 ? ms * 1000.0 / files : 0.0, 'f', 1);
}

QString Ratio(double value, double floor, const char *aim)
{
    return QStringLiteral("%1 (aim %2)").arg(floor > 0 ? value / floor : 0.0, 0, 'f', 2).arg(QLatin1String(aim));
}

QString WriteScript(const QString &path, const QString &body)
{
    WriteBytes(path, (QStringLiteral("#!/bin/sh\n") + body).toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

const QString &Made(const QString &folder)
{
    if (!QDir().mkpath(folder))
        Fail(QStringLiteral("cannot create %1").arg(folder));
    return folder;
}

// The catalogue and icon store of one working folder.
struct Work
{
    explicit Work(const QString &folder) : catalogue(Made(folder)), icons(folder)
    {
        catalogue.SetIconStore(&icons);
    }
    qint64 Count(const QString &sql) { return catalogue.connection().QueryValue(sql).toLongLong(); }

    Catalogue catalogue;
    IconStore icons;
};

struct ScanResult
{
    double ms = 0;
    int files = 0;
    int failed = 0;
    QString error;
};

// One run of the worker as quillbox-cli drives it: progress handled on this
// thread through a queued connection, an event loop until the worker is gone.
ScanResult Scan(const QString &folder, Catalogue &catalogue, const QString &aapt, bool useMD5, int jobs,
                bool signatures = true)
{
    ScanResult result;
    QEventLoop loop;
    QObject receiver;
    QElapsedTimer t;
    t.start();
    auto *worker = new ScanWorker(folder, false, QFileInfo(catalogue.DatabaseFile()).absolutePath(), aapt, useMD5, 0, jobs);
    worker->SetReadSignatures(signatures);
    // As quillbox-cli takes them: several reports per call.
    QObject::connect(worker, &ScanWorker::OnProgressBatch, &receiver,
                     [&](const QList<ProgressReport> &reports) {
                         for (const ProgressReport &r : reports) {
                             result.files = r.Total;
                             // The report after each file carries its outcome; the first and the last repeat one.
                             if (r.Failed && r.Index < r.Total)
                                 ++result.failed;
                         }
                     },
                     Qt::QueuedConnection);
    QObject::connect(worker, &QThread::finished, &receiver, [&, worker] {
        result.ms = MsSince(t);
        result.error = worker->ErrorMessage();
    });
    QPointer<ScanWorker> alive(worker);
    QObject::connect(worker, &QObject::destroyed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    while (!alive.isNull())
        loop.exec();
    if (!result.error.isEmpty())
        Fail(QStringLiteral("scan of %1 ended with: %2").arg(folder, result.error));
    return result;
}

void RunQuiet(const QString &program, const QStringList &args)
{
    QProcess proc;
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
    proc.start(program, args, QIODevice::ReadOnly);
    if (!proc.waitForStarted(-1))
        Fail(QStringLiteral("cannot start %1").arg(program));
    proc.waitForFinished(-1);
}

QStringList Listed(const QString &folder)
{
    const QDir dir(folder);
    QStringList paths;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Unsorted))
        paths << dir.filePath(name);
    return paths;
}

// The least a rescan has to do: learn every file's size and time.
qint64 ListAndStat(const QString &folder)
{
    qint64 sum = 0;
    for (const QString &path : Listed(folder)) {
        const QFileInfo fi(path);
        sum += fi.size() + fi.lastModified().toSecsSinceEpoch();
    }
    return sum;
}

qint64 ListStatAndHash(const QString &folder)
{
    qint64 sum = 0;
    for (const QString &path : Listed(folder)) {
        const QFileInfo fi(path);
        sum += fi.size() + fi.lastModified().toSecsSinceEpoch();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            Fail(QStringLiteral("cannot read %1").arg(path));
        QCryptographicHash md5(QCryptographicHash::Md5);
        md5.addData(&f);
        sum += md5.result().at(0);
    }
    return sum;
}

// A v2 and a v3 scheme block of one signer each, as a release build carries them. Digests, signatures and key are
// stand-ins: the scan reads who signed, it verifies nothing.
QByteArray SigningBlockOf(const QByteArray &certificate)
{
    const auto signer = [&](bool v3) -> QByteArray {
        const QByteArray range = v3 ? Le32(24) + Le32(0x7fffffff) : QByteArray();
        const QByteArray signedData = Sequence({Le32(0x0103) + Prefixed(QByteArray(32, 'd'))})
            + Sequence({certificate}) + range + Sequence({});
        return Prefixed(signedData) + range + Sequence({Le32(0x0103) + Prefixed(QByteArray(256, 's'))})
            + Prefixed(QByteArray(294, 'k'));
    };
    return SigningBlock(Pair(0x7109871a, Sequence({signer(false)})) + Pair(0xf05368c0, Sequence({signer(true)})));
}

// Puts the signing block before the central directory of an archive without comment.
void AddSigningBlock(const QString &path, const QByteArray &block)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1").arg(path));
    QByteArray bytes = in.readAll();
    in.close();
    const qsizetype eocd = bytes.size() - 22;
    if (eocd < 0 || bytes.mid(eocd, 4) != QByteArray("PK\x05\x06", 4))
        Fail(QStringLiteral("%1 does not end in a plain end of central directory").arg(path));
    const quint32 directory = qFromLittleEndian<quint32>(bytes.constData() + eocd + 16);
    qToLittleEndian(quint32(directory + block.size()), bytes.data() + eocd + 16);
    bytes.insert(directory, block);
    WriteBytes(path, bytes);
}

// A self-signed certificate in DER, the signer of every package built.
QByteArray MakeCertificate(const QString &dir)
{
    const QString der = QDir(dir).filePath(QStringLiteral("signer.der"));
    RunQuiet(QStringLiteral("openssl"),
             {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
              QStringLiteral("-nodes"), QStringLiteral("-keyout"), QDir(dir).filePath(QStringLiteral("signer.key")),
              QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-out"), der,
              QStringLiteral("-subj"), QStringLiteral("/CN=Bench"), QStringLiteral("-days"), QStringLiteral("1")});
    QFile in(der);
    if (!in.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("openssl made no certificate"));
    return in.readAll();
}

// Real packages, each its own package name, version and icon colour, signed. A few
// builders at once: the build is not what is measured.
void GenerateApks(const QString &folder, int count, int threads, const QByteArray &certificate)
{
    std::atomic<int> next{0};
    std::mutex failMutex;
    QString failure;
    const auto build = [&] {
        for (int i = next++; i < count; i = next++) {
            const QString num = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
            ApkRecipe recipe;
            recipe.package = QStringLiteral("com.bench.p") + num;
            recipe.versionCode = i + 1;
            recipe.versionName = QStringLiteral("1.%1").arg(i);
            recipe.label = QStringLiteral("Bench ") + num;
            recipe.iconColor = QColor::fromRgb(QRgb(0xff000000u | (quint32(i) * 2654435761u >> 8)));
            try {
                const QString path = QDir(folder).filePath(QStringLiteral("app%1.apk").arg(num));
                BuildApk(path, recipe);
                AddSigningBlock(path, SigningBlockOf(certificate));
            } catch (const std::exception &e) {
                const std::lock_guard<std::mutex> lock(failMutex);
                failure = QString::fromUtf8(e.what());
                next = count;
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(build);
    for (std::thread &t : pool)
        t.join();
    if (!failure.isEmpty())
        Fail(failure);
}

// A package's bytes, ready for CopyOf: the archive's comment made eight bytes long.
QByteArray CopySource(const QString &source)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1").arg(source));
    QByteArray bytes = in.readAll();
    const qsizetype eocd = bytes.size() - 22;
    const bool plainEnd = eocd >= 0 && bytes.mid(eocd, 4) == QByteArray("PK\x05\x06", 4)
                          && bytes.at(eocd + 20) == 0 && bytes.at(eocd + 21) == 0;
    if (plainEnd)
        bytes[eocd + 20] = 8;
    return bytes;
}

// Copy number i: the comment is the number, so each copy stays a readable archive with its own hash.
QByteArray CopyOf(const QByteArray &source, int i)
{
    return source + QByteArray::number(i).rightJustified(8, '0');
}

// Copies of one package that differ in an eight-byte archive comment.
void CopyApks(const QString &source, const QString &folder, int count)
{
    const QByteArray bytes = CopySource(source);
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i)
        WriteBytes(QDir(folder).filePath(QStringLiteral("copy%1.apk").arg(i, 5, 10, QLatin1Char('0'))),
                   CopyOf(bytes, i));
}

// Gives each file a date it has not had before in this bench (run counts the runs), so
// the next scan reads it again.
void TouchAnew(const QStringList &files, int run)
{
    for (const QString &file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadWrite)
            || !f.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * (run + 1)),
                              QFileDevice::FileModificationTime))
            Fail(QStringLiteral("cannot touch %1").arg(file));
    }
}

// The real packages of shared/data beside the project's root, or empty when there are none.
QString SharedApks()
{
    return SharedDataFolder(QStringLiteral("apks"));
}

// count copies of the real packages, taken in turn (the unreadable ones among them too).
QStringList CopyRealApks(const QString &shared, const QString &folder, int count)
{
    QList<QPair<QString, QByteArray>> sources;
    for (const QString &name : QDir(shared).entryList({QStringLiteral("*.apk")}, QDir::Files, QDir::Name))
        sources.append({QFileInfo(name).completeBaseName(), CopySource(QDir(shared).filePath(name))});
    if (sources.isEmpty())
        Fail(QStringLiteral("no packages in %1").arg(shared));
    QDir().mkpath(folder);
    QStringList made;
    for (int i = 0; i < count; ++i) {
        const auto &[name, bytes] = sources.at(i % sources.size());
        made << QDir(folder).filePath(QStringLiteral("%1-%2.apk").arg(name).arg(i, 5, 10, QLatin1Char('0')));
        WriteBytes(made.last(), CopyOf(bytes, i));
    }
    return made;
}

// Runs a shell command line, for the floors that whole processes give.
void Shell(const QString &command)
{
    QProcess sh;
    sh.setStandardOutputFile(QProcess::nullDevice());
    sh.setStandardErrorFile(QProcess::nullDevice());
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!sh.waitForStarted(-1) || !sh.waitForFinished(-1))
        Fail(QStringLiteral("sh failed for %1").arg(command));
}

QString Quoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// aapt dump badging and md5sum of each file, as xargs -P spreads them over nproc processes.
void XargsFloor(const QString &aapt, const QStringList &files, const QString &listFile)
{
    WriteBytes(listFile, files.join(QLatin1Char('\n')).toUtf8() + '\n');
    for (const QString &tool : QStringList{Quoted(aapt) + QStringLiteral(" dump badging"), QStringLiteral("md5sum")})
        Shell(QStringLiteral("xargs -a %1 -d '\\n' -P \"$(nproc)\" -n 1 %2").arg(Quoted(listFile), tool));
}

// Copies of each package, as CopyApks makes them, named after it.
QStringList CopyEach(const QStringList &sources, const QString &folder, int copies)
{
    QDir().mkpath(folder);
    QStringList made;
    for (const QString &source : sources) {
        const QString work = QDir(folder).filePath(QStringLiteral(".copying"));
        CopyApks(source, work, copies);
        for (const QString &name : QDir(work).entryList(QDir::Files, QDir::Name)) {
            const QString target = QDir(folder).filePath(QFileInfo(source).completeBaseName() + name);
            QFile::rename(QDir(work).filePath(name), target);
            made << target;
        }
        QDir(work).removeRecursively();
    }
    return made;
}

// Bundles of the packages as .apks files, each holding its package as base.apk.
QStringList BuildBundles(const QStringList &apks, const QString &folder, const QString &work)
{
    QDir().mkpath(folder);
    QDir().mkpath(work);
    const QString base = QDir(work).filePath(QStringLiteral("base.apk"));
    QStringList bundles;
    for (const QString &apk : apks) {
        QFile::remove(base);
        if (!QFile::copy(apk, base))
            Fail(QStringLiteral("cannot copy %1").arg(apk));
        const QString bundle = QDir(folder).filePath(QFileInfo(apk).completeBaseName() + QStringLiteral(".apks"));
        QProcess zip;
        zip.setWorkingDirectory(work);
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), bundle, QStringLiteral("base.apk")});
        if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
            Fail(QStringLiteral("zip failed for %1").arg(bundle));
        bundles << bundle;
    }
    return bundles;
}

// One run of the command as a user types it, in milliseconds; fails unless it ends with 0.
double CommandMs(const QStringList &args)
{
    QProcess proc;
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    proc.start(QStringLiteral(QUILLBOX_CLI), args, QIODevice::ReadOnly);
    if (!proc.waitForStarted(-1) || !proc.waitForFinished(-1))
        Fail(QStringLiteral("cannot run quillbox-cli"));
    const double ms = MsSince(t);
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        Fail(QStringLiteral("quillbox-cli %1 ended with %2").arg(args.join(u' ')).arg(proc.exitCode()));
    return ms;
}

double ProcessMs(const std::function<void()> &run)
{
    QElapsedTimer t;
    t.start();
    run();
    return MsSince(t);
}

// The whole quillbox-cli scan against its floors as whole processes, each
// figure the median of runs taken in turns with its floor's, on n and 3n
// copies of the real packages.
void CommandFigures(const QString &aapt, const QString &shared, const QString &tmp, int n)
{
    const QString list = QDir(tmp).filePath(QStringLiteral("command-list"));
    const QString find = QStandardPaths::findExecutable(QStringLiteral("find"));
    int runDir = 0;
    const auto newWorkDir = [&] { return Made(QDir(tmp).filePath(QStringLiteral("command-work%1").arg(runDir++))); };
    const auto scan = [&](const QString &workDir, const QString &folder) {
        return CommandMs({QStringLiteral("--workdir"), workDir, QStringLiteral("scan"), folder, QStringLiteral("--aapt"), aapt});
    };
    for (const int count : {n, 3 * n}) {
        const QString folder = QDir(tmp).filePath(QStringLiteral("command-real%1").arg(count));
        const QStringList copied = CopyRealApks(shared, folder, count);
        std::vector<double> scans, floors;
        for (int i = 0; i < 3; ++i) {
            const QString workDir = newWorkDir();
            scans.push_back(scan(workDir, folder));
            QDir(workDir).removeRecursively();
            floors.push_back(ProcessMs([&] { XargsFloor(aapt, copied, list); }));
        }
        Out(QStringLiteral("command_first_scan_%1_ms %2").arg(count).arg(Ms(Median(scans))));
        Out(QStringLiteral("command_first_scan_%1_xargs_floor_ms %2").arg(count).arg(Ms(Median(floors))));
        Out(QStringLiteral("command_first_scan_%1_xargs_ratio %2")
                .arg(count).arg(Ratio(Median(scans), Median(floors), "<= 1.3")));
        if (count != n) {
            QDir(folder).removeRecursively();
            continue;
        }
        const QString workDir = newWorkDir();
        scan(workDir, folder);
        std::vector<double> rescans, finds;
        for (int i = 0; i < Runs; ++i) {
            rescans.push_back(scan(workDir, folder));
            finds.push_back(ProcessMs([&] { RunQuiet(find, {folder}); }));
        }
        Out(QStringLiteral("command_rescan_unchanged_ms %1").arg(Ms(Median(rescans))));
        Out(QStringLiteral("command_rescan_find_floor_ms %1").arg(Ms(Median(finds))));
        Out(QStringLiteral("command_rescan_unchanged_find_ratio %1")
                .arg(Ratio(Median(rescans), Median(finds), "<= 2")));
        // What any run of the command costs before it looks at a file.
        std::vector<double> starts;
        for (int i = 0; i < Runs; ++i)
            starts.push_back(CommandMs({QStringLiteral("--version")}));
        Out(QStringLiteral("command_start_ms %1").arg(Ms(Median(starts))));
        // What a command of any Qt program costs at the least, against the same find.
        std::vector<double> qtStarts;
        for (int i = 0; i < Runs; ++i)
            qtStarts.push_back(ProcessMs([&] { RunQuiet(QStringLiteral(QT_START_FLOOR), {}); }));
        Out(QStringLiteral("qt_process_start_ms %1").arg(Ms(Median(qtStarts))));
        Out(QStringLiteral("qt_process_start_find_ratio %1")
                .arg(Ratio(Median(qtStarts), Median(finds), "none, for information")));
        // 1% touched, scattered, each run anew.
        QStringList touched;
        for (int i = 0; i < count; i += 100)
            touched << copied.at(i);
        std::vector<double> touchedScans, touchedFloors;
        for (int i = 0; i < Runs; ++i) {
            TouchAnew(touched, i);
            touchedScans.push_back(scan(workDir, folder));
            touchedFloors.push_back(ProcessMs([&] {
                RunQuiet(find, {folder});
                XargsFloor(aapt, touched, list);
            }));
        }
        Out(QStringLiteral("command_rescan_touched_files %1").arg(touched.size()));
        Out(QStringLiteral("command_rescan_touched_ms %1").arg(Ms(Median(touchedScans))));
        Out(QStringLiteral("command_rescan_touched_floor_ms %1").arg(Ms(Median(touchedFloors))));
        Out(QStringLiteral("command_rescan_touched_ratio %1")
                .arg(Ratio(Median(touchedScans), Median(touchedFloors), "<= 1.5")));
        QDir(workDir).removeRecursively();
        QDir(folder).removeRecursively();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // As quillbox-cli starts.
    ReadTimeZoneOnce();
    QCoreApplication app(argc, argv);

    bool quick = false;
    bool commandsOnly = false;
    int fileCount = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--quick")) {
            quick = true;
        } else if (args[i] == QLatin1String("--commands")) {
            commandsOnly = true;
        } else if (args[i] == QLatin1String("--files") && i + 1 < args.size()) {
            bool ok = false;
            fileCount = args[++i].toInt(&ok);
            if (!ok || fileCount < 1)
                Die(QStringLiteral("--files takes a number of files above 0"));
        } else {
            Die(QStringLiteral("usage: bench_scan [--quick] [--commands] [--files N]\n"
                               "  --commands  only the whole quillbox-cli command against its floors"));
        }
    }
    const int small = fileCount > 0 ? fileCount : quick ? 100 : 1000;
    const int large = small * 10;

    const QString aapt = AaptPath();
    if (aapt.isEmpty() || !QFile::exists(FrameworkRes()))
        Die(QStringLiteral("aapt and android-framework-res are needed (scripts/packages.txt installs them)"));
    for (const char *tool : {"md5sum", "zip", "unzip", "openssl", "find"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            Die(QStringLiteral("%1 is needed").arg(QLatin1String(tool)));
    }

    QTemporaryDir tmp;
    if (!tmp.isValid())
        Die(QStringLiteral("cannot create a temporary folder"));
    const QString apks = tmp.filePath(QStringLiteral("apks"));
    const QString copies = tmp.filePath(QStringLiteral("copies"));
    QDir().mkpath(apks);
    // A rescan that reads a file again reports it failed with this tool.
    const QString failingAapt = WriteScript(tmp.filePath(QStringLiteral("failing-aapt")), QStringLiteral("exit 1\n"));
    const QString fakeAapt = WriteScript(tmp.filePath(QStringLiteral("fake-aapt")),
                                         QStringLiteral("n=${3##*/}\nn=${n%.apk}\n"
                                                        "echo \"package: name='com.bench.$n' versionCode='1' "
                                                        "versionName='1'\"\n"));
    int bad = 0;
    const auto check = [&](bool ok, const QString &what) {
        if (!ok) {
            std::fprintf(stderr, "bench_scan: %s\n", qPrintable(what));
            ++bad;
        }
    };

    const QString shared = SharedApks();
    try {
        if (commandsOnly) {
            if (shared.isEmpty())
                Fail(QStringLiteral("--commands needs the real packages of shared/data/apks"));
            CommandFigures(aapt, shared, tmp.path(), small);
            return bad == 0 ? 0 : 1;
        }
        QElapsedTimer t;
        t.start();
        const int builders = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
        GenerateApks(apks, small, builders, MakeCertificate(tmp.path()));
        Out(QStringLiteral("files %1").arg(small));
        Out(QStringLiteral("generate_threads %1").arg(builders));
        Out(QStringLiteral("generate_ms %1").arg(Ms(MsSince(t))));
        const QStringList files = Catalogue::ListApkFiles({.Folder = apks});
        check(files.size() == small, QStringLiteral("%1 packages listed, %2 built").arg(files.size()).arg(small));

        // First scans into empty catalogues: one file after the other, and the default.
        const int jobs = Settings::DefaultScanJobs();
        Out(QStringLiteral("cores %1").arg(QThread::idealThreadCount()));
        Out(QStringLiteral("jobs %1").arg(jobs));
        const auto firstScan = [&](const QString &name, int scanJobs, bool signatures = true) {
            auto w = std::make_unique<Work>(tmp.filePath(name));
            const ScanResult r = Scan(apks, w->catalogue, aapt, false, scanJobs, signatures);
            check(r.failed == 0, QStringLiteral("first scan: %1 files failed").arg(r.failed));
            check(w->Count(QStringLiteral("SELECT COUNT(1) FROM Apps")) == small,
                  QStringLiteral("first scan: catalogue rows differ from files"));
            check(w->icons.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM Icons")).toLongLong() == small,
                  QStringLiteral("first scan: icons differ from files"));
            return std::pair(r, std::move(w));
        };
        const auto [sequential, sequentialWork] = firstScan(QStringLiteral("work-jobs1"), 1);
        auto [first, workPtr] = firstScan(QStringLiteral("work"), jobs);
        Work &work = *workPtr;

        // The facts' cost: first scans with the signatures read (as the program
        // scans) and without, taken in turns so that the machine's load falls on both.
        {
            std::vector<double> with, without;
            for (int i = 0; i < Runs; ++i) {
                for (const bool signatures : {true, false}) {
                    const QString name = QStringLiteral("work-facts%1-%2").arg(int(signatures)).arg(i);
                    const auto [r, w] = firstScan(name, jobs, signatures);
                    const qint64 signers = w->Count(QStringLiteral("SELECT COUNT(1) FROM Apps WHERE Signer <> ''"));
                    check(signatures ? signers == small : signers == 0,
                          QStringLiteral("facts scan: %1 signers with signatures %2").arg(signers).arg(signatures));
                    (signatures ? with : without).push_back(r.ms);
                }
                QDir(tmp.filePath(QStringLiteral("work-facts1-%1").arg(i))).removeRecursively();
                QDir(tmp.filePath(QStringLiteral("work-facts0-%1").arg(i))).removeRecursively();
            }
            Out(QStringLiteral("facts_scan_ms %1").arg(Ms(Median(with))));
            Out(QStringLiteral("facts_scan_without_signature_ms %1").arg(Ms(Median(without))));
            Out(QStringLiteral("facts_ratio %1").arg(Ratio(Median(with), Median(without), "<= 1.1")));
            // The signature alone, one file after the other on this thread.
            const double signatureMs = Best([&] {
                for (const QString &file : files)
                    ReadApkSignature(file);
            });
            Out(QStringLiteral("facts_part_signature_us_per_file %1").arg(Us(signatureMs, small)));
        }

        const auto floorRun = [&](const QString &file) {
            RunQuiet(aapt, {QStringLiteral("dump"), QStringLiteral("badging"), file});
            RunQuiet(QStringLiteral("md5sum"), {file});
        };
        t.restart();
        for (const QString &file : files)
            floorRun(file);
        const double firstFloor = MsSince(t);
        // The same runs spread over as many processes at once as the scan runs.
        t.restart();
        {
            std::atomic<int> nextFile{0};
            std::vector<std::thread> runners;
            for (int r = 0; r < jobs; ++r)
                runners.emplace_back([&] {
                    for (int i = nextFile++; i < files.size(); i = nextFile++)
                        floorRun(files.at(i));
                });
            for (std::thread &runner : runners)
                runner.join();
        }
        const double parallelFloor = MsSince(t);
        Out(QStringLiteral("floor_ms %1").arg(Ms(firstFloor)));
        Out(QStringLiteral("parallel_floor_ms %1").arg(Ms(parallelFloor)));
        Out(QStringLiteral("scan_jobs1_ms %1").arg(Ms(sequential.ms)));
        Out(QStringLiteral("scan_jobs1_ratio %1").arg(Ratio(sequential.ms, firstFloor, "<= 1.3")));
        Out(QStringLiteral("scan_ms %1").arg(Ms(first.ms)));
        Out(QStringLiteral("scan_us_per_file %1").arg(Us(first.ms, small)));
        Out(QStringLiteral("ratio %1").arg(Ratio(first.ms, firstFloor, "<= 0.25 with 8 or more cores")));
        Out(QStringLiteral("parallel_ratio %1").arg(Ratio(first.ms, parallelFloor, "<= 1.5")));

        // Where a first scan's time goes: the tool alone, the rest is storing.
        t.restart();
        for (const QString &file : files)
            RunBadging(aapt, file);
        const double badgingMs = MsSince(t);
        Out(QStringLiteral("scan_part_badging_us_per_file %1").arg(Us(badgingMs, small)));
        Out(QStringLiteral("scan_part_rest_us_per_file %1").arg(Us(sequential.ms - badgingMs, small)));

        // Bundles: the base copied out and read, against unzip -p and aapt on the same files.
        {
            const int bundleCount = std::max(10, small / 4);
            const QStringList bundles = BuildBundles(files.mid(0, bundleCount), tmp.filePath(QStringLiteral("bundles")),
                                                     tmp.filePath(QStringLiteral("bundle-parts")));
            const QString bundleFolder = tmp.filePath(QStringLiteral("bundles"));
            const auto bundleScan = [&](const QString &name, int scanJobs) {
                Work w(tmp.filePath(name));
                const ScanResult r = Scan(bundleFolder, w.catalogue, aapt, false, scanJobs);
                check(r.failed == 0, QStringLiteral("bundle scan: %1 files failed").arg(r.failed));
                check(w.Count(QStringLiteral("SELECT COUNT(1) FROM Apps")) == bundles.size(),
                      QStringLiteral("bundle scan: catalogue rows differ from files"));
                return r.ms;
            };
            const double bundleJobs1Ms = bundleScan(QStringLiteral("work-bundles-jobs1"), 1);
            const double bundleMs = bundleScan(QStringLiteral("work-bundles"), jobs);
            const QString outBase = tmp.filePath(QStringLiteral("floor-base.apk"));
            t.restart();
            for (const QString &bundle : bundles) {
                QProcess unzip;
                unzip.setStandardOutputFile(outBase);
                unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), bundle, QStringLiteral("base.apk")});
                unzip.waitForFinished(-1);
                RunQuiet(aapt, {QStringLiteral("dump"), QStringLiteral("badging"), outBase});
                RunQuiet(QStringLiteral("md5sum"), {bundle});
            }
            const double bundleFloor = MsSince(t);
            Out(QStringLiteral("bundle_files %1").arg(bundles.size()));
            Out(QStringLiteral("bundle_floor_us_per_file %1").arg(Us(bundleFloor, int(bundles.size()))));
            Out(QStringLiteral("bundle_scan_jobs1_us_per_file %1").arg(Us(bundleJobs1Ms, int(bundles.size()))));
            Out(QStringLiteral("bundle_scan_jobs1_ratio %1").arg(Ratio(bundleJobs1Ms, bundleFloor, "<= 1.3")));
            Out(QStringLiteral("bundle_scan_us_per_file %1").arg(Us(bundleMs, int(bundles.size()))));
            Out(QStringLiteral("bundle_ratio %1").arg(Ratio(bundleMs, bundleFloor, "none, for information")));
        }

        // Rescans of the unchanged folder.
        const auto rescan = [&](Work &w, const QString &folder, bool useMD5, int expected, int scanJobs = 0) {
            double best = std::numeric_limits<double>::max();
            for (int i = 0; i < Runs; ++i) {
                const ScanResult r = Scan(folder, w.catalogue, failingAapt, useMD5, scanJobs > 0 ? scanJobs : jobs);
                check(r.files == expected && r.failed == 0,
                      QStringLiteral("rescan (md5 %1): %2 of %3 files read again")
                          .arg(useMD5).arg(r.failed).arg(r.files));
                best = std::min(best, r.ms);
            }
            return best;
        };
        const double rescanMs = rescan(work, apks, false, small);
        const double rescanMd5Ms = rescan(work, apks, true, small);
        const double statFloor = Best([&] { ListAndStat(apks); });
        const double hashFloor = Best([&] { ListStatAndHash(apks); });
        Out(QStringLiteral("rescan_ms %1").arg(Ms(rescanMs)));
        Out(QStringLiteral("rescan_us_per_file %1").arg(Us(rescanMs, small)));
        Out(QStringLiteral("rescan_floor_stat_ms %1").arg(Ms(statFloor)));
        Out(QStringLiteral("rescan_floor_stat_us_per_file %1").arg(Us(statFloor, small)));
        Out(QStringLiteral("rescan_ratio %1").arg(Ratio(rescanMs, statFloor, "<= 3")));
        Out(QStringLiteral("rescan_md5_ms %1").arg(Ms(rescanMd5Ms)));
        Out(QStringLiteral("rescan_md5_us_per_file %1").arg(Us(rescanMd5Ms, small)));
        Out(QStringLiteral("rescan_floor_hash_ms %1").arg(Ms(hashFloor)));
        Out(QStringLiteral("rescan_floor_hash_us_per_file %1").arg(Us(hashFloor, small)));
        Out(QStringLiteral("rescan_md5_ratio_stat %1").arg(Ratio(rescanMd5Ms, statFloor, "none, for information")));
        Out(QStringLiteral("rescan_md5_ratio_hash %1").arg(Ratio(rescanMd5Ms, hashFloor, "none, for information")));

        // Where a rescan's time goes: the same checks called directly, without worker or reports.
        double listMs = Best([&] { Catalogue::ListApkFiles({.Folder = apks}); });
        double checkMs = Best([&] {
            for (const QString &file : files)
                work.catalogue.IsFileUnchanged(file, false);
        });
        Out(QStringLiteral("rescan_part_list_us_per_file %1").arg(Us(listMs, small)));
        Out(QStringLiteral("rescan_part_check_us_per_file %1").arg(Us(checkMs, small)));
        Out(QStringLiteral("rescan_part_rest_us_per_file %1").arg(Us(rescanMs - listMs - checkMs, small)));
        const double smallCheckMs = checkMs;

        // A catalogue ten times larger, filled by a stand-in tool (not measured).
        t.restart();
        CopyApks(files.first(), copies, large);
        Work big(tmp.filePath(QStringLiteral("work-large")));
        // The fill is not measured, so it may skip waiting for the disk; a rescan only reads.
        Sqlite::Connection &bigConn = big.catalogue.connection();
        const QString sync = bigConn.QueryValue(QStringLiteral("PRAGMA synchronous")).toString();
        bigConn.Exec(QStringLiteral("PRAGMA synchronous=OFF"));
        const ScanResult fill = Scan(copies, big.catalogue, fakeAapt, false, jobs);
        bigConn.Exec(QStringLiteral("PRAGMA synchronous=") + sync);
        check(fill.failed == 0 && big.Count(QStringLiteral("SELECT COUNT(1) FROM Apps")) == large,
              QStringLiteral("large fill: %1 failed").arg(fill.failed));
        Out(QStringLiteral("large_files %1").arg(large));
        Out(QStringLiteral("large_fill_ms %1").arg(Ms(MsSince(t))));
        const double largeMs = rescan(big, copies, false, large);
        Out(QStringLiteral("rescan_large_jobs1_ms %1").arg(Ms(rescan(big, copies, false, large, 1))));
        {
            QElapsedTimer r;
            r.start();
            big.catalogue.RefreshFileExists();
            Out(QStringLiteral("rescan_large_part_presence_us_per_file %1").arg(Us(MsSince(r), large)));
        }
        const double largeStatFloor = Best([&] { ListAndStat(copies); });
        const QStringList largeFiles = Catalogue::ListApkFiles({.Folder = copies});
        listMs = Best([&] { Catalogue::ListApkFiles({.Folder = copies}); });
        checkMs = Best([&] {
            for (const QString &file : largeFiles)
                big.catalogue.IsFileUnchanged(file, false);
        });
        Out(QStringLiteral("rescan_large_ms %1").arg(Ms(largeMs)));
        Out(QStringLiteral("rescan_large_floor_stat_ms %1").arg(Ms(largeStatFloor)));
        Out(QStringLiteral("rescan_large_ratio %1").arg(Ratio(largeMs, largeStatFloor, "none, for information")));
        Out(QStringLiteral("rescan_large_part_list_us_per_file %1").arg(Us(listMs, large)));
        Out(QStringLiteral("rescan_large_part_check_us_per_file %1").arg(Us(checkMs, large)));
        Out(QStringLiteral("rescan_large_part_rest_us_per_file %1").arg(Us(largeMs - listMs - checkMs, large)));
        Out(QStringLiteral("rescan_us_per_file_at_%1 %2").arg(small).arg(Us(rescanMs, small)));
        Out(QStringLiteral("rescan_us_per_file_at_%1 %2").arg(large).arg(Us(largeMs, large)));
        Out(QStringLiteral("rescan_growth %1")
                .arg(Ratio(largeMs / large, rescanMs / small, "about 1.0")));
        Out(QStringLiteral("rescan_check_growth %1")
                .arg(Ratio(checkMs / large, smallCheckMs / small, "about 1.0")));

        // Against the floors as whole processes give them, N and 3N files.
        for (const int factor : {1, 3}) {
            const QString folder = tmp.filePath(QStringLiteral("floors%1").arg(factor));
            const QStringList copied = CopyEach(files, folder, factor);
            const int n = int(copied.size());
            std::vector<double> scans, floors;
            for (int i = 0; i < 3; ++i) {
                const QString name = QStringLiteral("work-floors%1-%2").arg(factor).arg(i);
                auto w = std::make_unique<Work>(tmp.filePath(name));
                scans.push_back(Scan(folder, w->catalogue, aapt, false, jobs).ms);
                w.reset();
                QDir(tmp.filePath(name)).removeRecursively();
                QElapsedTimer f;
                f.start();
                XargsFloor(aapt, copied, tmp.filePath(QStringLiteral("floor-list")));
                floors.push_back(MsSince(f));
            }
            Out(QStringLiteral("first_scan_%1_ms %2").arg(n).arg(Ms(Median(scans))));
            Out(QStringLiteral("first_scan_%1_xargs_floor_ms %2").arg(n).arg(Ms(Median(floors))));
            Out(QStringLiteral("first_scan_%1_xargs_ratio %2").arg(n).arg(Ratio(Median(scans), Median(floors), "<= 1.3")));
            if (factor != 1) {
                QDir(folder).removeRecursively();
                continue;
            }
            // The unchanged rescan against find.
            Work w(tmp.filePath(QStringLiteral("work-floors-rescan")));
            Scan(folder, w.catalogue, aapt, false, jobs);
            const double unchangedMs = Best([&] { Scan(folder, w.catalogue, failingAapt, false, jobs); });
            const double findMs = Best([&] { Shell(QStringLiteral("find %1").arg(Quoted(folder))); });
            Out(QStringLiteral("rescan_unchanged_ms %1").arg(Ms(unchangedMs)));
            Out(QStringLiteral("rescan_find_floor_ms %1").arg(Ms(findMs)));
            Out(QStringLiteral("rescan_unchanged_find_ratio %1").arg(Ratio(unchangedMs, findMs, "<= 2")));
            // 1% touched, scattered: each run touches them anew, so each reads them.
            QStringList touched;
            for (int i = 0; i < n; i += 100)
                touched << copied.at(i);
            std::vector<double> touchedScans, touchedFloors;
            for (int i = 0; i < Runs; ++i) {
                TouchAnew(touched, i);
                const ScanResult r = Scan(folder, w.catalogue, aapt, false, jobs);
                check(r.failed == 0, QStringLiteral("touched rescan: %1 files failed").arg(r.failed));
                touchedScans.push_back(r.ms);
                QElapsedTimer f;
                f.start();
                Shell(QStringLiteral("find %1").arg(Quoted(folder)));
                XargsFloor(aapt, touched, tmp.filePath(QStringLiteral("floor-list")));
                touchedFloors.push_back(MsSince(f));
            }
            Out(QStringLiteral("rescan_touched_files %1").arg(touched.size()));
            Out(QStringLiteral("rescan_touched_ms %1").arg(Ms(Median(touchedScans))));
            Out(QStringLiteral("rescan_touched_floor_ms %1").arg(Ms(Median(touchedFloors))));
            Out(QStringLiteral("rescan_touched_ratio %1")
                    .arg(Ratio(Median(touchedScans), Median(touchedFloors), "<= 1.5")));
            QDir(folder).removeRecursively();
        }

        if (shared.isEmpty())
            Out(QStringLiteral("command figures: none, the real packages of shared/data/apks are not here"));
        else
            CommandFigures(aapt, shared, tmp.path(), small);

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // ru_maxrss is in KiB on Linux.
        Out(QStringLiteral("peak_rss_mib %1").arg(double(usage.ru_maxrss) / 1024.0, 0, 'f', 1));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_scan: %s\n", e.what());
        return 2;
    }
    return bad == 0 ? 0 : 1;
}
