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
#include <QPainterPath>
#include <QRandomGenerator>
#include <QMessageBox>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

QString g_outDir;
// "_2x" in the run at twice the scale, so that its pictures keep their own names.
QString g_suffix;
int g_failures = 0;

void Shoot(QWidget *window, const QString &name)
{
    const QString path = QDir(g_outDir).filePath(name + g_suffix + QStringLiteral(".png"));
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "quillbox_shots: cannot write %s\n", qPrintable(path));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
}

// Notes every modal window that shows, also one that closes again before a
// timer could see it (an automatic scan of a few files).
class ModalWatch : public QObject
{
public:
    ModalWatch() { qApp->installEventFilter(this); }
    ~ModalWatch() override { qApp->removeEventFilter(this); }
    bool Seen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->isModal())
                Seen = true;
        }
        return false;
    }
};

// Runs until a modal window has shown and none has been up for a second:
// every 100 ms the handler sees the modal window on top (with its box, if it
// is a message box) and how long it has been up. A timer does the looking,
// since the windows run their own event loops above this one.
void Drive(const std::function<void(QWidget *modal, QMessageBox *box, int shownMs)> &handler,
           int timeoutMs = 120000)
{
    QElapsedTimer shown;
    QPointer<QWidget> current;
    ModalWatch watch;
    bool &seen = watch.Seen;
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

// A message box nobody expects: counted as a failure and answered with which.
void RefuseUnexpectedBox(QMessageBox *box, QMessageBox::StandardButton which)
{
    std::fprintf(stderr, "quillbox_shots: unexpected box: %s\n", qPrintable(box->text()));
    ++g_failures;
    ClickButton(box, which);
}

// The folder typed into the main window's editor and the editing ended, as a user
// does; the list and any automatic scan run without a box.
void OpenFolder(QLineEdit *editor, const QString &folder)
{
    editor->setText(folder);
    QMetaObject::invokeMethod(editor, &QLineEdit::editingFinished, Qt::QueuedConnection);
    Drive([&](QWidget *, QMessageBox *box, int) {
        if (box)
            RefuseUnexpectedBox(box, QMessageBox::Ok);
    });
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

enum class Glyph { Notes, Sun, Keys, Camera, Note, Pin, Calendar, Mail, Clock };

// A launcher icon as a phone shows it: a rounded square in a gradient of its
// colour with a white picture on it, 192 pixels, as a PNG.
QByteArray AppIconPng(const QColor &color, Glyph glyph)
{
    const int size = 192;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, size);
    ground.setColorAt(0, color.lighter(125));
    ground.setColorAt(1, color.darker(115));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(QRectF(8, 8, size - 16, size - 16), 40, 40);
    const QColor white(0xFF, 0xFF, 0xFF);
    painter.setBrush(white);
    QPen line(white, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (glyph) {
    case Glyph::Notes:
        painter.drawRoundedRect(QRectF(56, 44, 80, 104), 10, 10);
        painter.setPen(QPen(color, 8, Qt::SolidLine, Qt::RoundCap));
        for (int y = 72; y <= 120; y += 24)
            painter.drawLine(72, y, 120, y);
        break;
    case Glyph::Sun:
        painter.drawEllipse(QPointF(84, 84), 30, 30);
        painter.setPen(line);
        for (int i = 0; i < 8; ++i) {
            const double a = i * 3.14159265 / 4;
            painter.drawLine(QPointF(84 + 42 * std::cos(a), 84 + 42 * std::sin(a)),
                             QPointF(84 + 54 * std::cos(a), 84 + 54 * std::sin(a)));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE8, 0xF0, 0xFA));
        painter.drawEllipse(QRectF(80, 104, 56, 44));
        painter.drawEllipse(QRectF(112, 92, 48, 48));
        painter.drawRoundedRect(QRectF(80, 124, 84, 24), 12, 12);
        break;
    case Glyph::Keys:
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                painter.drawRoundedRect(QRectF(52 + column * 32, 44 + row * 28, 24, 20), 5, 5);
        break;
    case Glyph::Camera:
        painter.drawRoundedRect(QRectF(40, 64, 112, 80), 14, 14);
        painter.drawRoundedRect(QRectF(72, 50, 48, 20), 6, 6);
        painter.setBrush(color.darker(130));
        painter.drawEllipse(QPointF(96, 104), 26, 26);
        painter.setBrush(white);
        painter.drawEllipse(QPointF(96, 104), 12, 12);
        break;
    case Glyph::Note:
        painter.drawEllipse(QRectF(52, 118, 40, 30));
        painter.drawEllipse(QRectF(108, 106, 40, 30));
        painter.setPen(line);
        painter.drawLine(88, 132, 88, 56);
        painter.drawLine(144, 120, 144, 44);
        painter.drawLine(88, 56, 144, 44);
        break;
    case Glyph::Pin: {
        QPainterPath pin;
        pin.moveTo(96, 156);
        pin.cubicTo(60, 110, 56, 96, 56, 80);
        pin.arcTo(QRectF(56, 40, 80, 80), 180, -180);
        pin.cubicTo(136, 96, 132, 110, 96, 156);
        painter.drawPath(pin);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(96, 80), 16, 16);
        break;
    }
    case Glyph::Calendar: {
        painter.drawRoundedRect(QRectF(48, 48, 96, 100), 12, 12);
        painter.setBrush(color.darker(140));
        painter.drawRect(QRectF(48, 60, 96, 20));
        painter.drawRoundedRect(QRectF(48, 48, 96, 26), 12, 12);
        painter.setPen(color.darker(140));
        QFont font = painter.font();
        font.setPixelSize(52);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(48, 80, 96, 68), Qt::AlignCenter, QStringLiteral("12"));
        break;
    }
    case Glyph::Mail:
        painter.drawRoundedRect(QRectF(40, 60, 112, 76), 10, 10);
        painter.setPen(QPen(color, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF{QPointF(50, 70), QPointF(96, 106), QPointF(142, 70)});
        break;
    case Glyph::Clock:
        painter.drawEllipse(QPointF(96, 96), 56, 56);
        painter.setPen(QPen(color.darker(120), 10, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(96, 96, 96, 62);
        painter.drawLine(96, 96, 122, 108);
        break;
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A folder as a user keeps one: well-known kinds of apps with their icons, a
// few megabytes each, an older version and a second copy among them.
void BuildShowcase(const QString &folder)
{
    struct Showcase
    {
        const char *file, *package, *label, *version;
        int code;
        QColor color;
        Glyph glyph;
        int megabytes;
    };
    const Showcase apps[] = {
        {"calendar-4.5.apk", "com.example.calendar", "Calendar", "4.5", 45, QColor(0xE5, 0x39, 0x35), Glyph::Calendar, 6},
        {"camera-3.2.apk", "io.pixel.camera", "Camera", "3.2", 32, QColor(0x54, 0x6E, 0x7A), Glyph::Camera, 9},
        {"camera-3.2 (1).apk", "io.pixel.camera", "Camera", "3.2", 32, QColor(0x54, 0x6E, 0x7A), Glyph::Camera, 9},
        {"calculator-1.8.apk", "net.demo.calculator", "Calculator", "1.8", 18, QColor(0x43, 0xA0, 0x47), Glyph::Keys, 2},
        {"clock-2.0.apk", "com.example.clock", "Clock", "2.0", 20, QColor(0x3F, 0x51, 0xB5), Glyph::Clock, 3},
        {"mail-9.3.apk", "com.example.mail", "Mail", "9.3", 93, QColor(0x1E, 0x88, 0xE5), Glyph::Mail, 14},
        {"maps-12.0.apk", "org.openroutes.maps", "Maps", "12.0", 120, QColor(0x00, 0x89, 0x7B), Glyph::Pin, 23},
        {"music-7.1.apk", "com.tunes.player", "Music Player", "7.1", 71, QColor(0x8E, 0x24, 0xAA), Glyph::Note, 11},
        {"notes-2.3.0.apk", "com.example.notes", "Notes", "2.3.0", 230, QColor(0xF5, 0xB0, 0x00), Glyph::Notes, 4},
        {"notes-2.4.1.apk", "com.example.notes", "Notes", "2.4.1", 241, QColor(0xF5, 0xB0, 0x00), Glyph::Notes, 4},
        {"weather-5.0.apk", "org.sample.weather", "Weather", "5.0", 50, QColor(0x29, 0x8F, 0xE0), Glyph::Sun, 7},
    };
    QRandomGenerator random(7);
    for (const Showcase &app : apps) {
        ApkRecipe recipe;
        recipe.package = QLatin1String(app.package);
        recipe.label = QLatin1String(app.label);
        recipe.versionName = QLatin1String(app.version);
        recipe.versionCode = app.code;
        recipe.icon = ApkRecipe::NoIcon;
        recipe.resFiles = {{QStringLiteral("mipmap-xxxhdpi/ic_launcher.png"), AppIconPng(app.color, app.glyph)}};
        recipe.iconRef = QStringLiteral("@mipmap/ic_launcher");
        // Bytes that do not compress, for a file of a real app's size.
        QByteArray payload(app.megabytes * 1024 * 1024 / 4 * 4, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(payload.data()), payload.size() / 4);
        recipe.asset = payload;
        BuildApk(QDir(folder).filePath(QLatin1String(app.file)), recipe);
    }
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
            RefuseUnexpectedBox(box, QMessageBox::Cancel);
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

// A dark desktop palette, every role set as a dark desktop theme sets it.
QPalette DarkPalette()
{
    const QColor window(0x2B, 0x2B, 0x2B);
    const QColor text(0xE0, 0xE0, 0xE0);
    const QColor disabled(0x80, 0x80, 0x80);
    QPalette dark(QColor(0x3A, 0x3A, 0x3A), window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x3D, 0x6E, 0xA8));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x8A, 0xB4, 0xF8));
    dark.setColor(QPalette::LinkVisited, QColor(0xC5, 0x8A, 0xF9));
    dark.setColor(QPalette::ToolTipBase, QColor(0x3A, 0x3A, 0x3A));
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, QColor(0xA0, 0xA0, 0xA0));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, disabled);
    return dark;
}

