#pragma once

#include "common/report_dialog.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Every question, notice, chooser, browser start and clipboard write of the
// desktop program goes through this one interface, so that tests can answer
// the program without a person. Texts keep CR LF line breaks; the real prompt
// shows them as line breaks. All text is shown as plain text: file names and
// labels come from outside and must never render as markup.
class Prompt
{
public:
    virtual ~Prompt() = default;

    // A modal message box; the button pressed (Escape gives Cancel or No when
    // offered, else QMessageBox::NoButton or the only button).
    virtual QMessageBox::StandardButton Message(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                                const QString &text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) = 0;
    // Empty when the user cancelled.
    virtual QString ExistingDirectory(QWidget *parent, const QString &caption, const QString &startDir) = 0;
    virtual QString OpenFileName(QWidget *parent, const QString &caption, const QString &startDir,
                                 const QString &filter) = 0;
    virtual bool OpenUrl(const QString &url) = 0;
    // The desktop's file manager on a local folder. By default none opens.
    virtual bool OpenFolder(const QString &folder);
    virtual void SetClipboardText(const QString &text) = 0;
    // How a run ended: a short text and a list of files and reasons, in a
    // window that fits the screen, and the extra part on request. By default
    // one message box with all of it.
    virtual void EndReport(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                        const QStringList &items, const ReportExtra &extra = {});
    // A question over a table that may be long: one row of cells per item, under the
    // column headers, in a window that fits the screen, with a button of acceptText and
    // Cancel. True when accepted. By default one message box (OK, Cancel) with the rows
    // as lines, cells joined by " -> ".
    virtual bool ConfirmList(QWidget *parent, const QString &caption, const QString &text, const QStringList &headers,
                             const QList<QStringList> &rows, const QString &acceptText);

    // The shorthands the program uses.
    void Information(QWidget *parent, const QString &caption, const QString &text);
    void Warning(QWidget *parent, const QString &caption, const QString &text);
    void Error(QWidget *parent, const QString &caption, const QString &text);
    bool Confirm(QWidget *parent, const QString &caption, const QString &text,
                 QMessageBox::StandardButton defaultButton = QMessageBox::Yes);
};

// The program's prompt: Qt's dialogs unless a test has put its own in place.
Prompt &CurrentPrompt();
// Replaces the program's prompt (nullptr: back to Qt's dialogs); the caller keeps ownership.
void SetPrompt(Prompt *prompt);

// Qt's modal dialogs, with plain text.
class WidgetPrompt : public Prompt
{
public:
    QMessageBox::StandardButton Message(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QString ExistingDirectory(QWidget *parent, const QString &caption, const QString &startDir) override;
    QString OpenFileName(QWidget *parent, const QString &caption, const QString &startDir,
                         const QString &filter) override;
    bool OpenUrl(const QString &url) override;
    bool OpenFolder(const QString &folder) override;
    void SetClipboardText(const QString &text) override;
    void EndReport(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                const QStringList &items, const ReportExtra &extra = {}) override;
    bool ConfirmList(QWidget *parent, const QString &caption, const QString &text, const QStringList &headers,
                     const QList<QStringList> &rows, const QString &acceptText) override;
};
