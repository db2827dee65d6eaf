#pragma once

#include <QDialog>
#include <QList>

class QAction;
class QTableWidget;

// The keys of the main window's commands, read from the actions themselves
// when it opens: a command that gets a shortcut, or loses one, shows here as
// it is. A key that works in the list alone says so.
class ShortcutsDialog : public QDialog
{
    Q_OBJECT

public:
    // commands: the actions to list, in their order; those without a shortcut are left out.
    ShortcutsDialog(QWidget *parent, const QList<QAction *> &commands);

    // Two columns: the command, its keys.
    QTableWidget *Table() const { return m_table; }

private:
    QTableWidget *m_table;
};
