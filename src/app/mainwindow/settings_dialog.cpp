/*
 * Builds a modal-style form over the program's stored options, fills it from the settings object
 * and writes it back on Save. The constructor creates and lays out the controls, then fills them
 * once; after that the fields hold the pending values and the settings stay untouched until Save.
 * The typed fields go through one check, shared by Save, the file chooser and later edits, which
 * also shows or hides the messages beside them. A save that passes stores every option, closes the
 * dialog and then tells listeners by signal.
 */
#include "mainwindow/settings_dialog.h"

#include "common/guard.h"
#include "common/option_captions.h"
#include "common/prompt.h"
#include "renaming/rename_fields.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A language ("en", "pt-BR") and a country ("us") as the store takes them;
// empty leaves the store's default.
bool IsLanguageCode(const QString &text)
{
    // The outer group is optional, so an empty text matches. "pt-BR" passes as two letters, a
    // separator and two characters; "en-" fails because the separator needs 2 to 8 characters
    // after it, and "english" fails with seven letters. The pattern is static, so it is built on
    // the first call only.
    static const QRegularExpression code(QStringLiteral("^([A-Za-z]{2,3}([-_][A-Za-z0-9]{2,8})?)?$"));
    return code.match(text).hasMatch();
}

bool IsCountryCode(const QString &text)
{
    // Two letters or nothing: "us" and "US" pass, "usa" and "u1" do not. Callers trim first, since
    // a space would fail the match.
    static const QRegularExpression code(QStringLiteral("^([A-Za-z]{2})?$"));
    return code.match(text).hasMatch();
}

// The caption goes through OptionCaption, while the object name is fixed text that does not depend
// on it.
QCheckBox *OptionBox(const char *caption, const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(OptionCaption(caption), parent);
    box->setObjectName(name);
    return box;
}

} // namespace

