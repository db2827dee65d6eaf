// Writes PNG pictures of the desktop program's windows into a folder, for a
// person to look at: the real main window and dialogs on a folder of real APKs
// built with aapt. Run by scripts/screenshots under Xvfb.
#include "common/report_dialog.h"
#include "stores.h"
#include "details/details_window.h"
#include "details/screenshot_viewer.h"
#include "fixtures/apk_builder.h"
#include "fixtures/store_server.h"
#include "mainwindow/app_list_view.h"
#include "mainwindow/main_window.h"
#include "ribbon/ribbon.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QMessageBox>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QString g_outDir;
int g_failures = 0;

void Shoot(QWidget *window, const QString &name)
{
    const QString path = QDir(g_outDir).filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "quillbox_shots: cannot write %s\n", qPrintable(path));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
}

// Runs until no modal window has been up for a second: every 100 ms the
// handler sees the modal window on top (with its box, if it is a message box)
// and how long it has been up. A timer does the looking, since the windows run
// their own event loops above this one.
void Drive(const std::function<void(QWidget *modal, QMessageBox *box, int shownMs)> &handler,
           int timeoutMs = 120000)
{
    QElapsedTimer shown;
    QPointer<QWidget> current;
    bool seen = false;
    int idleMs = 0;
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            idleMs += 100;
            return;
        }
        idleMs = 0;
        seen = true;
        if (modal != current) {
            current = modal;
            shown.start();
        }
        // Painted by now.
        if (shown.elapsed() >= 400)
            handler(modal, qobject_cast<QMessageBox *>(modal), int(shown.elapsed()));
    });
    tick.start();
    if (!QTest::qWaitFor([&] { return seen && idleMs > 1000; }, timeoutMs)) {
        QWidget *left = QApplication::activeModalWidget();
        std::fprintf(stderr, "quillbox_shots: the windows did not close in time (%s still up)\n",
                     left ? left->metaObject()->className() : "none");
        ++g_failures;
    }
}

void ClickButton(QWidget *box, QMessageBox::StandardButton which)
{
    if (auto *message = qobject_cast<QMessageBox *>(box)) {
        if (QAbstractButton *button = message->button(which)) {
            button->click();
            return;
        }
    }
    if (auto *dialog = qobject_cast<QDialog *>(box))
        dialog->reject();
}

void BuildApks(const QString &folder)
{
    const QByteArray filler(40000, 'x');
    ApkRecipe notes;
    notes.package = QStringLiteral("com.example.notes");
    notes.label = QStringLiteral("Notes");
    notes.iconColor = QColor(0xF5, 0xB0, 0x00);
    notes.iconSize = QSize(96, 96);
    for (const auto &[version, name, extra] :
         {std::tuple{3, "notes-3.apk", "a"}, std::tuple{5, "notes-5.apk", "b"}, std::tuple{5, "notes-5-copy.apk", "c"}}) {
        notes.versionCode = version;
        notes.versionName = QStringLiteral("1.%1").arg(version);
        notes.asset = QByteArray(extra);
        BuildApk(QDir(folder).filePath(QLatin1String(name)), notes);
    }
    ApkRecipe weather;
    weather.package = QStringLiteral("org.sample.weather");
    weather.label = QStringLiteral("Weather <b>Now</b>");
    weather.iconColor = QColor(0x20, 0x90, 0xE0);
    weather.versionName = QStringLiteral("2.10");
    weather.asset = filler;
    BuildApk(QDir(folder).filePath(QStringLiteral("weather.apk")), weather);
    ApkRecipe calculator;
    calculator.package = QStringLiteral("net.demo.calculator");
    calculator.label = QStringLiteral("Calculator");
    calculator.icon = ApkRecipe::JpegIcon;
    calculator.iconColor = QColor(0x30, 0xA0, 0x40);
    calculator.iconSize = QSize(192, 192);
    BuildApk(QDir(folder).filePath(QStringLiteral("calculator.apk")), calculator);
    ApkRecipe longName;
    longName.package = QStringLiteral("io.test.a.rather.long.package.name.for.the.list");
    longName.label = QStringLiteral("An application label long enough to need its column's room");
    longName.icon = ApkRecipe::NoIcon;
    BuildApk(QDir(folder).filePath(QStringLiteral("a-file-name-that-is-long-as-well-version-7.apk")), longName);
    // Not a package: the scan lists it as failed, and the counts differ.
    WriteBytes(QDir(folder).filePath(QStringLiteral("broken.apk")), QByteArrayLiteral("not a zip file"));
}