// Both surfaces in both themes and each ribbon tab, then the same on a dark
// desktop; the ribbon's first tab in Silver is main_window already.
void ShootSurfaces(MainWindow &form)
{
    const auto shoot = [&](bool ribbon, int theme, int tab, const QString &name) {
        form.SwitchInterface(ribbon);
        form.ApplyRibbonTheme(theme);
        if (ribbon)
            form.ribbon()->SelectTab(tab);
        QTest::qWait(300);
        Shoot(&form, name);
    };
    shoot(true, 1, 1, QStringLiteral("ribbon_silver_options"));
    shoot(false, 1, 0, QStringLiteral("classic_silver"));
    shoot(true, 0, 0, QStringLiteral("ribbon_azure"));
    shoot(true, 0, 1, QStringLiteral("ribbon_azure_options"));
    shoot(false, 0, 0, QStringLiteral("classic_azure"));
    const QPalette desktop = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    shoot(true, 1, 0, QStringLiteral("ribbon_silver_dark"));
    shoot(true, 1, 1, QStringLiteral("ribbon_silver_dark_options"));
    shoot(true, 0, 0, QStringLiteral("ribbon_azure_dark"));
    shoot(true, 0, 1, QStringLiteral("ribbon_azure_dark_options"));
    // On a dark desktop the list takes its colours from the desktop, whatever the theme.
    shoot(false, 1, 0, QStringLiteral("classic_dark"));
    QApplication::setPalette(desktop);
    form.ApplyRibbonTheme(1);
    form.SwitchInterface(true);
    QTest::qWait(300);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // --scaled: only the main window's surfaces, for a run at a scale factor,
    // each picture named with "_2x".
    const bool scaled = argc == 3 && QByteArray(argv[2]) == "--scaled";
    if (argc != 2 && !scaled) {
        std::fprintf(stderr, "usage: quillbox_shots DIR [--scaled]\n");
        return 2;
    }
    g_outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    g_suffix = scaled ? QStringLiteral("_2x") : QString();
    QDir().mkpath(g_outDir);

    QTemporaryDir work;
    const QString apkFolder = work.filePath(QStringLiteral("apks"));
    const QString showcaseFolder = work.filePath(QStringLiteral("Apps"));
    try {
        BuildApks(apkFolder);
        if (!scaled)
            BuildShowcase(showcaseFolder);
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
    auto *editor = form->findChild<QLineEdit *>(QStringLiteral("EditDefaultDir"));
    if (!scaled) {
        Shoot(form.get(), QStringLiteral("main_window_empty"));
        editor->setFocus();
        editor->setText(work.filePath(QStringLiteral("no-such-folder")));
        QMetaObject::invokeMethod(editor, &QLineEdit::editingFinished);
        QTest::qWait(300);
        Shoot(form.get(), QStringLiteral("main_window_missing_folder"));
    }

    // The automatic scan of the new folder closes by itself; the broken file
    // is named in the status bar, in no box.
    OpenFolder(editor, apkFolder);
    form->Grid()->setFocus();
    form->Grid()->SelectFirstApp();
    // Past the alarm's flashing: the frame stays on.
    QTest::qWait(3000);
    if (scaled) {
        Shoot(form.get(), QStringLiteral("main_window"));
        form->ribbon()->SelectTab(1);
        QTest::qWait(300);
        Shoot(form.get(), QStringLiteral("ribbon_silver_options"));
        form->SwitchInterface(false);
        QTest::qWait(300);
        Shoot(form.get(), QStringLiteral("classic_silver"));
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
    // "%apkname%" gives the three Notes files one name: two of them are marked as giving way.
    ShootModal(form->Actions().AcMassRename, QStringLiteral("mass_rename_dialog"),
               [](QWidget *dialog) { SetPattern(dialog, QStringLiteral("%apkname%")); });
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

    // The fetch of the whole list: the question, then the dialog in its run,
    // cancelled; a cancelled run has nothing to report.
    QTimer::singleShot(0, form->Actions().AcGetPlayStoreInfos, &QAction::trigger);
    bool fetchShot = false;
    Drive([&](QWidget *modal, QMessageBox *box, int shownMs) {
        if (box) {
            Shoot(box, QStringLiteral("fetch_question"));
            ClickButton(box, QMessageBox::YesToAll);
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

    // The selected app's fetch with the store gone: the run ends on its first
    // package and lists why.
    QTimer::singleShot(0, form->Actions().AcGetPlayStoreInfoSelected, &QAction::trigger);
    bool summaryShot = false;
    Drive([&](QWidget *modal, QMessageBox *box, int shownMs) {
        if (auto *report = qobject_cast<ReportDialog *>(modal)) {
            if (shownMs > 300) {
                Shoot(report, QStringLiteral("fetch_summary"));
                summaryShot = true;
                report->accept();
            }
        } else if (box) {
            RefuseUnexpectedBox(box, QMessageBox::Ok);
        }
    });
    if (!summaryShot) {
        std::fprintf(stderr, "quillbox_shots: the fetch without a store showed no summary\n");
        ++g_failures;
    }

    // The windows and dialogs once more on a dark desktop.
    const QPalette desktop = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    form->Actions().AcViewDetails->trigger();
    QTest::qWait(600);
    Shoot(details, QStringLiteral("details_dark"));
    details->close();
    form->Actions().AcViewScreenshots->trigger();
    (void)QTest::qWaitFor([&] { return !viewer->IsBusy(); }, 60000);
    QTest::qWait(600);
    Shoot(viewer, QStringLiteral("screenshot_viewer_dark"));
    viewer->close();
    // A name typed by hand that cannot be one: the message under the field.
    ShootModal(form->Actions().AcRenameFile, QStringLiteral("rename_dialog_dark"), [](QWidget *dialog) {
        SetPattern(dialog, QStringLiteral("%apkname% %apkversion%"));
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("EditPreview"))) {
            name->selectAll();
            name->insert(QStringLiteral("Notes/1.5"));
        }
    });
    ShootModal(form->Actions().AcMassRename, QStringLiteral("mass_rename_dialog_dark"),
               [](QWidget *dialog) { SetPattern(dialog, QStringLiteral("%apkname%")); });
    ShootModal(form->Actions().AcSettings, QStringLiteral("settings_dialog_dark"));
    ShootModal(form->Actions().AcHelpAbout, QStringLiteral("about_box_dark"));
    QApplication::setPalette(desktop);
    QTest::qWait(300);

    // The picture of the README: a folder of apps as a user keeps them.
    OpenFolder(editor, showcaseFolder);
    form->Grid()->setFocus();
    form->SelectFirstApp();
    while (form->SelectedApp()->FileName != QStringLiteral("maps-12.0.apk") && !form->IsLastAppSelected())
        form->SelectNextApp();
    QTest::qWait(600);
    Shoot(form.get(), QStringLiteral("readme"));

    form.reset();
    stores.reset();
    return g_failures == 0 ? 0 : 1;
}
