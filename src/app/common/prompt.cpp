/*
 * Routes message boxes, reports, file choosers and link opening through one replaceable Prompt.
 * Callers ask CurrentPrompt(), which gives the object set by SetPrompt or else the widget-based
 * one. The base class builds its simple boxes, plain reports and list confirmations on Message, so
 * one override of Message serves them all; WidgetPrompt replaces the report and list versions with
 * a ReportDialog.
 */
#include "common/prompt.h"

#include "common/line_breaks.h"
#include "common/report_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace {

// Not owned: nothing here deletes it, so the object must stay alive until SetPrompt is given
// another one or null.
Prompt *g_prompt = nullptr;

} // namespace

Prompt &CurrentPrompt()
{
    // Built on the first call and kept until the program ends, so resetting to null brings back
    // the same object.
    static WidgetPrompt widgets;
    return g_prompt ? *g_prompt : widgets;
}

void SetPrompt(Prompt *prompt)
{
    g_prompt = prompt;
}

void Prompt::EndReport(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                    const QStringList &items, const ReportExtra &extra)
{
    QStringList lines = QStringList{text} + items;
    // The extra items need their heading: with an empty Line they are left out, even if there are
    // some.
    if (!extra.Line.isEmpty())
        lines << extra.Line << extra.Items;
    Message(parent, icon, caption, JoinLines(lines), QMessageBox::Ok, QMessageBox::Ok);
}

void WidgetPrompt::EndReport(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                          const QStringList &items, const ReportExtra &extra)
{
    // Copying is passed in as a callback, so the dialog's text reaches the clipboard through this
    // prompt's own SetClipboardText.
    ReportDialog dialog(parent, icon, caption, text, items, [this](const QString &list) { SetClipboardText(list); },
                        extra);
    dialog.exec();
}

bool Prompt::ConfirmList(QWidget *parent, const QString &caption, const QString &text, const QStringList &,
                         const QList<QStringList> &rows, const QString &)
{
    // A row of "a" and "b" becomes the line "a -> b", below the text and an empty line; the
    // headers and the accept caption are not used in this plain form.
    QStringList lines{text, QString()};
    for (const QStringList &row : rows)
        lines << row.join(QStringLiteral(" -> "));
    return Message(parent, QMessageBox::Question, caption, JoinLines(lines), QMessageBox::Ok | QMessageBox::Cancel,
                   QMessageBox::Ok)
           == QMessageBox::Ok;
}

bool WidgetPrompt::ConfirmList(QWidget *parent, const QString &caption, const QString &text,
                               const QStringList &headers, const QList<QStringList> &rows, const QString &acceptText)
{
    ReportDialog dialog(parent, QMessageBox::Question, caption, text, headers, rows, acceptText);
    return dialog.exec() == QDialog::Accepted;
}

void Prompt::Information(QWidget *parent, const QString &caption, const QString &text)
{
    Message(parent, QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void Prompt::Warning(QWidget *parent, const QString &caption, const QString &text)
{
    Message(parent, QMessageBox::Warning, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void Prompt::Error(QWidget *parent, const QString &caption, const QString &text)
{
    Message(parent, QMessageBox::Critical, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool Prompt::Confirm(QWidget *parent, const QString &caption, const QString &text,
                      QMessageBox::StandardButton defaultButton)
{
    // Only an explicit Yes confirms; Escape ends the box as No.
    return Message(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                   defaultButton) == QMessageBox::Yes;
}

QMessageBox::StandardButton WidgetPrompt::Message(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                                   const QString &text, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, ShownLines(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // Escape is left to Qt: Cancel, else No, else the only button.
    const int result = box.exec();
    // With standard buttons exec() returns the value of the button pressed, so the cast gives back
    // the enum.
    return static_cast<QMessageBox::StandardButton>(result);
}

QString WidgetPrompt::ExistingDirectory(QWidget *parent, const QString &caption, const QString &startDir)
{
    return QFileDialog::getExistingDirectory(parent, caption, startDir);
}

QString WidgetPrompt::OpenFileName(QWidget *parent, const QString &caption, const QString &startDir,
                                    const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, startDir, filter);
}

bool WidgetPrompt::OpenUrl(const QString &url)
{
    const QUrl u(url);
    // Only web addresses: a link from a store page must not open local files or other schemes.
    if (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https"))
        return false;
    return QDesktopServices::openUrl(u);
}

bool Prompt::OpenFolder(const QString &)
{
    // False tells the caller that no folder was opened, unless an implementation overrides this.
    return false;
}

bool WidgetPrompt::OpenFolder(const QString &folder)
{
    // Goes to the desktop directly, since OpenUrl refuses the file scheme that fromLocalFile
    // produces.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void WidgetPrompt::SetClipboardText(const QString &text)
{
    QApplication::clipboard()->setText(text);
}
