#pragma once

#include "catalogue/app_row.h"
#include "common/rename_pattern.h"

#include <QDialog>

class QCheckBox;
class ElidedLabel;
class QLabel;
class QLineEdit;
class QPushButton;
class AppSelection;
class Catalogue;
class Settings;
class DestinationField;
class PatternField;

// Renames (and optionally moves) one app's file by a rename pattern, with a live
// preview of the new name, which the user may also type (checked as a name
// typed in the mass rename is). Create it with new just before Execute; it
// destroys itself when it closes.
class RenameDialog : public QDialog
{
    Q_OBJECT

public:
    RenameDialog(QWidget *owner, Catalogue &catalogue, Settings &settings,
                AppSelection &selection);

    // Shows the dialog modally for the app. After a rename it hands the record, with
    // the path the file really got, to the list (UpdateAppInList) and to the caller,
    // and returns true; otherwise the caller's record stays as it was.
    bool Execute(AppRow &app);
    // Execute for the list's selected app; false when nothing is selected.
    bool ExecuteSelected();

    void done(int result) override;

private:
    // patternChanged: a new pattern replaces a typed name; the other options keep it.
    void UpdatePreview(bool patternChanged = false);
    void NameEdited();
    // The target of the name field in the folder the pattern and the options give.
    void UpdateTarget();
    void MoveFilesChanged();
    void RenameClicked();

    Catalogue &m_catalogue;
    Settings &m_settings;
    AppSelection &m_selection;
    AppRow m_app;
    AppRow *m_callerApp = nullptr;
    QString m_newPath;
    RenameStep m_step;
    // The folder the file goes to, with its separator; the name is the field's.
    QString m_newFolder;
    bool m_nameTyped = false;

    QLineEdit *m_editOriName;
    PatternField *m_pattern;
    QCheckBox *m_moveFiles;
    QCheckBox *m_removeNonASCII;
    QLabel *m_labelDestination;
    DestinationField *m_destination;
    QLineEdit *m_preview;
    QLabel *m_nameError;
    ElidedLabel *m_labelFolder;
    QPushButton *m_buttonRename;
    QPushButton *m_buttonClose;
};