// Each group box is the parent of the controls listed after it. Members are initialised in the
// order of their declaration in the class, so a box must be declared before its controls or they
// would be given an unset parent pointer.
SettingsDialog::SettingsDialog(Settings &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_radioGroupInterface(new QGroupBox(tr("Interface"), this))
    , m_radioClassic(new QRadioButton(tr("Class&ic"), m_radioGroupInterface))
    , m_radioRibbon(new QRadioButton(tr("Ri&bbon"), m_radioGroupInterface))
    , m_groupBoxAppearance(new QGroupBox(tr("Appearance"), this))
    , m_comboTheme(new QComboBox(m_groupBoxAppearance))
    , m_cbAlternateRowColors(OptionBox(OptionCaptions::AlternateRowColors, QStringLiteral("cbAlternateRowColors"),
                                       m_groupBoxAppearance))
    , m_groupBoxGeneral(new QGroupBox(tr("General"), this))
    , m_cbRememberWinPos(OptionBox(OptionCaptions::RememberWinPos, QStringLiteral("cbRememberWinPos"), m_groupBoxGeneral))
    , m_cbUseMD5(OptionBox(OptionCaptions::UseMD5, QStringLiteral("cbUseMD5"), m_groupBoxGeneral))
    , m_cbConfirmExit(OptionBox(OptionCaptions::ConfirmExit, QStringLiteral("cbConfirmExit"), m_groupBoxGeneral))
    , m_groupBoxAapt(new QGroupBox(tr("Reading APK Files"), this))
    , m_editAapt(new QLineEdit(m_groupBoxAapt))
    , m_buttonBrowseAapt(new QToolButton(m_groupBoxAapt))
    , m_aaptError(new QLabel(m_groupBoxAapt))
    , m_spinAaptTimeout(new QSpinBox(m_groupBoxAapt))
    , m_spinScanJobs(new QSpinBox(m_groupBoxAapt))
    , m_groupBoxStore(new QGroupBox(tr("Google Play Store"), this))
    , m_editStoreLanguage(new QLineEdit(m_groupBoxStore))
    , m_editStoreCountry(new QLineEdit(m_groupBoxStore))
    , m_storeError(new QLabel(m_groupBoxStore))
    , m_buttonSave(new QPushButton(tr("&Save"), this))
    , m_buttonCancel(new QPushButton(tr("&Cancel"), this))
{
    setWindowTitle(tr("Settings"));
    setObjectName(QStringLiteral("FormSettings"));
    m_radioGroupInterface->setObjectName(QStringLiteral("RadioGroupInterface"));
    m_radioClassic->setObjectName(QStringLiteral("RadioClassic"));
    m_radioRibbon->setObjectName(QStringLiteral("RadioRibbon"));
    m_groupBoxAppearance->setObjectName(QStringLiteral("GroupBoxAppearance"));
    m_comboTheme->setObjectName(QStringLiteral("ComboTheme"));
    m_groupBoxGeneral->setObjectName(QStringLiteral("GroupBoxGeneral"));
    m_cbUseMD5->setToolTip(OptionCaption(OptionCaptions::UseMD5Hint));
    m_groupBoxAapt->setObjectName(QStringLiteral("GroupBoxAapt"));
    m_editAapt->setObjectName(QStringLiteral("EditAapt"));
    m_editAapt->setPlaceholderText(tr("aapt on the PATH"));
    m_buttonBrowseAapt->setObjectName(QStringLiteral("ButtonBrowseAapt"));
    m_buttonBrowseAapt->setText(QStringLiteral("..."));
    m_buttonBrowseAapt->setToolTip(tr("Select aapt executable"));
    m_aaptError->setObjectName(QStringLiteral("LabelAaptError"));
    StyleAsFieldError(m_aaptError);
    m_spinAaptTimeout->setObjectName(QStringLiteral("SpinAaptTimeout"));
    // The minimum must stay 0: a spin box shows its special text only at its minimum, so another
    // lower bound would put "No limit" on the wrong number.
    m_spinAaptTimeout->setRange(0, Settings::MaxAaptTimeout);
    m_spinAaptTimeout->setSuffix(tr(" s"));
    // 0 is how the setting says it.
    m_spinAaptTimeout->setSpecialValueText(tr("No limit"));
    m_spinAaptTimeout->setToolTip(tr("A file whose aapt run takes longer counts as failed."));
    m_spinScanJobs->setObjectName(QStringLiteral("SpinScanJobs"));
    // At least one file is read at a time. A spin box clamps what it is given, so a stored number
    // outside the range shows as the nearest bound, and Save then stores that bound.
    m_spinScanJobs->setRange(1, Settings::MaxScanJobs);
    m_spinScanJobs->setToolTip(tr("How many files a scan reads with aapt at the same time."));
    m_groupBoxStore->setObjectName(QStringLiteral("GroupBoxStore"));
    m_editStoreLanguage->setObjectName(QStringLiteral("EditStoreLanguage"));
    m_editStoreLanguage->setPlaceholderText(QStringLiteral("en"));
    m_editStoreCountry->setObjectName(QStringLiteral("EditStoreCountry"));
    m_editStoreCountry->setPlaceholderText(QStringLiteral("us"));
    m_storeError->setObjectName(QStringLiteral("LabelStoreError"));
    StyleAsFieldError(m_storeError);
    m_buttonSave->setObjectName(QStringLiteral("ButtonSave"));
    m_buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));

    // The enum value travels as item data. Loading and saving both go by it, so the entries can be
    // reordered or translated without changing what is stored.
    m_comboTheme->addItem(tr("Azure"), int(RibbonTheme::Azure));
    m_comboTheme->addItem(tr("Silver"), int(RibbonTheme::Silver));

    auto *interfaceLayout = new QVBoxLayout(m_radioGroupInterface);
    interfaceLayout->addWidget(m_radioClassic);
    interfaceLayout->addWidget(m_radioRibbon);
    interfaceLayout->addStretch();

    auto *appearanceLayout = new QFormLayout(m_groupBoxAppearance);
    auto *themeLabel = new QLabel(tr("T&heme:"), m_groupBoxAppearance);
    themeLabel->setBuddy(m_comboTheme);
    appearanceLayout->addRow(themeLabel, m_comboTheme);
    appearanceLayout->addRow(m_cbAlternateRowColors);

    auto *generalLayout = new QVBoxLayout(m_groupBoxGeneral);
    generalLayout->addWidget(m_cbRememberWinPos);
    generalLayout->addWidget(m_cbUseMD5);
    generalLayout->addWidget(m_cbConfirmExit);
    generalLayout->addStretch();

    auto *aaptRow = new QHBoxLayout;
    aaptRow->setSpacing(2);
    aaptRow->addWidget(m_editAapt, 1);
    aaptRow->addWidget(m_buttonBrowseAapt);
    auto *aaptField = new QVBoxLayout;
    aaptField->setSpacing(2);
    aaptField->addLayout(aaptRow);
    aaptField->addWidget(m_aaptError);
    auto *aaptLayout = new QFormLayout(m_groupBoxAapt);
    aaptLayout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // Makes the label by hand so that its mnemonic reaches the field even when the row holds a
    // layout, which cannot be a buddy itself. The form must already sit on its group box, because
    // the label takes that box as its parent.
    const auto row = [](QFormLayout *form, const QString &caption, QWidget *field, QLayout *fieldLayout = nullptr) {
        auto *label = new QLabel(caption, form->parentWidget());
        label->setBuddy(field);
        if (fieldLayout)
            form->addRow(label, fieldLayout);
        else
            form->addRow(label, field);
    };
    // The row holds the editor, its browse button and the message below them, but the mnemonic
    // leads to the editor.
    row(aaptLayout, tr("aapt &Program:"), m_editAapt, aaptField);
    row(aaptLayout, tr("&Time-out per File:"), m_spinAaptTimeout);
    row(aaptLayout, tr("Files Read at &Once:"), m_spinScanJobs);

    auto *storeLayout = new QFormLayout(m_groupBoxStore);
    row(storeLayout, tr("&Language:"), m_editStoreLanguage);
    row(storeLayout, tr("Co&untry:"), m_editStoreCountry);
    // Without a label the message spans both columns, as it can speak for either field above it.
    storeLayout->addRow(m_storeError);

    auto *groups = new QGridLayout;
    groups->addWidget(m_radioGroupInterface, 0, 0);
    groups->addWidget(m_groupBoxAppearance, 0, 1);
    groups->addWidget(m_groupBoxGeneral, 1, 0, 1, 2);
    groups->addWidget(m_groupBoxAapt, 2, 0, 1, 2);
    groups->addWidget(m_groupBoxStore, 3, 0, 1, 2);
    groups->setColumnStretch(1, 1);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_buttonSave, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_buttonCancel, QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addStretch(1);
    layout->addWidget(buttons);

    m_buttonSave->setDefault(true);
    // Save goes to its own handler rather than straight to accept, because a failed check or a
    // failed write has to leave the dialog open.
    connect(m_buttonSave, &QPushButton::clicked, this, &SettingsDialog::ButtonSaveClick);
    // Cancel and Escape (QDialog's own) close without storing.
    connect(m_buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_buttonBrowseAapt, &QToolButton::clicked, this, &SettingsDialog::BrowseAapt);
    // A message goes once its field is put right.
    for (QLineEdit *field : {m_editAapt, m_editStoreLanguage, m_editStoreCountry})
        connect(field, &QLineEdit::textEdited, this, [this] {
            // One check covers all three fields, so while either message is up, an edit in one
            // field also updates the message of the other. With no message up, typing is left
            // alone until Save.
            if (!m_aaptError->isHidden() || !m_storeError->isHidden())
                CheckFields();
        });

    // Filling the fields here does not set off the check above: textEdited is emitted for the
    // user's typing, not for setText.
    FormShow();
    // The captions decide the width; a long aapt path scrolls in its field.
    m_editAapt->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    // Comes after the minimum width above, which the size hint takes into account.
    resize(sizeHint());
}

