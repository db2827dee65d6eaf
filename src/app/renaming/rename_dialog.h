#pragma once

#include "catalogue/app_row.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class AppSelection;
class Catalogue;
class Settings;
class DestinationField;
class PatternField;

// Renames (and optionally moves) one app's file by a rename pattern, with a live
// preview. Create it with new just before Execute; it destroys itself when it closes.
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
    void UpdatePreview();
    void MoveFilesChanged();
    void RenameClicked();

    Catalogue &m_catalogue;
    Settings &m_settings;
    AppSelection &m_selection;
    AppRow m_app;
    AppRow *m_callerApp = nullptr;
    QString m_newPath;

    QLineEdit *m_editOriName;
    PatternField *m_pattern;
    QCheckBox *m_moveFiles;
    QCheckBox *m_removeNonASCII;
    QLabel *m_labelDestination;
    DestinationField *m_destination;
    QLineEdit *m_preview;
    QPushButton *m_buttonRename;
    QPushButton *m_buttonClose;
};
