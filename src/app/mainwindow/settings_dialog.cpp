#include "mainwindow/settings_dialog.h"

#include "common/guard.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

SettingsDialog::SettingsDialog(Settings &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_radioGroupInterface(new QGroupBox(tr("Interface"), this))
    , m_radioClassic(new QRadioButton(tr("C&lassic"), m_radioGroupInterface))
    , m_radioRibbon(new QRadioButton(tr("&Ribbon"), m_radioGroupInterface))
    , m_groupBoxGeneral(new QGroupBox(tr("General"), this))
    , m_cbRememberWinPos(new QCheckBox(tr("Remember &Window Positions"), m_groupBoxGeneral))
    , m_cbUseMD5(new QCheckBox(tr("Use &MD5 instead of date for file checking (Slower, more reliable)"),
                               m_groupBoxGeneral))
    , m_cbConfirmExit(new QCheckBox(tr("Confirm &Exit"), m_groupBoxGeneral))
    , m_cbAlternateRowColors(new QCheckBox(tr("&Alternate Row Colors"), m_groupBoxGeneral))
    , m_buttonSave(new QPushButton(tr("&Save"), this))
    , m_buttonCancel(new QPushButton(tr("&Cancel"), this))
{
    setWindowTitle(tr("Settings"));
    setObjectName(QStringLiteral("FormSettings"));
    m_radioGroupInterface->setObjectName(QStringLiteral("RadioGroupInterface"));
    m_groupBoxGeneral->setObjectName(QStringLiteral("GroupBoxGeneral"));
    m_cbRememberWinPos->setObjectName(QStringLiteral("cbRememberWinPos"));
    m_cbUseMD5->setObjectName(QStringLiteral("cbUseMD5"));
    m_cbConfirmExit->setObjectName(QStringLiteral("cbConfirmExit"));
    m_cbAlternateRowColors->setObjectName(QStringLiteral("cbAlternateRowColors"));
    m_buttonSave->setObjectName(QStringLiteral("ButtonSave"));
    m_buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));

    auto *interfaceLayout = new QVBoxLayout(m_radioGroupInterface);
    interfaceLayout->addWidget(m_radioClassic);
    interfaceLayout->addWidget(m_radioRibbon);
    interfaceLayout->addStretch();

    auto *generalLayout = new QVBoxLayout(m_groupBoxGeneral);
    generalLayout->addWidget(m_cbRememberWinPos);
    generalLayout->addWidget(m_cbUseMD5);
    generalLayout->addWidget(m_cbConfirmExit);
    generalLayout->addWidget(m_cbAlternateRowColors);
    generalLayout->addStretch();

    auto *groups = new QHBoxLayout;
    groups->addWidget(m_radioGroupInterface);
    groups->addWidget(m_groupBoxGeneral, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_buttonSave);
    buttons->addWidget(m_buttonCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groups, 1);
    layout->addLayout(buttons);

    // The dialog opens in the classic interface, the only one it is reached from.
    m_radioClassic->setChecked(true);
    connect(m_radioRibbon, &QRadioButton::toggled, this, &SettingsDialog::RadioGroupInterfaceSelectionChanged);

    m_buttonSave->setDefault(true);
    connect(m_buttonSave, &QPushButton::clicked, this, &SettingsDialog::ButtonSaveClick);
    // Cancel and Escape (QDialog's own) close without storing.
    connect(m_buttonCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormShow();
    // A fixed border, but never smaller than the captions need with this font.
    setFixedSize(sizeHint().expandedTo(QSize(500, 192)));
}

void SettingsDialog::FormShow()
{
    m_cbConfirmExit->setChecked(m_settings.GetConfirmExit());
    m_cbUseMD5->setChecked(m_settings.GetUseMD5());
    m_cbRememberWinPos->setChecked(m_settings.GetRememberWinPos());
    m_cbAlternateRowColors->setChecked(m_settings.GetAlternateRowColors());
}

void SettingsDialog::RadioGroupInterfaceSelectionChanged(bool ribbon)
{
    // Both buttons toggle on one change; the ribbon button's state says which way.
    emit InterfaceSwitchRequested(ribbon);
}

void SettingsDialog::ButtonSaveClick()
{
    const bool alternate = m_cbAlternateRowColors->isChecked();
    // A settings file that cannot be written keeps the dialog open with the error shown.
    const bool stored = Guarded(this, [&] {
        m_settings.SetConfirmExit(m_cbConfirmExit->isChecked());
        m_settings.SetUseMD5(m_cbUseMD5->isChecked());
        m_settings.SetRememberWinPos(m_cbRememberWinPos->isChecked());
        m_settings.SetAlternateRowColors(alternate);
    });
    if (!stored)
        return;
    emit AlternateRowColorsSaved(alternate);
    accept();
}
