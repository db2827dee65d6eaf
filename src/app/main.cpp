#include "unit_stores.h"
#include "common/app_icon.h"
#include "common/errors.h"
#include "common/guard.h"
#include "common/prompt.h"
#include "mainwindow/form_main.h"
#include "single_instance.h"

#include <QApplication>
#include <QDir>

#include <memory>

namespace {

// The old screenshot folder goes into the screenshot store once, after the user was told.
void MigrateOldScreenshots(TDataModuleScreenshots &screenshots)
{
    if (!screenshots.HasOldScreenshotFolder())
        return;
    Prompt().Information(nullptr, QStringLiteral("Quillbox"),
                         QString::fromLatin1(TDataModuleScreenshots::MigrationNoticeText));
    const TBusyCursor busy;
    screenshots.MigrateScreenshotFolder();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillbox"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillbox"));
    QApplication::setWindowIcon(ApplicationIcon());
    // Wayland matches the windows to the launcher entry by this name.
    QGuiApplication::setDesktopFileName(ApplicationId());

    // First of all, before any store opens: a second start must not touch the
    // databases of a running one (it may be in the middle of a scan).
    TSingleInstance instance(QStringLiteral("Quillbox"));
    bool first = false;
    if (!Guarded(nullptr, [&] { first = instance.Claim(); }))
        return 1;
    if (!first)
        return 0;

    std::unique_ptr<TStores> stores;
    if (!Guarded(nullptr, [&] { stores = std::make_unique<TStores>(QDir::currentPath()); }))
        return 1;
    Guarded(nullptr, [&] { MigrateOldScreenshots(stores->Screenshots()); });

    int result = 0;
    {
        // The details window and the screenshot viewer are made by the main window, right after it.
        TFormMain form(*stores);
        QObject::connect(&instance, &TSingleInstance::Activated, &form, &TFormMain::BringToFront);
        form.show();
        result = QApplication::exec();
    }
    // The stores close after the window.
    stores.reset();
    return result;
}
