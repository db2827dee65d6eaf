#pragma once

#include "fixtures/apk_builder.h"
#include "mainwindow/main_window.h"
#include "scripted_prompt.h"
#include "stores.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// Counts the modal dialogs (scan and fetch) that open while it lives.
class DialogCounter : public QObject
{
public:
    DialogCounter() { qApp->installEventFilter(this); }
    ~DialogCounter() override { qApp->removeEventFilter(this); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QDialog *>(watched))
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

// The real main window on its own work folder, answered by a scripted prompt:
// what the main-window suites share. Init and Reset run in each test's init()
// and cleanup().
class MainWindowFixture
{
protected:
    // Which folder the next start lists.
    enum class Listing { None, ApkFolder };

    void InitFixture()
    {
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(m_work->isValid());
        QDir().mkpath(ApkFolder());
        // Deleted files go to the trash of $XDG_DATA_HOME: this test's own, never the user's.
        QDir().mkpath(m_work->filePath(QStringLiteral("share")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_work->filePath(QStringLiteral("share"))));
        m_prompt = std::make_unique<ScriptedPrompt>();
    }

    void ResetFixture()
    {
        m_form.reset();
        m_stores.reset();
        m_prompt.reset();
        m_work.reset();
    }

    // Opens the stores and the window and waits for its first activation.
    bool Open(const StoreEndpoint &endpoint = StoreEndpoint())
    {
        m_stores = std::make_unique<Stores>(m_work->path());
        m_form = std::make_unique<MainWindow>(*m_stores, endpoint);
        QSignalSpy started(m_form.get(), &MainWindow::FirstActivationFinished);
        m_form->show();
        if (!started.wait(30000))
            return false;
        return Activate();
    }

    // F5, and the wait for the load it starts.
    bool Refresh()
    {
        QSignalSpy loaded(m_form.get(), &MainWindow::ListLoaded);
        m_form->Actions().AcRefresh->trigger();
        return loaded.wait(30000);
    }

    // Keys and focus as a user has them: in the active window (the offscreen
    // platform does not hand activation back after a dialog).
    bool Activate()
    {
        m_form->activateWindow();
        return QTest::qWaitForWindowActive(m_form.get());
    }

    // The settings the next Open() starts with: the real aapt, the APK folder
    // when listing says so, and whatever more sets.
    void WriteSettings(Listing listing, const std::function<void(Settings &)> &more = {})
    {
        Settings settings(m_work->path());
        settings.SetAaptLocation(AaptPath());
        if (listing == Listing::ApkFolder)
            settings.SetAppFilePath(ApkFolder());
        if (more)
            more(settings);
    }

    void Close()
    {
        m_form->close();
        m_form.reset();
        m_stores.reset();
    }

    QString ApkFolder() const { return m_work->filePath(QStringLiteral("apks")); }

    template <typename T>
    T *Child(const char *name) const
    {
        return m_form->findChild<T *>(QLatin1String(name));
    }

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<Stores> m_stores;
    std::unique_ptr<MainWindow> m_form;
};
