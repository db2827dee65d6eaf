/*
 * Drives the rename of a single app's file, from the stored options through a live preview to the
 * rename itself. Execute fills the fields from the settings, and every change to pattern,
 * destination or check boxes leads to UpdatePreview, which plans the target path and decides
 * whether Rename is enabled. RenameClicked hands that planned path to the catalogue and takes over
 * the path that comes back. Work happens on a copy of the record; done stores the options and
 * writes the copy back to the caller only after an accepted rename.
 */
#include "renaming/rename_dialog.h"

#include "catalogue/catalogue.h"
#include "common/app_selection.h"
#include "common/guard.h"
#include "common/line_breaks.h"
#include "common/prompt.h"
#include "common/rename_pattern.h"
#include "renaming/rename_fields.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RenameDialog::RenameDialog(QWidget *owner, Catalogue &catalogue, Settings &settings,
                         AppSelection &selection)
    : QDialog(owner)
    , m_catalogue(catalogue)
    , m_settings(settings)
    , m_selection(selection)
    , m_editOriName(new QLineEdit(this))
    , m_pattern(new PatternField(PatternField::StoreNameHintOnly, this))
    , m_moveFiles(new QCheckBox(tr("&Move file to Destination"), this))
    , m_removeNonASCII(new QCheckBox(tr("Remove &Non-ASCII Characters"), this))
    , m_labelDestination(new QLabel(tr("&Destination:"), this))
    , m_destination(new DestinationField(this))
    , m_preview(new QLineEdit(this))
    , m_buttonRename(new QPushButton(tr("&Rename"), this))
    , m_buttonClose(new QPushButton(tr("&Close"), this))
{
    setObjectName(QStringLiteral("FormRename"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Rename File"));
    setSizeGripEnabled(true);

    m_editOriName->setObjectName(QStringLiteral("EditOriName"));
    m_editOriName->setReadOnly(true);
    m_moveFiles->setObjectName(QStringLiteral("CheckBoxMoveFiles"));
    m_removeNonASCII->setObjectName(QStringLiteral("CheckBoxRemoveNonASCII"));
    m_labelDestination->setObjectName(QStringLiteral("LabelDestination"));
    m_labelDestination->setBuddy(m_destination->Edit());
    m_preview->setObjectName(QStringLiteral("EditPreview"));
    m_preview->setReadOnly(true);
    m_buttonRename->setObjectName(QStringLiteral("ButtonRename"));
    m_buttonClose->setObjectName(QStringLiteral("ButtonClose"));
    // Enter in a text field must not rename behind the user's back.
    m_buttonRename->setAutoDefault(false);
    m_buttonClose->setAutoDefault(false);

    auto *patternLabel = new QLabel(tr("Rename &Pattern:"), this);
    patternLabel->setBuddy(m_pattern->ComboBox());
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(tr("Original File Name:"), m_editOriName);
    form->addRow(patternLabel, m_pattern);
    form->addRow(QString(), m_moveFiles);
    form->addRow(QString(), m_removeNonASCII);
    form->addRow(m_labelDestination, m_destination);
    form->addRow(tr("Preview:"), m_preview);

    auto *buttons = new QDialogButtonBox(this);
    // Both buttons act through their own clicked connections below; the button box's accepted and
    // rejected signals are not used. ActionRole therefore does not close the dialog, and
    // RenameClicked decides when it ends.
    buttons->addButton(m_buttonRename, QDialogButtonBox::ActionRole);
    buttons->addButton(m_buttonClose, QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttons);
    resize(640, sizeHint().height());

    connect(m_pattern, &PatternField::PatternChanged, this, &RenameDialog::UpdatePreview);
    connect(m_destination, &DestinationField::TextChanged, this, &RenameDialog::UpdatePreview);
    connect(m_moveFiles, &QCheckBox::toggled, this, &RenameDialog::MoveFilesChanged);
    connect(m_removeNonASCII, &QCheckBox::toggled, this, &RenameDialog::UpdatePreview);
    connect(m_buttonRename, &QPushButton::clicked, this, &RenameDialog::RenameClicked);
    connect(m_buttonClose, &QPushButton::clicked, this, &RenameDialog::reject);
}

// The reference must stay valid until exec() returns, because done writes the renamed record
// through it.
bool RenameDialog::Execute(AppRow &app)
{
    // Set before the fields, since filling them fires change signals that already plan a preview
    // from m_app.
    m_app = app;
    m_callerApp = &app;
    m_editOriName->setText(app.FilePath + app.FileName);
    m_editOriName->setCursorPosition(0);
    m_pattern->SetPattern(m_settings.GetSingleFileRenamePattern());
    m_destination->SetText(m_settings.GetSingleFileMoveDestination());
    m_moveFiles->setChecked(m_settings.GetSingleMoveFiles());
    // The check box signals only a real change, so a stored value equal to its current state would
    // leave the destination's enabled state and the preview unset. This call settles both once all
    // the fields hold their values.
    MoveFilesChanged();
    // The dialog is gone once exec() returns: only locals from here on.
    return exec() == QDialog::Accepted;
}

// The record lives in a local copy here, so the caller learns of a new path only through the list
// update in RenameClicked.
bool RenameDialog::ExecuteSelected()
{
    std::optional<AppRow> app = m_selection.SelectedApp();
    if (!app) {
        // A dialog that was never shown never closes, so delete-on-close cannot remove it and it
        // has to be scheduled for deletion by hand.
        deleteLater();
        return false;
    }
    return Execute(*app);
}

// Plans a one-element list, so the first step is this app's. The path shown is the same m_newPath
// that RenameClicked passes on, which keeps preview and request from drifting apart.
void RenameDialog::UpdatePreview()
{
    const QString pattern = m_pattern->Pattern();
    RenameStep step;
    // Starting from NoName keeps Rename disabled when the pattern is empty or holds an unknown
    // token and no plan is made.
    step.Kind = RenameStep::NoName;
    if (!pattern.isEmpty() && m_pattern->IsValid()) {
        // Unmoved (or without a destination), the file stays in its folder; a pattern with
        // folders still makes them there.
        const QString destination = m_moveFiles->isChecked() ? m_destination->Text() : QString();
        step = PlanRename({m_app}, pattern, destination, m_removeNonASCII->isChecked()).constFirst();
    }
    m_newPath = step.To;
    // The preview is the name the file gets; a clash is marked with the name it gives way to.
    m_preview->setText(m_newPath);
    m_preview->setToolTip(step.Clashes() ? RenameClashText(step.Wanted) : QString());
    m_preview->setStyleSheet(step.Clashes() ? RenameClashStyle() : QString());
    m_preview->setCursorPosition(0);
    // A pattern that gives no name would leave the file a name of suffixes only.
    m_buttonRename->setEnabled(step.Kind == RenameStep::Move);
}

// Disabling the destination field also makes it check itself again, which hides its error line
// while the file is not to be moved.
void RenameDialog::MoveFilesChanged()
{
    const bool move = m_moveFiles->isChecked();
    m_labelDestination->setEnabled(move);
    m_destination->setEnabled(move);
    UpdatePreview();
}

void RenameDialog::RenameClicked()
{
    if (!m_buttonRename->isEnabled())
        return;
    // Folder and name are joined without a separator, so FilePath has to end in one: "/apps/" and
    // "a.apk" give "/apps/a.apk".
    const QString current = m_app.FilePath + m_app.FileName;
    bool renamed = false;
    QString newPath;
    BusyCursor busy;
    // When Guarded returns false the dialog stays open with m_app unchanged, so the user can
    // change the options and try again. A false from RenameAppFile itself is handled below and
    // closes the dialog.
    if (!Guarded(this, [&] { renamed = m_catalogue.RenameAppFile(m_app.Id, current, m_newPath, &newPath); }))
        return;
    if (!renamed) {
        CurrentPrompt().Error(this, tr("Error"),
                       tr("Could not rename file.\r\nCheck if file name already exists."));
        done(QDialog::Rejected);
        return;
    }
    // The path the file really got: a taken name made it "_1", and the record must
    // name this file, not the one that holds the wanted name.
    SetAppPath(m_app, newPath);
    m_selection.UpdateAppInList(m_app);
    done(QDialog::Accepted);
}

// The options are stored whatever the result, so even Close keeps them for the next opening.
// Guarded's result is not looked at: closing goes on either way.
void RenameDialog::done(int result)
{
    // Every way out (Rename, Close, Escape, the window's close button) ends here.
    Guarded(this, [this] {
        m_settings.SetSingleFileRenamePattern(m_pattern->Pattern());
        m_settings.SetSingleFileMoveDestination(m_destination->Text());
        m_settings.SetSingleMoveFiles(m_moveFiles->isChecked());
    });
    // Must come before the base call, which ends exec() and lets the caller read its record.
    if (result == QDialog::Accepted && m_callerApp)
        *m_callerApp = m_app;
    QDialog::done(result);
}
