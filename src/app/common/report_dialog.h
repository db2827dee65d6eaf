#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QStringList>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// How a run ended, in a window that fits its screen however long the list:
// a short text over a scrollable list of files and reasons that can be
// selected and copied. A message box grows with its text until its button
// is off the screen.
class ReportDialog : public QDialog
{
    Q_OBJECT

public:
    // copy: where "Copy List" puts the list's text (the prompt's clipboard).
    ReportDialog(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                 const QStringList &items, std::function<void(const QString &)> copy);

    QLabel *TextLabel() const { return m_text; }
    QPlainTextEdit *List() const { return m_list; }
    QPushButton *ButtonCopy() const { return m_copy; }
    QPushButton *ButtonOk() const { return m_ok; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Within the available area of the screen it shows on, with room for the frame.
    void FitToScreen();

    QLabel *m_text;
    QPlainTextEdit *m_list;
    QPushButton *m_copy;
    QPushButton *m_ok;
};
