#include "stores.h"
#include "common/app_icon.h"
#include "common/errors.h"
#include "common/file_utils.h"
#include "common/guard.h"
#include "common/prompt.h"
#include "mainwindow/main_window.h"
#include "single_instance.h"

#include <QApplication>
#include <QDir>

#include <memory>

namespace {

// The old screenshot folder goes into the screenshot store once, after the user was told.
void MigrateOldScreenshots(ScreenshotStore &screenshots)
{
    if (!screenshots.HasOldScreenshotFolder())
        return;
    CurrentPrompt().Information(nullptr, QStringLiteral("Quillbox"),
                         ScreenshotStore::MigrationNoticeText());
    const BusyCursor busy;
    screenshots.MigrateScreenshotFolder();
}

} // namespace

int main(int argc, char **argv)
{
    ReadTimeZoneOnce();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillbox"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillbox"));
    QApplication::setWindowIcon(ApplicationIcon());
    // Wayland matches the windows to the launcher entry by this name.
    QGuiApplication::setDesktopFileName(ApplicationId());

    // First of all, before any store opens: a second start must not touch the
    // databases of a running one (it may be in the middle of a scan).
    SingleInstance instance(QStringLiteral("Quillbox"));
    bool first = false;
    if (!Guarded(nullptr, [&] { first = instance.Claim(); }))
        return 1;
    if (!first)
        return 0;

    // The window's first load of the list looks at every catalogued file, on a thread of its own.
    Stores::Options options;
    options.Presence = Catalogue::Presence::AsStored;
    std::unique_ptr<Stores> stores;
    if (!Guarded(nullptr, [&] { stores = std::make_unique<Stores>(QDir::currentPath(), options); }))
        return 1;
    Guarded(nullptr, [&] { MigrateOldScreenshots(stores->screenshots()); });

    int result = 0;
    {
        // The details window and the screenshot viewer are made by the main window, right after it.
        MainWindow form(*stores);
        QObject::connect(&instance, &SingleInstance::Activated, &form, &MainWindow::BringToFront);
        form.show();
        result = QApplication::exec();
    }
    // The stores close after the window.
    stores.reset();
    return result;
}
