#pragma once

#include <QDialog>
#include <QPointer>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class ElidedLabel;

// The modal dialog in which one worker runs: the item being worked on, a
// count, the elapsed time and an estimate of the time left, and a button
// that cancels and then closes.
//
// The worker is started by a queued call once the dialog shows, held through
// a QPointer, never parented to the dialog and never waited for: it may be
// blocked in a report that this thread has to run. Close, the close box and
// Escape during a run ask it to stop; the dialog closes only after its end,
// since the main window reads next what the worker stored.
class ProgressDialog : public QDialog
{
    Q_OBJECT

public:
    ~ProgressDialog() override;

    // The worker from the start of the run until its end; none outside it.
    QThread *Worker() const { return m_worker; }
    // The worker has ended; from now on the dialog may close.
    bool CanCloseNow() const { return m_ended; }
    // The user asked the run to stop.
    bool CancelRequested() const { return m_cancelRequested; }

protected:
    // itemName: the object name of the label that shows the item worked on.
    ProgressDialog(QWidget *owner, const QString &caption, const QString &waitText, const QString &itemName,
                  const QString &itemText, std::function<void()> fillGrid);

    // Shows the dialog modally with the worker, whose reports the caller has
    // connected; returns when the dialog has closed.
    void RunModal(QThread *worker);
    // A progress report: position of total, the item now being worked on.
    void ShowProgress(int position, int total, const QString &item);
    int Position() const { return m_position; }
    // After the end: how the run went, in place of the "please wait" line.
    void ShowEndText(const QString &text);
    int Total() const { return m_total; }

    // After the worker's end and the list's refill: tells the user what went
    // wrong. worker is the ended worker, or none when it has gone already.
    // Returns whether the dialog closes by itself now.
    virtual bool WorkerEnded(QThread *worker) = 0;

    void done(int result) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void StartWorker();
    void OnWorkerFinished();
    void Cancel();
    void ButtonClick();
    void TimerUpdateClocksTimer();

    QLabel *m_labelWait;
    ElidedLabel *m_labelItem;
    QProgressBar *m_progressBar;
    QLabel *m_labelTimeElapsed;
    QLabel *m_labelProgress;
    QLabel *m_labelTimeETA;
    QPushButton *m_button;
    QTimer *m_timerUpdateClocks;

    std::function<void()> m_fillGrid;
    QPointer<QThread> m_worker;
    QElapsedTimer m_startTime;
    int m_position = 0;
    int m_total = 0;
    bool m_startPosted = false;
    bool m_ended = false;
    bool m_cancelRequested = false;
    bool m_closeRequested = false;
};
