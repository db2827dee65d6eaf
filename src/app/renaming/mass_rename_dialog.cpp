/*
 * Previews new names for a set of app files, lets the user edit or untick rows, and renames the
 * ticked ones. Changes of pattern, destination or options lead to UpdateAfter(), which writes a
 * fresh plan into the model; a run takes its names from the model, so typed names count too.
 * Sorting moves rows, so edits and runs refer to files by app index. StartRun() copies the ticked
 * rows, RunStep() handles one per timer shot, and EndRun() closes the journal operation. Closing
 * goes through done(), which stores the fields and reloads the main list if a file was renamed.
 */
#include "renaming/mass_rename_dialog.h"

#include "catalogue/catalogue.h"
#include "catalogue/package_files.h"
#include "common/app_selection.h"
#include "common/guard.h"
#include "common/prompt.h"
#include "common/rename_pattern.h"
#include "common/window_position.h"
#include "renaming/rename_fields.h"
#include "renaming/rename_grid_model.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// "Select All/None": a click ticks or unticks all; the mixed state only shows the rows.
class AllNoneCheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    // From the mixed state a click leads to Checked, so a partly ticked grid is first ticked as a
    // whole. The inherited cycle could also stop at the mixed state, which means nothing as a
    // command.
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

MassRenameDialog::MassRenameDialog(QWidget *owner, Catalogue &catalogue, Settings &settings,
                                   AppSelection &selection)
    : QDialog(owner)
    , m_catalogue(catalogue)
    , m_settings(settings)
    , m_selection(selection)
    , m_pattern(new PatternField(PatternField::TokenHints, this))
    , m_moveFiles(new QCheckBox(tr("&Move files to Destination"), this))
    , m_removeNonASCII(new QCheckBox(tr("Remove &Non-ASCII Characters"), this))
    , m_labelDestination(new QLabel(tr("&Destination:"), this))
    , m_destination(new DestinationField(this))
    , m_grid(new QTableView(this))
    , m_editMessage(new QLabel(this))
    , m_allNone(new AllNoneCheckBox(tr("Select &All/None"), this))
    , m_progress(new QProgressBar(this))
    , m_buttonRename(new QPushButton(tr("&Rename"), this))
    , m_buttonClose(new QPushButton(tr("&Close"), this))
    , m_buttonAbort(new QPushButton(tr("A&bort"), this))
{
    setObjectName(QStringLiteral("FormRenameMulti"));
    // Under exec() the dialog is deleted when that call returns, so it has to be created with new
    // and must not be touched after Execute().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Rename Files"));
    setMinimumSize(600, 400);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    m_moveFiles->setObjectName(QStringLiteral("CheckBoxMoveFiles"));
    m_removeNonASCII->setObjectName(QStringLiteral("CheckBoxRemoveNonASCII"));
    m_labelDestination->setObjectName(QStringLiteral("LabelDestination"));
    m_labelDestination->setBuddy(m_destination->Edit());

    m_grid->setObjectName(QStringLiteral("GridRename"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The dialog starts edits and toggles itself (click, F2, Space); the view's own
    // triggers would fire on the same keys.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    // A long name keeps its start and its version; the tooltip has the whole path.
    m_grid->setTextElideMode(Qt::ElideMiddle);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->installEventFilter(this);

    m_editMessage->setObjectName(QStringLiteral("LabelEditError"));
    StyleAsFieldError(m_editMessage);

    m_allNone->setObjectName(QStringLiteral("CheckBoxAllNone"));
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setTextVisible(true);
    m_progress->setFormat(QStringLiteral("%v / %m"));
    m_progress->hide();
    m_buttonRename->setObjectName(QStringLiteral("ButtonRename"));
    m_buttonClose->setObjectName(QStringLiteral("ButtonClose"));
    m_buttonAbort->setObjectName(QStringLiteral("ButtonAbortRename"));
    m_buttonAbort->hide();
    // Enter in a text field must not start a run.
    for (QPushButton *button : {m_buttonRename, m_buttonClose, m_buttonAbort})
        button->setAutoDefault(false);

    auto *patternLabel = new QLabel(tr("Rename &Pattern:"), this);
    patternLabel->setBuddy(m_pattern->ComboBox());
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(patternLabel, m_pattern);
    auto *options = new QHBoxLayout;
    options->addWidget(m_moveFiles);
    options->addWidget(m_removeNonASCII);
    options->addStretch(1);
    form->addRow(QString(), options);
    form->addRow(m_labelDestination, m_destination);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_allNone);
    bottom->addWidget(m_progress, 1);
    bottom->addStretch(0);
    bottom->addWidget(m_buttonRename);
    bottom->addWidget(m_buttonClose);
    bottom->addWidget(m_buttonAbort);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_editMessage);
    layout->addLayout(bottom);

    connect(m_pattern, &PatternField::PatternChanged, this, &MassRenameDialog::PatternChanged);
    connect(m_destination, &DestinationField::TextChanged, this, [this] { UpdateAfter(); });
    connect(m_moveFiles, &QCheckBox::toggled, this, &MassRenameDialog::MoveFilesChanged);
    // The lambda drops the signal's bool. Connected directly, a tick would arrive as
    // patternChanged = true and replace the names typed by hand.
    connect(m_removeNonASCII, &QCheckBox::toggled, this, [this] { UpdateAfter(); });
    connect(m_allNone, &QCheckBox::clicked, this, &MassRenameDialog::AllNoneClicked);
    connect(m_grid, &QTableView::clicked, this, &MassRenameDialog::GridClicked);
    connect(m_grid->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder) { HeaderClicked(section); });
    connect(m_buttonRename, &QPushButton::clicked, this, &MassRenameDialog::StartRun);
    connect(m_buttonClose, &QPushButton::clicked, this, &MassRenameDialog::reject);
    connect(m_buttonAbort, &QPushButton::clicked, this, [this] { m_abort = true; });
}

