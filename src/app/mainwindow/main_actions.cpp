/*
 * Builds the main window's commands as QAction objects, and the texts under which menus, buttons
 * and tooltips show them. The constructor passes a name, a caption and the keys of each command to
 * one helper, then sets what only some commands need: a shortcut limited to a widget, a check
 * mark, an exclusive group. The tooltip is derived from the caption by the text functions below,
 * which other code can use as well. An alias is a second QAction that hands its trigger on to the
 * first. Nothing here runs a command: the window connects to the triggered signals.
 */
#include "mainwindow/main_actions.h"

#include <QAction>
#include <QActionGroup>

namespace {

// The owner becomes the QObject parent, so it deletes the action and can find it by its object
// name. Without a button text, buttons show the same caption as menus.
QAction *MakeAction(QObject *owner, const QString &name, const QString &text,
                    const QList<QKeySequence> &shortcuts = {}, const QString &buttonText = QString())
{
    auto *action = new QAction(text, owner);
    action->setObjectName(name);
    action->setShortcuts(shortcuts);
    // Buttons show the icon text; menus the full text. Both keep the mnemonic,
    // and a command that opens a dialog its "..." (Qt's own icon text would
    // drop both); the tooltip has neither.
    action->setIconText(buttonText.isEmpty() ? text : buttonText);
    // The icon text must be set before this line, which reads it back: "&Rename File..." with F2
    // becomes "Rename File (F2)". Of several shortcuts the first is shown, so Refresh names Ctrl+R
    // and not F5.
    action->setToolTip(ToolTipWithShortcut(CommandCaption(action->iconText()),
                                           shortcuts.isEmpty() ? QKeySequence() : shortcuts.first()));
    return action;
}

} // namespace

// Copies the text character by character and skips one "&" before each character it marks: "Clean
// &Up Files..." gives "Clean Up Files...", "A && B" gives "A & B". An "&" at the very end marks
// nothing and is dropped.
QString WithoutMnemonic(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" is a shown "&"; a lone "&" marks the next letter.
        if (text.at(i) == QLatin1Char('&') && ++i == text.size())
            break;
        plain += text.at(i);
    }
    return plain;
}

// Cuts at the first tab before anything else, since the dots end the caption only once the
// shortcut is gone: "&Rename File...\tF2" gives "Rename File".
QString CommandCaption(const QString &text)
{
    QString caption = WithoutMnemonic(text.section(QLatin1Char('\t'), 0, 0));
    if (caption.endsWith(QStringLiteral("...")))
        caption.chop(3);
    return caption;
}

QString ToolTipWithShortcut(const QString &caption, const QKeySequence &shortcut)
{
    if (shortcut.isEmpty())
        return caption;
    return caption + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) + QLatin1Char(')');
}

