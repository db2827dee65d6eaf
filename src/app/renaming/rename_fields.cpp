/*
 * Supplies the input widgets and name rules the rename dialogs share. The pattern box checks its
 * text for unknown tokens at each change and then passes the change on, while the destination
 * field reports each change at once but looks for the folder only when editing ends, text is set
 * by code or its enabled state switches. Both show problems in a line below the field instead of a
 * message box. The free functions compare paths, judge and complete hand-typed names, and word and
 * colour the mark of a name that is already taken.
 */
#include "renaming/rename_fields.h"

#include "catalogue/catalogue.h"
#include "common/line_breaks.h"
#include "common/palette_colors.h"
#include "common/prompt.h"
#include "common/rename_pattern.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// One menu entry. The caption is only marked for translation here and translated when the menu is
// built, so its context has to stay "PatternField", the class whose tr() looks it up.
struct TokenItem
{
    const char *Caption;
    // Inserted into the pattern as it stands and never translated, since the check for unknown
    // tokens reads the same spelling.
    const char *Token;
};

// The token menu, in the order of its tags 1 to 11.
constexpr TokenItem TokenItems[] = {
    {QT_TRANSLATE_NOOP("PatternField", "Original File Name"), "%filename%"},
    {QT_TRANSLATE_NOOP("PatternField", "APK Name"), "%apkname%"},
    {QT_TRANSLATE_NOOP("PatternField", "APK Version"), "%apkversion%"},
    {QT_TRANSLATE_NOOP("PatternField", "APK Revision"), "%apkrevision%"},
    {QT_TRANSLATE_NOOP("PatternField", "APK Package Name"), "%apkpackage%"},
    {QT_TRANSLATE_NOOP("PatternField", "Google Play Name"), "%googlename%"},
    {QT_TRANSLATE_NOOP("PatternField", "Google Play Main Category"), "%googlemaincat%"},
    {QT_TRANSLATE_NOOP("PatternField", "Google Play Subcategory"), "%googlesubcat%"},
    {QT_TRANSLATE_NOOP("PatternField", "APK Version Code"), "%apkversioncode%"},
    {QT_TRANSLATE_NOOP("PatternField", "APK Min SDK"), "%minsdk%"},
    {QT_TRANSLATE_NOOP("PatternField", "APK Signer"), "%signer%"},
};

const char *const StoreNameHint =
    QT_TRANSLATE_NOOP("PatternField", "App Name from Google Play Store.\r\nIf empty, the App Name from the apk will be used.");

} // namespace

void StyleAsFieldError(QLabel *label)
{
    // Messages can quote what the user typed, such as an unknown token, so markup in it must show
    // as plain characters.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ErrorTextColor(palette));
    label->setPalette(palette);
    label->hide();
}

// A "/" in a pattern separates folders, so the last two presets sort files into a main category
// folder with a subcategory folder inside.
QStringList RenamePresetPatterns()
{
    return {QStringLiteral("%apkname% %apkversion%"), QStringLiteral("%googlename% %apkversion%"),
            QStringLiteral("%googlemaincat%/%googlesubcat%/%apkname% %apkversion%"),
            QStringLiteral("%googlemaincat%/%googlesubcat%/%googlename% %apkversion%")};
}

