#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class Settings;

// Every option of the program in one modal dialog, made for one opening.
// Nothing is stored or acts until Save, the interface choice included; Cancel
// and Escape leave everything as it was. A value that cannot be used (an aapt
// path with no file, a language code that is none) is named under its field,
// and Save stores nothing until it is put right.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    SettingsDialog(Settings &settings, QWidget *parent = nullptr);

    // The controls, for the owner's tests.
    QRadioButton *RadioClassic() const { return m_radioClassic; }
    QRadioButton *RadioRibbon() const { return m_radioRibbon; }
    QComboBox *ComboTheme() const { return m_comboTheme; }
    QCheckBox *CheckAlternateRowColors() const { return m_cbAlternateRowColors; }
    QCheckBox *CheckRememberWinPos() const { return m_cbRememberWinPos; }
    QCheckBox *CheckUseMD5() const { return m_cbUseMD5; }
    QCheckBox *CheckConfirmExit() const { return m_cbConfirmExit; }
    QLineEdit *EditAapt() const { return m_editAapt; }
    QToolButton *ButtonBrowseAapt() const { return m_buttonBrowseAapt; }
    QSpinBox *SpinAaptTimeout() const { return m_spinAaptTimeout; }
    QSpinBox *SpinScanJobs() const { return m_spinScanJobs; }
    QLineEdit *EditStoreLanguage() const { return m_editStoreLanguage; }
    QLineEdit *EditStoreCountry() const { return m_editStoreCountry; }
    QPushButton *ButtonSave() const { return m_buttonSave; }
    QPushButton *ButtonCancel() const { return m_buttonCancel; }

signals:
    // Save changed the interface: true the ribbon, false the classic one.
    void InterfaceSwitchRequested(bool ribbon);
    // Save has stored the options; the main window brings the theme, the
    // list's colours and the ribbon's boxes in line.
    void OptionsSaved();

private:
    void FormShow();
    void BrowseAapt();
    // Each field's message under it; true when every value can be stored.
    bool CheckFields();
    void ButtonSaveClick();

    Settings &m_settings;
    QGroupBox *m_radioGroupInterface;
    QRadioButton *m_radioClassic;
    QRadioButton *m_radioRibbon;
    QGroupBox *m_groupBoxAppearance;
    QComboBox *m_comboTheme;
    QCheckBox *m_cbAlternateRowColors;
    QGroupBox *m_groupBoxGeneral;
    QCheckBox *m_cbRememberWinPos;
    QCheckBox *m_cbUseMD5;
    QCheckBox *m_cbConfirmExit;
    QGroupBox *m_groupBoxAapt;
    QLineEdit *m_editAapt;
    QToolButton *m_buttonBrowseAapt;
    QLabel *m_aaptError;
    QSpinBox *m_spinAaptTimeout;
    QSpinBox *m_spinScanJobs;
    QGroupBox *m_groupBoxStore;
    QLineEdit *m_editStoreLanguage;
    QLineEdit *m_editStoreCountry;
    QLabel *m_storeError;
    QPushButton *m_buttonSave;
    QPushButton *m_buttonCancel;
};