// A phone-shaped screenshot: a coloured bar, a gradient and its number.
QByteArray ScreenshotJpeg(int number, const QColor &color)
{
    QImage image(360, 640, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, color.lighter(160));
    gradient.setColorAt(1, color.darker(130));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(0, 0, image.width(), 56), color.darker(150));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(120);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// Store details and three screenshots for one package, served by the loopback store.
void AddStoreDetails(Stores &stores, StoreServer &server, const QString &package)
{
    StoreInfo info;
    info.PackageName = package;
    info.Label = QStringLiteral("Notes - Quick Notes & Lists");
    info.RatingValue = QStringLiteral("4.4");
    info.RatingCount = QStringLiteral("12345");
    info.Price = QStringLiteral("Free");
    info.CurrentVersion = QStringLiteral("1.5");
    info.Installs = QStringLiteral("1,000,000+");
    info.Size = QStringLiteral("4.2M");
    info.Developer = QStringLiteral("Example Notes Ltd");
    info.Updated = 1783355190;
    info.ContentRating = QStringLiteral("Everyone");
    info.Category = stores.storeDetails().GetCategoryIdByValue(QStringLiteral("PRODUCTIVITY"));
    info.Description = QStringLiteral(
        "Write down what matters, <b>fast</b>.<br><br>"
        "Notes keeps lists, ideas and reminders in one place:<br>"
        "&#8226; Checklists with drag and drop<br>"
        "&#8226; Colour labels and pinned notes<br>"
        "&#8226; Backup to a file of your choice<br><br>"
        "Questions? See <a href=\"https://example.org/notes/help\">the help pages</a>.");
    stores.storeDetails().SaveStoreInfo(info);
    QStringList links;
    const QColor colors[] = {QColor(0xF5, 0xB0, 0x00), QColor(0x20, 0x90, 0xE0), QColor(0x30, 0xA0, 0x40)};
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral("shots/%1/%2.jpg").arg(package).arg(i);
        server.SetFile(path, ScreenshotJpeg(i + 1, colors[i]));
        links << server.Url(QLatin1Char('/') + path);
    }
    stores.storeDetails().SaveScreenshotLinks(package, links);
}

// Opens a modal dialog through its action, lets prepare set it up, shoots it
// once it has painted, and closes it.
void ShootModal(QAction *action, const QString &name, const std::function<void(QWidget *)> &prepare = {})
{
    QTimer::singleShot(0, action, &QAction::trigger);
    bool prepared = false;
    bool shot = false;
    Drive([&](QWidget *modal, QMessageBox *box, int shownMs) {
        if (box) {
            std::fprintf(stderr, "quillbox_shots: unexpected box: %s\n", qPrintable(box->text()));
            ++g_failures;
            ClickButton(box, QMessageBox::Cancel);
            return;
        }
        if (!prepared) {
            prepared = true;
            if (prepare)
                prepare(modal);
            return;
        }
        if (!shot && shownMs > 900) {
            Shoot(modal, name);
            shot = true;
            qobject_cast<QDialog *>(modal)->reject();
        }
    });
}

void SetPattern(QWidget *dialog, const QString &pattern)
{
    if (auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("cbRenamePattern")))
        combo->setEditText(pattern);
}

QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
    dark.setColor(QPalette::ButtonText, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::Highlight, QColor(0x3D, 0x6E, 0xA8));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// Both surfaces in both themes, each ribbon tab, then the ribbon on a dark desktop.