// Returns true when the dialog closes after a run that went through without Abort, a store error
// or a request to close. The rows are used in place: a run writes the new paths into them, so apps
// must stay alive and keep its order until the call returns.
bool MassRenameDialog::Execute(AppRows &apps)
{
    m_apps = &apps;
    m_model = new RenameGridModel(apps, this);
    m_grid->setModel(m_model);
    // Before and After share the width, so both stay in view without scrolling sideways.
    QHeaderView *header = m_grid->horizontalHeader();
    header->setSectionResizeMode(RenameGridModel::ColumnRename, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(RenameGridModel::ColumnBefore, QHeaderView::Stretch);
    header->setSectionResizeMode(RenameGridModel::ColumnAfter, QHeaderView::Stretch);
    m_allNone->setCheckState(Qt::Checked);

    if (m_settings.GetRememberWinPos() && m_settings.HasMultiRenamePosition())
        RestorePosition();
    else
        FitToScreen(*this);
    m_pattern->SetPattern(m_settings.GetMultiFileRenamePattern());
    m_destination->SetText(m_settings.GetMultiFileMoveDestination());
    m_moveFiles->setChecked(m_settings.GetMultiMoveFiles());
    m_grid->setAlternatingRowColors(m_settings.GetAlternateRowColors());
    QPalette palette = m_grid->palette();
    palette.setColor(QPalette::AlternateBase, palette.color(QPalette::Window));
    m_grid->setPalette(palette);
    // Called directly because setChecked() signals only a change: a stored value equal to the
    // box's state would leave the destination field and the After column as they were.
    MoveFilesChanged();
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, RenameGridModel::ColumnBefore));
    // The dialog is gone once exec() returns: only locals from here on.
    return exec() == QDialog::Accepted;
}

// Typed names are given up only if the user agrees. Otherwise the field goes back to
// m_lastPattern, the pattern accepted last, and the rows stay as they are.
void MassRenameDialog::PatternChanged()
{
    if (m_restoringPattern || !m_model)
        return;
    if (const int typed = m_model->TypedCount(); typed > 0) {
        const bool replace = CurrentPrompt().Confirm(
            this, windowTitle(),
            tr("The new pattern replaces the %n name(s) typed by hand. Replace them?", nullptr, typed),
            QMessageBox::No);
        if (!replace) {
            // Setting the pattern can signal a change just as typing does; the flag makes that
            // nested call return instead of asking again, and is reset when the block ends.
            const QScopedValueRollback restoring(m_restoringPattern, true);
            m_pattern->SetPattern(m_lastPattern);
            return;
        }
    }
    m_lastPattern = m_pattern->Pattern();
    UpdateAfter(true);
}

