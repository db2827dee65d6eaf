#pragma once

#include "catalogue/app_row.h"
#include "details/screenshot_worker.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QVector>

#include <optional>

class QLabel;
class QFrame;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QToolButton;
class AppSelection;
class StoreDetails;
class ScreenshotStore;
class Settings;
class ScreenshotImage;
class ThumbFrame;
class ThumbImage;

// The store screenshots of one app: a strip of 90 x 90 thumbnails along the bottom and the
// selected screenshot above it, turned losslessly and shown at actual size or fitted. Not
// modal; created once, closing only hides it. Downloads and rotations run on a worker with
// its own store connections, so the window stays live; Cancel stops them.
class ScreenshotViewer : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ThumbPitch = 95;
    static constexpr int StripHeight = 122;

    // caFile: a CA bundle the worker's downloads trust instead of the system's (tests only).
    ScreenshotViewer(QWidget *owner, StoreDetails &play, ScreenshotStore &shots,
                     Settings &settings, AppSelection &selection, const QString &caFile = QString());
    ~ScreenshotViewer() override;

    // Shows the viewer for the app and loads its screenshots. Harmless at any time, also while
    // a strip is being filled: that fill is stopped and its results dropped.
    void ShowScreenshots(const AppRow &app);
    const AppRow &App() const { return m_app; }
    // Whether a download or rotation is running or waiting to run.
    bool IsBusy() const;
    // -1 while nothing is selected.
    int SelectedIndex() const { return m_selected; }
    QString StatusText() const;

public slots:
    // The main list's selection changed: while visible, shows the selected app's screenshots.
    void SelectionChanged();
    // Stops the running download or rotation; what is stored so far stays.
    void Cancel();

signals:
    // True while a strip is being filled: the main window disables its list meanwhile, so that
    // no other app is chosen, and gives the focus back after.
    void LoadingChanged(bool loading);
    // The fill goes on with screenshot index (0-based) of count; sent while the worker waits.
    void FillProgress(int index, int count);
    // No work runs or waits any more.
    void Idle();

public:
    void setVisible(bool visible) override;
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void ClearStrip();
    void StartJob(const ScreenshotJob &job);
    void LaunchPending();
    void DropRunningJob();
    void OnProgress(int jobId, int index, int count);
    void OnStored(int jobId, int index);
    void OnRotated(int jobId, int index, bool ok);
    void OnFailed(int jobId, const QString &message);
    void OnWorkerFinished();
    // ran: the fill's worker went through to its end.
    void EndFill(bool ran);
    void SelectThumb(int index);
    void Step(int direction);
    void ShowMainImage();
    void LoadThumb(int index);
    void Rotate(bool clockwise);
    void SetZoomFit(bool fit);
    void UpdateStatus();
    void UpdateButtons();
    void ShowWait(const QString &text);
    void RestoreState();
    void SaveState();

    StoreDetails &m_play;
    ScreenshotStore &m_shots;
    Settings &m_settings;
    AppSelection &m_selection;
    QString m_workFolder;
    QString m_caFile;

    AppRow m_app;
    QStringList m_names;
    int m_selected = -1;
    QByteArray m_mainBytes;
    QVector<ThumbFrame *> m_frames;
    QVector<ThumbImage *> m_thumbs;

    QPointer<ScreenshotWorker> m_worker;
    int m_nextJobId = 0;
    // Reports of this job are taken; those of a dropped one are not.
    int m_acceptedJob = 0;
    std::optional<ScreenshotJob> m_pending;
    bool m_filling = false;
    bool m_cancelled = false;

    QScrollArea *m_scrollImage = nullptr;
    ScreenshotImage *m_imageMain = nullptr;
    QFrame *m_panelWait = nullptr;
    QLabel *m_labelWait = nullptr;
    QToolButton *m_buttonRotateCCW = nullptr;
    QToolButton *m_buttonRotateCW = nullptr;
    QToolButton *m_buttonZoomActual = nullptr;
    QToolButton *m_buttonZoomFit = nullptr;
    QScrollArea *m_scrollBoxThumbs = nullptr;
    QWidget *m_stripContent = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusPanel = nullptr;
    QLabel *m_labelProgress = nullptr;
    QPushButton *m_buttonCancel = nullptr;
};
