#pragma once

#include "catalogue/app_row.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QVector>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class AllNoneCheckBox;
class AppSelection;
class Catalogue;
class Settings;
class DestinationField;
class PatternField;
class RenameGridModel;

// Renames the files of many apps in one run: a grid of Rename / Before / After
// rows in the order of the list handed in, names typed by hand (a new pattern
// asks before it replaces them; the other options keep them), a progress bar
// and Abort. Rename needs a ticked row. Create it with new just before
// Execute; it destroys itself when it closes.
class MassRenameDialog : public QDialog
{
    Q_OBJECT

public:
    MassRenameDialog(QWidget *owner, Catalogue &catalogue, Settings &settings,
                     AppSelection &selection);

    // Shows the dialog modally over the list, which is worked on in place: each
    // rename writes the path the file really got into its entry at once. True when
    // a run ended without Abort. Whenever any file was renamed, the selection's
    // list is reloaded on close, whatever the result.
    bool Execute(AppRows &apps);

    bool IsRunning() const { return m_running; }
    bool IsEditing() const { return m_editor != nullptr; }

    void done(int result) override;

signals:
    // After each file of a run, renamed or not: how many of the run's files are done.
    void FileHandled(int handled, int total);
    // A run has ended, by Abort or not; the inputs are unlocked again.
    void RunEnded(bool aborted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct RunItem
    {
        int App = 0;
        QString After;
    };

    void PatternChanged();
    // patternChanged: the pattern's names replace the typed ones too.
    void UpdateAfter(bool patternChanged = false);
    void UpdateRenameButton();
    void MoveFilesChanged();
    void UpdateAllNone();
    void AllNoneClicked();
    void ToggleRow(int row);
    void GridClicked(const QModelIndex &index);
    void HeaderClicked(int section);
    void StartEdit(int row);
    // False (the editor stays, the reason shown) when the typed name is refused.
    bool CommitEdit();
    void CancelEdit();
    void CloseEditor();
    void SetEditMessage(const QString &message);
    void StartRun();
    void RunStep();
    void EndRun(bool aborted);
    void SetInputsLocked(bool locked);
    void RestorePosition();
    void SavePosition();

    Catalogue &m_catalogue;
    Settings &m_settings;
    AppSelection &m_selection;
    AppRows *m_apps = nullptr;
    RenameGridModel *m_model = nullptr;

    // The in-place edit: the app of the edited row and the folder part of its cell.
    QPointer<QLineEdit> m_editor;
    int m_editApp = -1;
    QString m_editFolder;

    // The run works on the files fixed when it started, never on grid rows.
    QVector<RunItem> m_run;
    int m_runNext = 0;
    bool m_running = false;
    bool m_abort = false;
    bool m_closeRequested = false;
    bool m_renamedAny = false;
    // The pattern the names were made by, put back when the user keeps typed names.
    QString m_lastPattern;
    bool m_restoringPattern = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    PatternField *m_pattern;
    QCheckBox *m_moveFiles;
    QCheckBox *m_removeNonASCII;
    QLabel *m_labelDestination;
    DestinationField *m_destination;
    QTableView *m_grid;
    QLabel *m_editMessage;
    AllNoneCheckBox *m_allNone;
    QProgressBar *m_progress;
    QPushButton *m_buttonRename;
    QPushButton *m_buttonClose;
    QPushButton *m_buttonAbort;
};