// Plans the names of all apps again and writes them to the After column. An empty or invalid
// pattern gives no steps, so the cells go blank. Typed names survive both cases unless
// patternChanged is true. An open editor is dropped first, as its folder may be out of date.
void MassRenameDialog::UpdateAfter(bool patternChanged)
{
    if (!m_model)
        return;
    if (m_editor)
        CancelEdit();
    const QString pattern = m_pattern->Pattern();
    // While the box is unticked, text in the field counts as no destination; it stays there for
    // the next tick.
    const QString destination = m_moveFiles->isChecked() ? m_destination->Text() : QString();
    QList<RenameStep> steps;
    const bool valid = !pattern.isEmpty() && m_pattern->IsValid();
    if (valid)
        steps = PlanRename(*m_apps, pattern, destination, m_removeNonASCII->isChecked());
    const QString destinationFolder = destination.isEmpty() ? QString() : Catalogue::FolderText(destination);
    // A file the pattern gives no name keeps its name: its cell stays empty. The cells show
    // the plan's final names, which the run then gives.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const int app = m_model->AppOfRow(row);
        // Steps are indexed by app, not by row, since sorting moves the rows. The bounds test
        // covers the empty list of an unusable pattern.
        const RenameStep *step = app < steps.size() ? &steps.at(app) : nullptr;
        if (m_model->IsTyped(row) && !patternChanged) {
            // A typed name stays, in the folder the options give now.
            QString folder = destinationFolder.isEmpty() ? m_apps->at(app).FilePath : destinationFolder;
            // The planned folder wins over the plain destination. Cut after its last slash,
            // /out/Games/x.apk gives /out/Games/, so a typed My.apk becomes /out/Games/My.apk.
            if (step && !step->To.isEmpty())
                folder = step->To.left(step->To.lastIndexOf(QLatin1Char('/')) + 1);
            m_model->SetAfterText(row, folder + QFileInfo(m_model->AfterText(row)).fileName(), QString(), true);
        } else if (!step) {
            m_model->SetAfterText(row, QString());
        } else {
            m_model->SetAfterText(row, step->To, step->Clashes() ? step->Wanted : QString());
        }
    }
    m_model->SetAfterFolder(destinationFolder);
    UpdateRenameButton();
}

// StartRun() relies on the button's state instead of testing the pattern again. A usable pattern
// is needed even when the ticked names were all typed by hand.
void MassRenameDialog::UpdateRenameButton()
{
    const QString pattern = m_pattern->Pattern();
    m_buttonRename->setEnabled(!pattern.isEmpty() && m_pattern->IsValid() && m_model && m_model->CheckedCount() > 0);
}

void MassRenameDialog::MoveFilesChanged()
{
    const bool move = m_moveFiles->isChecked();
    m_labelDestination->setEnabled(move);
    m_destination->setEnabled(move);
    UpdateAfter();
}

// With 5 rows, 5 ticked give Checked, 0 Unchecked and 2 the mixed state. A grid without rows
// counts as Checked, because 0 equals 0 in the first test.
void MassRenameDialog::UpdateAllNone()
{
    UpdateRenameButton();
    const int ticked = m_model->CheckedCount();
    // Setting the state runs no handler: only clicks change the rows.
    if (ticked == m_model->rowCount())
        m_allNone->setCheckState(Qt::Checked);
    else if (ticked == 0)
        m_allNone->setCheckState(Qt::Unchecked);
    else
        m_allNone->setCheckState(Qt::PartiallyChecked);
}

void MassRenameDialog::AllNoneClicked()
{
    m_model->SetAllChecked(m_allNone->checkState() == Qt::Checked);
    UpdateRenameButton();
}