// Works on the text of the paths and does not resolve symbolic links. With "/data" as current
// directory, "x/../a.apk" and "/data//a.apk" both become "/data/a.apk" and match. The comparison
// is case-sensitive, so "A.apk" and "a.apk" count as different.
bool IsSamePath(const QString &a, const QString &b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

void SetAppPath(AppRow &app, const QString &newPath)
{
    const QFileInfo file(newPath);
    app.FileName = file.fileName();
    app.FilePath = Catalogue::FolderText(file.absolutePath());
}

// The checks run from the specific to the general and the first that fails gives the message, so a
// separator gets its own wording before the comparison with the cleaned name.
QString ManualFileNameError(const QString &name, const QString &extension)
{
    if (name.isEmpty())
        return QCoreApplication::translate("RenameFields", "The file name is empty.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QCoreApplication::translate("RenameFields", "\"%1\" is not a file name.").arg(name);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QCoreApplication::translate("RenameFields", "A file name cannot contain \"/\" or \"\\\".");
    // Comparing with the cleaner's own result keeps this check in step with it: whatever
    // CleanFileName would alter is refused.
    if (CleanFileName(name) != name)
        return QCoreApplication::translate("RenameFields", "A file name cannot contain control characters, quotes, \"*\", \":\", \"?\" or \"|\", "
                              "nor begin or end with a blank.");
    // Completing the name first catches a bare extension in any case: with ".apk", a typed ".APK"
    // is left as it is and equals the extension.
    if (ManualFileName(name, extension).compare(extension, Qt::CaseInsensitive) == 0)
        return QCoreApplication::translate("RenameFields", "The file name has nothing before \"%1\".").arg(extension);
    return {};
}

// Case is ignored and the typed spelling kept: with ".apk", "Game.APK" stays, "Game 1.2" becomes
// "Game 1.2.apk" and "Game.apks" becomes "Game.apks.apk".
QString ManualFileName(const QString &name, const QString &extension)
{
    if (name.endsWith(extension, Qt::CaseInsensitive))
        return name;
    return name + extension;
}


QString RenameClashText(const QString &wantedPath)
{
    return QCoreApplication::translate("RenameFields", "%1 is taken: the file gets the next free name.")
        .arg(QFileInfo(wantedPath).fileName());
}

// A light orange on a dark base and a darker one on a light base, so the mark stays readable in
// both themes.
QColor RenameClashColour(const QPalette &palette)
{
    return IsDarkColor(palette.color(QPalette::Base)) ? QColor(0xFF, 0xB4, 0x54) : QColor(0xB0, 0x60, 0x00);
}

// On a light base this gives "QLineEdit { color: #b06000; }".
QString RenameClashStyle(const QPalette &palette)
{
    return QStringLiteral("QLineEdit { color: %1; }").arg(RenameClashColour(palette).name());
}

PatternField::PatternField(Hints hints, QWidget *parent)
    : QWidget(parent)
    , m_combo(new QComboBox(this))
    , m_button(new QToolButton(this))
    , m_menu(new QMenu(this))
    , m_error(new QLabel(this))
{
    m_combo->setObjectName(QStringLiteral("cbRenamePattern"));
    // InsertToken needs this: only an editable combo box has a line edit.
    m_combo->setEditable(true);
    // Enter must not add the typed pattern to the presets.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->addItems(RenamePresetPatterns());
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_combo->setMinimumContentsLength(30);

    m_button->setObjectName(QStringLiteral("ButtonAddPattern"));
    m_button->setText(QStringLiteral("+"));
    m_button->setToolTip(tr("Insert a field"));
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    m_menu->setObjectName(QStringLiteral("PopupMenuAddPattern"));
    // Menus do not show the tips of their actions by default.
    m_menu->setToolTipsVisible(true);
    int tag = 0;
    for (const TokenItem &item : TokenItems) {
        const QString token = QString::fromLatin1(item.Token);
        QAction *action = m_menu->addAction(tr(item.Caption));
        // Incremented before use, so the tags start at 1 and follow the order of the table; moving
        // an entry changes its tag.
        action->setData(++tag);
        const bool storeName = token == QLatin1String("%googlename%");
        if (hints == TokenHints)
            action->setToolTip(storeName ? ShownLines(JoinLines({token, {}, tr(StoreNameHint)})) : token);
        else if (storeName)
            action->setToolTip(ShownLines(tr(StoreNameHint)));
        // The token is captured by value because the loop's variable is gone by the time the entry
        // is chosen.
        connect(action, &QAction::triggered, this, [this, token] { InsertToken(token); });
    }
    // Under the button, also when it is pressed from the keyboard.
    connect(m_button, &QToolButton::clicked, this,
            [this] { m_menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height()))); });
    m_error->setObjectName(QStringLiteral("LabelPatternError"));
    StyleAsFieldError(m_error);
    // The message is up to date before the dialogs hear of the change.
    connect(m_combo, &QComboBox::editTextChanged, this, &PatternField::CheckTokens);
    connect(m_combo, &QComboBox::editTextChanged, this, &PatternField::PatternChanged);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Side by side in one row: the button takes the box's top and height.
    row->addWidget(m_combo, 1);
    row->addWidget(m_button);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addLayout(row);
    column->addWidget(m_error);
    // The presets were added before the signals were connected, so the first text has not been
    // checked yet.
    CheckTokens();
}