// Loads every control from the settings, without checking the values. An option added to the
// dialog needs a line here and one in ButtonSaveClick.
void SettingsDialog::FormShow()
{
    (m_settings.GetRibbonInterface() ? m_radioRibbon : m_radioClassic)->setChecked(true);
    m_comboTheme->setCurrentIndex(m_comboTheme->findData(int(m_settings.GetRibbonTheme())));
    m_cbAlternateRowColors->setChecked(m_settings.GetAlternateRowColors());
    m_cbConfirmExit->setChecked(m_settings.GetConfirmExit());
    m_cbUseMD5->setChecked(m_settings.GetUseMD5());
    m_cbRememberWinPos->setChecked(m_settings.GetRememberWinPos());
    m_editAapt->setText(m_settings.GetAaptLocation());
    // setText leaves the cursor at the end, which would scroll a long path to its tail; this shows
    // its beginning.
    m_editAapt->setCursorPosition(0);
    m_spinAaptTimeout->setValue(m_settings.GetAaptTimeout());
    m_spinScanJobs->setValue(m_settings.GetScanJobs());
    m_editStoreLanguage->setText(m_settings.GetStoreLanguage());
    m_editStoreCountry->setText(m_settings.GetStoreCountry());
}

void SettingsDialog::BrowseAapt()
{
    const QString current = m_editAapt->text().trimmed();
    // The chooser opens in the folder of the path now in the field: "/opt/tools/aapt" opens
    // "/opt/tools". An empty answer leaves the field and its message as they were.
    const QString chosen = CurrentPrompt().OpenFileName(this, tr("Select aapt executable"),
                                                        current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
                                                        tr("aapt executable (aapt aapt.exe)"));
    if (chosen.isEmpty())
        return;
    m_editAapt->setText(QFileInfo(chosen).absoluteFilePath());
    // Called directly because setText does not emit textEdited, so an old message would otherwise
    // stay beside the new path.
    CheckFields();
}