void MassRenameDialog::ToggleRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_model->SetChecked(row, !m_model->IsChecked(row));
    UpdateAllNone();
}

void MassRenameDialog::GridClicked(const QModelIndex &index)
{
    if (m_running || !index.isValid())
        return;
    if (index.column() == RenameGridModel::ColumnRename)
        ToggleRow(index.row());
    else if (index.column() == RenameGridModel::ColumnAfter)
        StartEdit(index.row());
}

// The header has already moved its arrow when this runs. If the sort cannot go ahead, the arrow is
// set back to the last order used, with signals blocked, or the change would lead here again.
void MassRenameDialog::HeaderClicked(int section)
{
    QHeaderView *header = m_grid->horizontalHeader();
    // An open edit is committed before the sort: the editor lies at a fixed place and would end up
    // over another file's row.
    if (section < 0 || m_running || (m_editor && !CommitEdit())) {
        // The edit stays open (its name was refused): the rows keep their order.
        QSignalBlocker block(header);
        header->setSortIndicator(m_sortColumn, m_sortOrder);
        return;
    }
    m_sortOrder = header->sortIndicatorOrder();
    m_sortColumn = section;
    m_model->sort(section, m_sortOrder);
}

// Opens a line edit over the row's After cell, holding the file name without its folder. An editor
// already open is committed first; if its name is refused, it stays and no other opens.
void MassRenameDialog::StartEdit(int row)
{
    if (m_running || row < 0 || row >= m_model->rowCount())
        return;
    if (m_editor && !CommitEdit())
        return;
    const QModelIndex cell = m_model->index(row, RenameGridModel::ColumnAfter);
    m_grid->setCurrentIndex(cell);
    // Scrolling comes before visualRect() is read, which gives the cell's place in the viewport at
    // that moment.
    m_grid->scrollTo(cell);

    const QString text = m_model->AfterText(row);
    QString name;
    if (text.isEmpty()) {
        m_editFolder = m_model->App(row).FilePath;
    } else {
        const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
        m_editFolder = text.left(slash + 1);
        name = text.mid(slash + 1);
    }
    m_editApp = m_model->AppOfRow(row);

    m_editor = new QLineEdit(m_grid->viewport());
    m_editor->setObjectName(QStringLiteral("EditManualFileName"));
    m_editor->setText(name);
    const QRect rect = m_grid->visualRect(cell);
    m_editor->setGeometry(rect.x() - 1, rect.y() - 1, rect.width() + 1, rect.height() + 1);
    m_editor->installEventFilter(this);
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    SetEditMessage({});
}

// True means that no edit is open any more, also when there was none. False means that the name
// was refused and the editor stays with its message, so callers test the result before they sort,
// start a run or open another cell.
bool MassRenameDialog::CommitEdit()
{
    if (!m_editor)
        return true;
    const QString typed = m_editor->text();
    // A bundle keeps its own extension: ".apk" would make it unreadable.
    const QString extension = PackageFileExtension(m_apps->at(m_editApp).FileName);
    const QString error = ManualFileNameError(typed, extension);
    if (!error.isEmpty()) {
        // Said under the grid, not in a box: a box would take the focus and end the edit again.
        SetEditMessage(error);
        return false;
    }
    const int row = m_model->RowOfApp(m_editApp);
    // The last argument marks the name as typed by hand, so UpdateAfter() keeps it until the
    // pattern changes.
    if (row >= 0)
        m_model->SetAfterText(row, m_editFolder + ManualFileName(typed, extension), QString(), true);
    CloseEditor();
    SetEditMessage({});
    return true;
}

void MassRenameDialog::CancelEdit()
{
    CloseEditor();
    SetEditMessage({});
}

// Hiding a focused editor sends it FocusOut, which would call CommitEdit() in the middle of
// closing. That is why m_editor is cleared and the filter removed before hide(); otherwise Escape
// could store the text it discards.
void MassRenameDialog::CloseEditor()
{
    if (!m_editor)
        return;
    QLineEdit *editor = m_editor;
    m_editor = nullptr;
    m_editApp = -1;
    editor->removeEventFilter(this);
    // Read before hide(), which takes the focus away. After a click on another field the editor no
    // longer has it, and the grid must not take it from there.
    const bool hadFocus = editor->hasFocus();
    editor->hide();
    // This can run inside the editor's own key or focus event, so the object has to outlive that
    // event.
    editor->deleteLater();
    if (hadFocus)
        m_grid->setFocus(Qt::OtherFocusReason);
}

