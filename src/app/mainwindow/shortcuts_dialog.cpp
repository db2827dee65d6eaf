/*
 * Fills a two-column table from a list of actions and sizes the dialog around it. All the work is
 * done in the constructor: the texts and keys are copied into table items, so a shortcut changed
 * later does not reach an open dialog. The table has to be filled and its columns fitted before
 * the minimum size is worked out, because that size is summed from the finished rows and columns.
 */
#include "mainwindow/shortcuts_dialog.h"

#include "mainwindow/main_actions.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ShortcutsDialog::ShortcutsDialog(QWidget *parent, const QList<QAction *> &commands)
    : QDialog(parent), m_table(new QTableWidget(this))
{
    setObjectName(QStringLiteral("FormShortcuts"));
    setWindowTitle(tr("Keyboard Shortcuts"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_table->setObjectName(QStringLiteral("TableShortcuts"));
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({tr("Command"), tr("Keys")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (const QAction *command : commands) {
        if (command->shortcuts().isEmpty())
            continue;
        QStringList keys;
        for (const QKeySequence &key : command->shortcuts())
            keys << key.toString(QKeySequence::NativeText);
        // An action can have several keys, and they share one cell: Ctrl+C and Ctrl+Ins read
        // "Ctrl+C, Ctrl+Ins".
        QString keyText = keys.join(QStringLiteral(", "));
        if (command->shortcutContext() == Qt::WidgetWithChildrenShortcut)
            keyText = tr("%1 (in the list)").arg(keyText);
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, new QTableWidgetItem(CommandCaption(command->text())));
        m_table->setItem(row, 1, new QTableWidgetItem(keyText));
    }
    m_table->resizeColumnsToContents();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("ButtonClose"));
    close->setText(tr("&Close"));
    // The standard Close button has the reject role, so a click arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);

    // Every row and both columns in view, without a scroll bar.
    const int width = m_table->verticalHeader()->width() + m_table->horizontalHeader()->length()
                      + 2 * m_table->frameWidth() + 24;
    // The vertical header is hidden but still holds the row heights: length() is their sum, so the
    // height grows with each command listed.
    const int height = m_table->horizontalHeader()->height() + m_table->verticalHeader()->length()
                       + 2 * m_table->frameWidth() + 4;
    m_table->setMinimumSize(width, height);
}
