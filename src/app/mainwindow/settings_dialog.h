#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class Settings;

// The general options and the interface switch; modal, made for one opening.
// Nothing is stored until Save; the interface choice acts at once through
// InterfaceSwitchRequested, and Cancel does not undo it.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    SettingsDialog(Settings &settings, QWidget *parent = nullptr);

    // The controls, for the owner's tests.
    QRadioButton *RadioClassic() const { return m_radioClassic; }
    QRadioButton *RadioRibbon() const { return m_radioRibbon; }
    QCheckBox *CheckRememberWinPos() const { return m_cbRememberWinPos; }
    QCheckBox *CheckUseMD5() const { return m_cbUseMD5; }
    QCheckBox *CheckConfirmExit() const { return m_cbConfirmExit; }
    QCheckBox *CheckAlternateRowColors() const { return m_cbAlternateRowColors; }
    QPushButton *ButtonSave() const { return m_buttonSave; }
    QPushButton *ButtonCancel() const { return m_buttonCancel; }

signals:
    // The user picked an interface: true the ribbon, false the classic one.
    void InterfaceSwitchRequested(bool ribbon);
    // Save has stored AlternateRowColors (and the other options); the main
    // window brings its ribbon box and the list's alternate-row colour in line.
    void AlternateRowColorsSaved(bool on);

private:
    void FormShow();
    void RadioGroupInterfaceSelectionChanged(bool ribbon);
    void ButtonSaveClick();

    Settings &m_settings;
    QGroupBox *m_radioGroupInterface;
    QRadioButton *m_radioClassic;
    QRadioButton *m_radioRibbon;
    QGroupBox *m_groupBoxGeneral;
    QCheckBox *m_cbRememberWinPos;
    QCheckBox *m_cbUseMD5;
    QCheckBox *m_cbConfirmExit;
    QCheckBox *m_cbAlternateRowColors;
    QPushButton *m_buttonSave;
    QPushButton *m_buttonCancel;
};