void MassRenameDialog::SetEditMessage(const QString &message)
{
    m_editMessage->setText(message);
    m_editMessage->setVisible(!message.isEmpty());
}

bool MassRenameDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (m_editor && watched == m_editor.data()) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (!CommitEdit())
                    m_editor->selectAll();
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down: {
                // Read first, because a successful CommitEdit() sets m_editApp to -1.
                const int row = m_model->RowOfApp(m_editApp);
                if (!CommitEdit()) {
                    m_editor->selectAll();
                    return true;
                }
                // Moves the current cell without opening an editor there. With 5 rows, Up in row 0
                // stays at 0 and Down in row 4 stays at 4.
                const int next = qBound(0, row + (key->key() == Qt::Key_Up ? -1 : 1), m_model->rowCount() - 1);
                m_grid->setCurrentIndex(m_model->index(next, RenameGridModel::ColumnAfter));
                return true;
            }
            case Qt::Key_Escape:
                // The key is used up here, or Escape would go on to the dialog and close it.
                CancelEdit();
                return true;
            default:
                break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A click elsewhere commits; switching windows or a pop-up menu does not end the edit.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                CommitEdit();
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress && !m_running) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            ToggleRow(m_grid->currentIndex().row());
            return true;
        }
        if (key->key() == Qt::Key_F2) {
            StartEdit(m_grid->currentIndex().row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MassRenameDialog::keyPressEvent(QKeyEvent *event)
{
    // F2 anywhere in the dialog edits the current row's new name.
    if (event->key() == Qt::Key_F2 && !m_running) {
        StartEdit(m_grid->currentIndex().row());
        return;
    }
    QDialog::keyPressEvent(event);
}

// Commits an open edit, since the run reads its names from the model, then copies the ticked rows
// in the order shown. If the journal operation cannot be opened, nothing is locked and the dialog
// stays usable.
void MassRenameDialog::StartRun()
{
    if (m_running || !m_buttonRename->isEnabled())
        return;
    if (m_editor && !CommitEdit()) {
        m_editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The files and their new names are fixed now: nothing the grid does later
    // (it is locked anyway) can change which file a step renames.
    m_run.clear();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->IsChecked(row))
            m_run.append(RunItem{m_model->AppOfRow(row), m_model->AfterText(row)});
    }
    m_runNext = 0;
    // One run, one operation of the journal: an undo puts the whole run back.
    if (!Guarded(this, [&] { m_catalogue.BeginOperation(JournalKind::Rename); }))
        return;
    m_abort = false;
    m_closeRequested = false;
    m_running = true;
    // At least 1, because a range of 0 to 0 turns QProgressBar into a busy indicator.
    m_progress->setRange(0, qMax(1, static_cast<int>(m_run.size())));
    m_progress->setValue(0);
    SetInputsLocked(true);
    // One file per turn of the event loop, so Abort is seen between files
    // without a nested event loop.
    QTimer::singleShot(0, this, &MassRenameDialog::RunStep);
}

// Handles one file and queues itself again. m_runNext moves on before the work, so a skipped or
// failed file also counts as handled and is not tried twice; after the second of five files the
// bar reads "2 / 5".
void MassRenameDialog::RunStep()
{
    if (!m_running)
        return;
    // Abort pressed during the last file still ends the run as aborted, although no file is left.
    if (m_abort || m_runNext >= m_run.size()) {
        EndRun(m_abort);
        return;
    }
    const RunItem item = m_run.at(m_runNext++);
    AppRow &app = (*m_apps)[item.App];
    const QString from = app.FilePath + app.FileName;
    bool storeFailed = false;
    // No name, or the file is there already: it is left alone.
    if (!QFileInfo(item.After).fileName().isEmpty() && !IsSamePath(item.After, from)) {
        bool renamed = false;
        QString newPath;
        // Two kinds of failure are kept apart: with renamed still false the run goes on to the
        // next file, while a false from Guarded() ends it.
        storeFailed = !Guarded(this, [&] { renamed = m_catalogue.RenameAppFile(app.Id, from, item.After, &newPath); });
        // A file that cannot be renamed is passed over; its row and entry stay.
        if (renamed && newPath != from) {
            // The path the file really got ("_1" when the name was taken).
            SetAppPath(app, newPath);
            m_renamedAny = true;
            const int row = m_model->RowOfApp(item.App);
            if (row >= 0)
                m_model->SetAfterText(row, newPath);
            m_model->AppChanged(item.App);
        }
    }
    m_progress->setValue(m_runNext);
    emit FileHandled(m_runNext, static_cast<int>(m_run.size()));
    // A store error (shown already) would only repeat for every further file.
    if (storeFailed) {
        EndRun(true);
        return;
    }
    QTimer::singleShot(0, this, &MassRenameDialog::RunStep);
}

// The journal operation is ended after an abort too, so the files renamed until then belong
// together. m_running must be false before done(), which would otherwise only note the request and
// return. After an abort the dialog stays open, unless closing was asked for during the run; the
// result is then Rejected even if every file was handled.
void MassRenameDialog::EndRun(bool aborted)
{
    Guarded(this, [&] { m_catalogue.EndOperation(); });
    m_running = false;
    m_abort = false;
    m_run.clear();
    SetInputsLocked(false);
    if (m_closeRequested)
        done(QDialog::Rejected);
    else if (!aborted)
        done(QDialog::Accepted);
    // Comes after done(), so when the dialog closes, listeners hear of the end with the main list
    // already reloaded.
    emit RunEnded(aborted);
}

void MassRenameDialog::SetInputsLocked(bool locked)
{
    for (QWidget *input : std::initializer_list<QWidget *>{m_pattern, m_moveFiles, m_removeNonASCII, m_grid, m_allNone})
        input->setEnabled(!locked);
    // Once unlocked, the destination follows the move option again instead of being enabled with
    // the other inputs.
    const bool destination = !locked && m_moveFiles->isChecked();
    m_labelDestination->setEnabled(destination);
    m_destination->setEnabled(destination);
    m_buttonRename->setVisible(!locked);
    m_buttonClose->setVisible(!locked);
    m_progress->setVisible(locked);
    m_buttonAbort->setVisible(locked);
    if (locked)
        m_buttonAbort->setFocus(Qt::OtherFocusReason);
    else
        m_grid->setFocus(Qt::OtherFocusReason);
}

void MassRenameDialog::RestorePosition()
{
    ApplyWindowPosition(*this, m_settings.LoadMultiRenamePosition(PrimaryScreenSize()));
}

void MassRenameDialog::SavePosition()
{
    m_settings.SaveMultiRenamePosition(WindowPositionOf(*this));
}

// The Close button, Escape and the window frame all end up here, as QDialog passes a rejection on
// to done().
void MassRenameDialog::done(int result)
{
    // Closing during a run lets the run finish; the dialog then closes with the cancel result.
    if (m_running) {
        // m_abort stays untouched: the files still waiting are renamed before EndRun() calls
        // done() again.
        m_closeRequested = true;
        return;
    }
    if (m_editor)
        CancelEdit();
    // Guarded apart from the closing itself, so that a failure to store the settings does not keep
    // the dialog open.
    Guarded(this, [this] {
        if (m_settings.GetRememberWinPos())
            SavePosition();
        if (m_pattern->IsWorthRemembering())
            m_settings.SetMultiFileRenamePattern(m_pattern->Pattern());
        m_settings.SetMultiFileMoveDestination(m_destination->Text());
        m_settings.SetMultiMoveFiles(m_moveFiles->isChecked());
    });
    const bool reload = m_renamedAny;
    m_renamedAny = false;
    AppSelection &selection = m_selection;
    QDialog::done(result);
    // Also after Abort and Close: the main list must show the files where they are now.
    if (reload)
        Guarded(this, [&selection] { selection.ReloadList(); });
}