// Judged afresh from the text rather than from the error label, so the answer does not depend on
// CheckTokens having run. Emptiness is a separate question that RenameDialog asks itself.
bool PatternField::IsValid() const
{
    return UnknownRenameTokens(Pattern()).isEmpty();
}

bool PatternField::IsWorthRemembering() const
{
    return IsValid() && HasRenameToken(Pattern());
}

void PatternField::CheckTokens()
{
    const QStringList unknown = UnknownRenameTokens(Pattern());
    m_error->setText(unknown.isEmpty() ? QString()
                                       : tr("Unknown token in the pattern: %1").arg(unknown.join(QStringLiteral(", "))));
    m_error->setVisible(!unknown.isEmpty());
}

QString PatternField::Pattern() const
{
    return m_combo->currentText();
}

// Changes only the edit text, not the preset list. PatternChanged follows only if the text
// differs, so a caller that needs a refresh in any case must trigger it.
void PatternField::SetPattern(const QString &pattern)
{
    m_combo->setEditText(pattern);
}

// With the caret after "App " in "App 1", inserting "%apkname%" gives "App %apkname%1". The
// insertion counts as an edit, so the token check and PatternChanged follow.
void PatternField::InsertToken(const QString &token)
{
    QLineEdit *edit = m_combo->lineEdit();
    edit->setFocus(Qt::OtherFocusReason);
    // The token never replaces selected text.
    edit->deselect();
    edit->insert(token);
}

QString DestinationMissingText()
{
    return QCoreApplication::translate("DestinationField", "The destination path you have entered does not exist. Please correct the entry.");
}

DestinationField::DestinationField(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_browse(new QToolButton(this))
    , m_error(new QLabel(this))
{
    m_edit->setObjectName(QStringLiteral("FileNameEditDestination"));
    m_browse->setObjectName(QStringLiteral("ButtonBrowseDestination"));
    m_browse->setText(QStringLiteral("..."));
    m_browse->setToolTip(tr("Select destination directory"));
    m_error->setObjectName(QStringLiteral("LabelDestinationError"));
    StyleAsFieldError(m_error);

    connect(m_edit, &QLineEdit::textChanged, this, &DestinationField::TextChanged);
    // Checked only on Enter or on leaving the field, because a path being typed passes through
    // folders that do not exist.
    connect(m_edit, &QLineEdit::editingFinished, this, &DestinationField::Check);
    connect(m_browse, &QToolButton::clicked, this, &DestinationField::Browse);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_edit, 1);
    row->addWidget(m_browse);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addLayout(row);
    column->addWidget(m_error);
}

QString DestinationField::Text() const
{
    return m_edit->text();
}

void DestinationField::SetText(const QString &text)
{
    m_edit->setText(text);
    // Setting text from code does not count as finished editing, so the check has to be called
    // here.
    Check();
}

void DestinationField::Check()
{
    const QString text = m_edit->text();
    // An empty text is no error, as it means that no destination is given. A path that exists but
    // is a file counts as missing.
    const bool missing = isEnabled() && !text.isEmpty() && !QFileInfo(text).isDir();
    if (missing)
        m_error->setText(DestinationMissingText());
    m_error->setVisible(missing);
}

// Qt sends this event after the state has switched, so Check already sees the new one: disabling
// hides the message, enabling brings it back if the folder is still missing.
void DestinationField::changeEvent(QEvent *event)
{
    // A disabled destination is not used, so nothing is wrong with it.
    if (event->type() == QEvent::EnabledChange)
        Check();
    QWidget::changeEvent(event);
}

void DestinationField::Browse()
{
    const QString chosen = CurrentPrompt().ExistingDirectory(window(), tr("Select destination directory"),
                                                      m_edit->text());
    // An empty answer leaves the typed text alone.
    if (!chosen.isEmpty())
        SetText(chosen);
}