// Checks the trimmed texts, updates both messages and returns true only if all three fields pass.
// It stores nothing, so it can run at any time.
bool SettingsDialog::CheckFields()
{
    const QString aapt = m_editAapt->text().trimmed();
    // Empty is accepted and means the aapt on the PATH. Anything else must name an existing file:
    // a folder fails, and a relative path is looked up from the working directory.
    const bool aaptFine = aapt.isEmpty() || QFileInfo(aapt).isFile();
    m_aaptError->setText(aaptFine ? QString() : tr("There is no file at this path."));
    m_aaptError->setVisible(!aaptFine);

    // Both store fields are checked before anything is shown, so two bad codes give two lines in
    // the one label.
    QStringList store;
    if (!IsLanguageCode(m_editStoreLanguage->text().trimmed()))
        store << tr("The language is a code such as \"en\" or \"pt-BR\".");
    if (!IsCountryCode(m_editStoreCountry->text().trimmed()))
        store << tr("The country is a code of two letters such as \"us\".");
    m_storeError->setText(store.join(QLatin1Char('\n')));
    m_storeError->setVisible(!store.isEmpty());
    return aaptFine && store.isEmpty();
}

void SettingsDialog::ButtonSaveClick()
{
    if (!CheckFields())
        return;
    const bool ribbon = m_radioRibbon->isChecked();
    // Lives outside the lambda because it is read after the guarded block, once the dialog has
    // closed.
    bool switched = false;
    // A settings file that cannot be written keeps the dialog open with the error shown.
    const bool stored = Guarded(this, [&] {
        // Has to be compared before the setter on the next line, after which the two would be
        // equal and a switch would go unnoticed.
        switched = ribbon != m_settings.GetRibbonInterface();
        m_settings.SetRibbonInterface(ribbon);
        m_settings.SetRibbonTheme(static_cast<RibbonTheme>(m_comboTheme->currentData().toInt()));
        m_settings.SetAlternateRowColors(m_cbAlternateRowColors->isChecked());
        m_settings.SetConfirmExit(m_cbConfirmExit->isChecked());
        m_settings.SetUseMD5(m_cbUseMD5->isChecked());
        m_settings.SetRememberWinPos(m_cbRememberWinPos->isChecked());
        const QString aapt = m_editAapt->text().trimmed();
        // A relative path is made absolute, so the stored one does not depend on the working
        // directory of a later run. Empty is stored as empty, keeping the choice of the PATH.
        m_settings.SetAaptLocation(aapt.isEmpty() ? QString() : QFileInfo(aapt).absoluteFilePath());
        m_settings.SetAaptTimeout(m_spinAaptTimeout->value());
        m_settings.SetScanJobs(m_spinScanJobs->value());
        m_settings.SetStoreLanguage(m_editStoreLanguage->text().trimmed());
        m_settings.SetStoreCountry(m_editStoreCountry->text().trimmed());
    });
    if (!stored)
        return;
    // The dialog is closed before the signals go out, so their receivers run with it already
    // hidden. The interface request is sent only when the choice changed, and before OptionsSaved.
    accept();
    if (switched)
        emit InterfaceSwitchRequested(ribbon);
    // Sent after every successful save, even one that changed nothing.
    emit OptionsSaved();
}
