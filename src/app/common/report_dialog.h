#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QStringList>

#include <functional>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// A part of a run's report that is only counted until the user asks for it:
// its line, always shown, and the list that a button shows.
struct ReportExtra
{
    QString Line;
    QStringList Items;
};

// How a run ended, in a window that fits its screen however long the list:
// a short text over a scrollable list of files and reasons that can be
// selected and copied. A message box grows with its text until its button
// is off the screen.
class ReportDialog : public QDialog
{
    Q_OBJECT

public:
    // copy: where "Copy List" puts the list's text (the prompt's clipboard).
    // extra: its line under the text, with a button "Show" that adds its items to the list.
    ReportDialog(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                 const QStringList &items, std::function<void(const QString &)> copy, const ReportExtra &extra = {});
    // A question over a table in the same window: the rows (one cell per column) under
    // the headers, an accept button of acceptText, the default, and Cancel. exec() gives
    // Accepted for the first.
    ReportDialog(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                 const QStringList &headers, const QList<QStringList> &rows, const QString &acceptText);

    QLabel *TextLabel() const { return m_text; }
    QPlainTextEdit *List() const { return m_list; }
    QPushButton *ButtonCopy() const { return m_copy; }
    QPushButton *ButtonOk() const { return m_ok; }
    QLabel *ExtraLabel() const { return m_extraLine; }
    QPushButton *ButtonShowExtra() const { return m_showExtra; }
    // The question's table and Cancel; none in a report.
    QTreeWidget *Table() const { return m_table; }
    QPushButton *ButtonCancel() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Within the available area of the screen it shows on, with room for the frame.
    void FitToScreen();
    // The height that shows lines lines of the list, within PreferredListLines.
    int HeightFor(qsizetype lines) const;

    QLabel *m_text;
    QPlainTextEdit *m_list;
    QPushButton *m_copy;
    QPushButton *m_ok;
    QLabel *m_extraLine;
    QPushButton *m_showExtra;
    QDialogButtonBox *m_buttons;
    QTreeWidget *m_table = nullptr;
    QPushButton *m_cancel = nullptr;
};