void ShootSurfaces(MainWindow &form)
{
    const std::pair<int, const char *> themes[] = {{0, "azure"}, {1, "silver"}};
    for (const auto &[theme, name] : themes) {
        form.SwitchInterface(true);
        form.ApplyRibbonTheme(theme);
        QTest::qWait(300);
        Shoot(&form, QStringLiteral("ribbon_%1").arg(QLatin1String(name)));
        form.ribbon()->SelectTab(1);
        QTest::qWait(300);
        Shoot(&form, QStringLiteral("ribbon_%1_options").arg(QLatin1String(name)));
        form.SwitchInterface(false);
        QTest::qWait(300);
        Shoot(&form, QStringLiteral("classic_%1").arg(QLatin1String(name)));
    }
    const QPalette desktop = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    for (const auto &[theme, name] : themes) {
        form.SwitchInterface(true);
        form.ApplyRibbonTheme(theme);
        QTest::qWait(300);
        Shoot(&form, QStringLiteral("ribbon_%1_dark").arg(QLatin1String(name)));
        form.ribbon()->SelectTab(1);
        QTest::qWait(300);
        Shoot(&form, QStringLiteral("ribbon_%1_dark_options").arg(QLatin1String(name)));
    }
    QApplication::setPalette(desktop);
    form.ApplyRibbonTheme(1);
    form.SwitchInterface(true);
    QTest::qWait(300);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // --scaled: only the main window, for a run at a scale factor.
    const bool scaled = argc == 3 && QByteArray(argv[2]) == "--scaled";
    if (argc != 2 && !scaled) {
        std::fprintf(stderr, "usage: quillbox_shots DIR [--scaled]\n");
        return 2;
    }
    g_outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(g_outDir);

    QTemporaryDir work;
    const QString apkFolder = work.filePath(QStringLiteral("apks"));
    try {
        BuildApks(apkFolder);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quillbox_shots: %s\n", e.what());
        return 1;
    }

    // A store that accepts and never answers: the fetch dialog stays in its run.
    QTcpServer store;
    store.listen(QHostAddress::LocalHost);
    QList<QTcpSocket *> held;
    QObject::connect(&store, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = store.nextPendingConnection())
            held << socket;
    });

    // The image server of the screenshot viewer.
    std::unique_ptr<StoreServer> images;
    try {
        images = std::make_unique<StoreServer>();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quillbox_shots: %s\n", e.what());
        return 1;
    }

    auto stores = std::make_unique<Stores>(work.path());
    stores->settings().SetAaptLocation(AaptPath());
    StoreEndpoint endpoint;
    endpoint.host = QStringLiteral("localhost:%1").arg(store.serverPort());
    endpoint.caFile = images->CaFile();
    auto form = std::make_unique<MainWindow>(*stores, endpoint);
    form->show();
    (void)QTest::qWaitFor([&] { return !form->IsFirstActivationPending(); }, 30000);
    QTest::qWait(300);
    Shoot(form.get(), QStringLiteral("main_window_empty"));

    auto *editor = form->findChild<QLineEdit *>(QStringLiteral("EditDefaultDir"));
    editor->setFocus();
    editor->setText(work.filePath(QStringLiteral("no-such-folder")));
    QMetaObject::invokeMethod(editor, &QLineEdit::editingFinished);
    QTest::qWait(300);
    Shoot(form.get(), QStringLiteral("main_window_missing_folder"));

    // The automatic scan of the new folder; it reports the broken file in a box.
    editor->setText(apkFolder);
    QMetaObject::invokeMethod(editor, &QLineEdit::editingFinished, Qt::QueuedConnection);
    Drive([&](QWidget *modal, QMessageBox *box, int) {
        if (box) {
            Shoot(box, QStringLiteral("scan_summary"));
            ClickButton(box, QMessageBox::Ok);
        }
        (void)modal;
    });
    form->Grid()->setFocus();
    form->Grid()->SelectFirstApp();
    // Past the alarm's flashing: the frame stays on.
    QTest::qWait(3000);
    if (scaled) {
        Shoot(form.get(), QStringLiteral("main_window_scaled"));
        form->ribbon()->SelectTab(1);
        QTest::qWait(300);
        Shoot(form.get(), QStringLiteral("main_window_scaled_options"));
        form.reset();
        stores.reset();
        return g_failures == 0 ? 0 : 1;
    }
    Shoot(form.get(), QStringLiteral("main_window"));

    form->Actions().AcGridSize16->trigger();
    QTest::qWait(300);
    Shoot(form.get(), QStringLiteral("main_window_small_icons"));
    form->Actions().AcGridSize32->trigger();
    ShootSurfaces(*form);

    // The details of an app with store details, first with its icon, then with its QR code.
    AddStoreDetails(*stores, *images, QStringLiteral("com.example.notes"));
    // A reload only: a refresh would scan the broken file again and ask about it.
    form->ReloadList();
    // Through the window, so that its commands follow the selection.
    form->SelectFirstApp();
    while (form->SelectedApp()->FileName != QStringLiteral("notes-5.apk") && !form->IsLastAppSelected())
        form->SelectNextApp();
    form->Actions().AcViewDetails->trigger();
    DetailsWindow *details = form->FormAppInfo();
    QTest::qWait(600);
    Shoot(details, QStringLiteral("details"));
    details->findChild<QCheckBox *>(QStringLiteral("DisplayQR"))->setChecked(true);
    QTest::qWait(300);
    Shoot(details, QStringLiteral("details_qr"));
    details->close();

    // The viewer downloads the three screenshots from the loopback store.
    form->Actions().AcViewScreenshots->trigger();
    ScreenshotViewer *viewer = form->FormScreenshots();
    (void)QTest::qWaitFor([&] { return !viewer->IsBusy(); }, 60000);
    QTest::qWait(600);
    Shoot(viewer, QStringLiteral("screenshot_viewer"));
    viewer->close();

    ShootModal(form->Actions().AcRenameFile, QStringLiteral("rename_dialog"),
               [](QWidget *dialog) { SetPattern(dialog, QStringLiteral("%apkname% %apkversion%")); });
    ShootModal(form->Actions().AcMassRename, QStringLiteral("mass_rename_dialog"),
               [](QWidget *dialog) { SetPattern(dialog, QStringLiteral("%apkname% %apkversion%")); });
    ShootModal(form->Actions().AcSettings, QStringLiteral("settings_dialog"));
    ShootModal(form->Actions().AcHelpAbout, QStringLiteral("about_box"));

    // The scan started by the user stays open at its end, under its summary box.
    QTimer::singleShot(0, form->Actions().AcScanApkDir, &QAction::trigger);
    bool summaryAnswered = false;
    Drive([&](QWidget *modal, QMessageBox *box, int shownMs) {
        if (auto *report = qobject_cast<ReportDialog *>(modal)) {
            if (shownMs > 300) {
                Shoot(report, QStringLiteral("scan_report"));
                report->accept();
                summaryAnswered = true;
            }
        } else if (box) {
            ClickButton(box, QMessageBox::Ok);
            summaryAnswered = true;
        } else if (summaryAnswered && shownMs > 300) {
            Shoot(modal, QStringLiteral("scan_dialog"));
            qobject_cast<QDialog *>(modal)->reject();
        }
    });

    // The fetch of the whole list: the question, the dialog in its run, its summary.
    QTimer::singleShot(0, form->Actions().AcGetPlayStoreInfos, &QAction::trigger);
    bool fetchShot = false;
    Drive([&](QWidget *modal, QMessageBox *box, int shownMs) {
        if (auto *report = qobject_cast<ReportDialog *>(modal)) {
            if (shownMs > 300) {
                Shoot(report, QStringLiteral("fetch_summary"));
                report->accept();
            }
        } else if (box && !fetchShot) {
            Shoot(box, QStringLiteral("fetch_question"));
            ClickButton(box, QMessageBox::YesToAll);
        } else if (box) {
            Shoot(box, QStringLiteral("fetch_summary"));
            ClickButton(box, QMessageBox::Ok);
        } else if (!fetchShot && shownMs > 1500) {
            Shoot(modal, QStringLiteral("fetch_dialog"));
            fetchShot = true;
            // Cancel, and let the store go away so that the transfer in hand ends.
            qobject_cast<QDialog *>(modal)->reject();
            store.close();
            for (QTcpSocket *socket : std::as_const(held))
                socket->abort();
        }
    });

    // The clean-up question: each file and where it goes; cancelled, so nothing moves.
    QTimer::singleShot(0, form->Actions().AcCleanFiles, &QAction::trigger);
    Drive([&](QWidget *modal, QMessageBox *box, int shownMs) {
        if (auto *question = qobject_cast<ReportDialog *>(modal)) {
            if (shownMs > 300) {
                Shoot(question, QStringLiteral("clean_up_question"));
                question->reject();
            }
        } else if (box) {
            Shoot(box, QStringLiteral("clean_up_question"));
            ClickButton(box, QMessageBox::Cancel);
        }
    });

    form.reset();
    stores.reset();
    return g_failures == 0 ? 0 : 1;
}