// The members are initialised in the order the struct declares them, so a new command goes to the
// same place in both lists.
MainActions::MainActions(QObject *owner)
    : AcScanApkDir(MakeAction(owner, QStringLiteral("AcScanApkDir"), tr("&Scan APK Directory..."))),
      AcGetPlayStoreInfos(MakeAction(owner, QStringLiteral("AcGetPlayStoreInfos"),
                                     tr("&Get Google Play Store Infos..."), {},
                                     tr("&Get Play Store Infos..."))),
      AcGetPlayStoreInfoSelected(MakeAction(owner, QStringLiteral("AcGetPlayStoreInfoSelected"),
                                            tr("&Get Google Play Store Info..."))),
      AcViewDetails(MakeAction(owner, QStringLiteral("AcViewDetails"), tr("&View Details"))),
      AcViewScreenshots(MakeAction(owner, QStringLiteral("AcViewScreenshots"), tr("View Screensho&ts"))),
      AcRenameFile(MakeAction(owner, QStringLiteral("AcRenameFile"), tr("&Rename File..."),
                              {QKeySequence(Qt::Key_F2)})),
      AcMassRename(MakeAction(owner, QStringLiteral("AcMassRename"), tr("&Mass Rename..."))),
      AcCleanFiles(MakeAction(owner, QStringLiteral("AcCleanFiles"), tr("Clean &Up Files..."))),
      AcDeleteFile(MakeAction(owner, QStringLiteral("AcDeleteFile"), tr("&Delete File..."),
                              {QKeySequence(Qt::Key_Delete)})),
      AcRefresh(MakeAction(owner, QStringLiteral("AcRefresh"), tr("&Refresh"),
                           {QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)})),
      AcSettings(MakeAction(owner, QStringLiteral("AcSettings"), tr("&Settings..."),
                            {QKeySequence(Qt::CTRL | Qt::Key_Comma)})),
      AcHelpAbout(MakeAction(owner, QStringLiteral("AcHelpAbout"), tr("&About..."))),
      AcHelpShortcuts(MakeAction(owner, QStringLiteral("AcHelpShortcuts"), tr("&Keyboard Shortcuts..."),
                                 {QKeySequence(QKeySequence::HelpContents)})),
      AcFileExit(MakeAction(owner, QStringLiteral("AcFileExit"), tr("E&xit"),
                            {QKeySequence(Qt::CTRL | Qt::Key_Q)})),
      AcChooseApkDir(MakeAction(owner, QStringLiteral("AcChooseApkDir"), tr("&Choose..."))),
      AcFind(MakeAction(owner, QStringLiteral("AcFind"), tr("&Find"), {QKeySequence(Qt::CTRL | Qt::Key_F)})),
      AcSelectAll(MakeAction(owner, QStringLiteral("AcSelectAll"), tr("Select &All"),
                             {QKeySequence(Qt::CTRL | Qt::Key_A)})),
      AcCopyPaths(MakeAction(owner, QStringLiteral("AcCopyPaths"), tr("&Copy Paths"),
                             {QKeySequence(Qt::CTRL | Qt::Key_C)})),
      AcUndo(MakeAction(owner, QStringLiteral("AcUndo"), tr("&Undo..."), {QKeySequence(Qt::CTRL | Qt::Key_Z)})),
      AcOpenFolder(MakeAction(owner, QStringLiteral("AcOpenFolder"), tr("&Open Containing Folder"))),
      AcDisplayColumns(MakeAction(owner, QStringLiteral("AcDisplayColumns"), tr("Displa&y Columns"))),
      AcGridSize16(MakeAction(owner, QStringLiteral("AcGridSize16"), tr("&Small"))),
      AcGridSize32(MakeAction(owner, QStringLiteral("AcGridSize32"), tr("&Large"))),
      GridSizeGroup(new QActionGroup(owner)),
      AcSwitchInterfaceToClassic(
          MakeAction(owner, QStringLiteral("AcSwitchInterfaceToClassic"), tr("&Classic"))),
      AcSwitchInterfaceToRibbon(MakeAction(owner, QStringLiteral("AcSwitchInterfaceToRibbon"), tr("&Ribbon"))),
      InterfaceGroup(new QActionGroup(owner))
{
    AcChooseApkDir->setToolTip(tr("Browse for Folder containing apk files"));
    // Del belongs to the list: in the folder editor it deletes text, never a file.
    AcDeleteFile->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Likewise Ctrl+A: in an editor it selects the text.
    AcSelectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // In a text field Ctrl+C has to copy the marked text, not file paths.
    AcCopyPaths->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    AcGridSize16->setCheckable(true);
    AcGridSize32->setCheckable(true);
    GridSizeGroup->addAction(AcGridSize16);
    GridSizeGroup->addAction(AcGridSize32);
    // Checking one action of the group unchecks the other, so callers set only the one that
    // applies.
    GridSizeGroup->setExclusive(true);
    AcSwitchInterfaceToClassic->setCheckable(true);
    AcSwitchInterfaceToRibbon->setCheckable(true);
    InterfaceGroup->addAction(AcSwitchInterfaceToClassic);
    InterfaceGroup->addAction(AcSwitchInterfaceToRibbon);
    InterfaceGroup->setExclusive(true);
}

// Only the caption is the alias's own. Its tooltip is copied once, here, while the enabled state
// is copied now and then followed through the changed signal, with the alias as context so that
// the connection ends with it.
QAction *MenuAlias(QAction *action, const QString &caption, QObject *owner)
{
    // The shortcut goes after a tab: shown in the menu, but registered only once, on the action.
    QString text = caption;
    if (!action->shortcut().isEmpty())
        text += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText);
    auto *alias = new QAction(text, owner);
    alias->setObjectName(action->objectName() + QStringLiteral("Alias"));
    alias->setToolTip(action->toolTip());
    alias->setEnabled(action->isEnabled());
    QObject::connect(alias, &QAction::triggered, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, alias, [alias, action] { alias->setEnabled(action->isEnabled()); });
    return alias;
}
