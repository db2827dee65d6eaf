#include "renaming/rename_dialog.h"

#include "catalogue/catalogue.h"
#include "catalogue/package_files.h"
#include "common/app_selection.h"
#include "common/elided_label.h"
#include "common/guard.h"
#include "common/line_breaks.h"
#include "common/prompt.h"
#include "common/rename_pattern.h"
#include "renaming/rename_fields.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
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
    , m_removeNonASCII(new QCheckBox(tr("Remove Non-&ASCII Characters"), this))
    , m_labelDestination(new QLabel(tr("&Destination:"), this))
    , m_destination(new DestinationField(this))
    , m_preview(new QLineEdit(this))
    , m_nameError(new QLabel(this))
    , m_labelFolder(new ElidedLabel(this))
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
    m_preview->setToolTip(tr("The name the file gets: the pattern's, or one typed here"));
    m_nameError->setObjectName(QStringLiteral("LabelNameError"));
    StyleAsFieldError(m_nameError);
    m_labelFolder->setObjectName(QStringLiteral("LabelNewFolder"));
    // The form grows only expanding fields: the row's whole width, however long the folder.
    m_labelFolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_buttonRename->setObjectName(QStringLiteral("ButtonRename"));
    m_buttonClose->setObjectName(QStringLiteral("ButtonClose"));
    // Enter in a text field must not rename behind the user's back.
    m_buttonRename->setAutoDefault(false);
    m_buttonClose->setAutoDefault(false);

    auto *patternLabel = new QLabel(tr("Rename &Pattern:"), this);
    patternLabel->setBuddy(m_pattern->ComboBox());
    auto *nameLabel = new QLabel(tr("&New Name:"), this);
    nameLabel->setBuddy(m_preview);
    auto *name = new QVBoxLayout;
    name->setSpacing(2);
    name->addWidget(m_preview);
    name->addWidget(m_nameError);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(tr("Original File Name:"), m_editOriName);
    form->addRow(patternLabel, m_pattern);
    form->addRow(QString(), m_moveFiles);
    form->addRow(QString(), m_removeNonASCII);
    form->addRow(m_labelDestination, m_destination);
    form->addRow(nameLabel, name);
    form->addRow(tr("In Folder:"), m_labelFolder);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_buttonRename, QDialogButtonBox::ActionRole);
    buttons->addButton(m_buttonClose, QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttons);
    resize(640, sizeHint().height());

    connect(m_pattern, &PatternField::PatternChanged, this, [this] { UpdatePreview(true); });
    connect(m_destination, &DestinationField::TextChanged, this, [this] { UpdatePreview(); });
    connect(m_moveFiles, &QCheckBox::toggled, this, &RenameDialog::MoveFilesChanged);
    connect(m_removeNonASCII, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
    // Only the user's typing: the pattern's names are set without it.
    connect(m_preview, &QLineEdit::textEdited, this, &RenameDialog::NameEdited);
    connect(m_buttonRename, &QPushButton::clicked, this, &RenameDialog::RenameClicked);
    connect(m_buttonClose, &QPushButton::clicked, this, &RenameDialog::reject);
}

bool RenameDialog::Execute(AppRow &app)
{
    m_app = app;
    m_callerApp = &app;
    m_editOriName->setText(app.FilePath + app.FileName);
    m_editOriName->setCursorPosition(0);
    m_pattern->SetPattern(m_settings.GetSingleFileRenamePattern());
    m_destination->SetText(m_settings.GetSingleFileMoveDestination());
    m_moveFiles->setChecked(m_settings.GetSingleMoveFiles());
    MoveFilesChanged();
    // The dialog is gone once exec() returns: only locals from here on.
    return exec() == QDialog::Accepted;
}

bool RenameDialog::ExecuteSelected()
{
    std::optional<AppRow> app = m_selection.SelectedApp();
    if (!app) {
        deleteLater();
        return false;
    }
    return Execute(*app);
}

void RenameDialog::UpdatePreview(bool patternChanged)
{
    const QString pattern = m_pattern->Pattern();
    const QString destination = m_moveFiles->isChecked() ? m_destination->Text() : QString();
    m_step = RenameStep();
    m_step.Kind = RenameStep::NoName;
    // Unmoved (or without a destination), the file stays in its folder; a pattern with
    // folders still makes them there.
    if (!pattern.isEmpty() && m_pattern->IsValid())
        m_step = PlanRename({m_app}, pattern, destination, m_removeNonASCII->isChecked()).constFirst();
    if (!m_step.To.isEmpty())
        m_newFolder = m_step.To.left(m_step.To.lastIndexOf(QLatin1Char('/')) + 1);
    else if (!destination.isEmpty())
        m_newFolder = Catalogue::FolderText(QFileInfo(destination).absoluteFilePath());
    else
        m_newFolder = m_app.FilePath;
    if (patternChanged)
        m_nameTyped = false;
    if (!m_nameTyped) {
        m_preview->setText(QFileInfo(m_step.To).fileName());
        m_preview->setCursorPosition(0);
    }
    UpdateTarget();
}

void RenameDialog::NameEdited()
{
    m_nameTyped = true;
    UpdateTarget();
}

void RenameDialog::UpdateTarget()
{
    const QString current = m_app.FilePath + m_app.FileName;
    QString error;
    QString wanted;
    bool clashes = false;
    if (m_nameTyped) {
        // A bundle keeps its own extension: ".apk" would make it unreadable.
        const QString extension = PackageFileExtension(m_app.FileName);
        error = ManualFileNameError(m_preview->text(), extension);
        m_newPath = error.isEmpty() ? m_newFolder + ManualFileName(m_preview->text(), extension) : QString();
        // Another file has that name: the rename takes the next free one.
        wanted = m_newPath;
        clashes = !m_newPath.isEmpty() && QFileInfo::exists(m_newPath) && !IsSamePath(m_newPath, current);
    } else {
        // The plan's name, which gave way already where its wish was taken.
        m_newPath = m_step.To;
        wanted = m_step.Wanted;
        clashes = m_step.Clashes();
    }
    m_nameError->setText(error);
    m_nameError->setVisible(!error.isEmpty());
    m_preview->setToolTip(clashes ? RenameClashText(wanted) : QString());
    m_preview->setStyleSheet(clashes ? RenameClashStyle(m_preview->palette()) : QString());
    m_labelFolder->SetFullText(QDir::toNativeSeparators(m_newFolder));
    m_labelFolder->setToolTip(QDir::toNativeSeparators(m_newFolder));
    // A pattern that gives no name would leave the file a name of suffixes only.
    m_buttonRename->setEnabled(!m_newPath.isEmpty() && !IsSamePath(m_newPath, current));
}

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
    const QString current = m_app.FilePath + m_app.FileName;
    bool renamed = false;
    QString newPath;
    BusyCursor busy;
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

void RenameDialog::done(int result)
{
    // Every way out (Rename, Close, Escape, the window's close button) ends here.
    Guarded(this, [this] {
        if (m_pattern->IsWorthRemembering())
            m_settings.SetSingleFileRenamePattern(m_pattern->Pattern());
        m_settings.SetSingleFileMoveDestination(m_destination->Text());
        m_settings.SetSingleMoveFiles(m_moveFiles->isChecked());
    });
    if (result == QDialog::Accepted && m_callerApp)
        *m_callerApp = m_app;
    QDialog::done(result);
}
