#pragma once

#include "catalogue/app_row.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPalette;
class QToolButton;

// Pieces both rename dialogs share: the pattern box with its token menu, the
// destination field with its check, and the check of a name typed by hand.
// Where a pattern sends each file is the core's PlanRename.

// The preset patterns of the pattern box, in list order.
QStringList RenamePresetPatterns();

// Whether two paths name the same place once tidied ("a//b", "./a", relative to the
// current directory), so that an untidy target of a file in place counts as settled.
bool IsSamePath(const QString &a, const QString &b);

// The mark of a preview whose wanted name is taken: the tip naming it, and the
// colour on the palette's base.
QString RenameClashText(const QString &wantedPath);
QColor RenameClashColour(const QPalette &palette);
// The style sheet of a line edit that shows such a preview.
QString RenameClashStyle(const QPalette &palette);

// The line under a field that says what is wrong with it: plain, wrapped, in
// the palette's error colour, hidden until needed.
void StyleAsFieldError(QLabel *label);

// The app's folder and name taken from the path a rename really gave the file.
void SetAppPath(AppRow &app, const QString &newPath);

// Why a name typed by hand cannot be a file name, or empty text when it can.
// Refused: empty names, "." and "..", folder separators, and every character the
// rename engine would clean away (control characters, quotes, '*', ':', '?', '|',
// blanks at either end), so a typed name never leaves the folder or turns into "_1".
// extension: the file's own (".apk", or a bundle's ".apks", ".xapk", ".apkm").
QString ManualFileNameError(const QString &name, const QString &extension = QStringLiteral(".apk"));
// The typed name as the file gets it: the file's extension appended when it lacks it.
QString ManualFileName(const QString &name, const QString &extension = QStringLiteral(".apk"));

// The pattern box (`cbRenamePattern`) with the presets and the token button
// (`ButtonAddPattern`, `PopupMenuAddPattern`, opened under the button). A token
// goes in at the box's caret, in place of nothing: a selection is dropped.
class PatternField : public QWidget
{
    Q_OBJECT

public:
    enum Hints { StoreNameHintOnly, TokenHints };

    PatternField(Hints hints, QWidget *parent);

    QString Pattern() const;
    void SetPattern(const QString &pattern);
    QComboBox *ComboBox() const { return m_combo; }
    QToolButton *Button() const { return m_button; }
    QMenu *Menu() const { return m_menu; }
    // Focuses the box and inserts the token at its caret.
    void InsertToken(const QString &token);
    // False while the pattern holds an unknown token; the line under the box
    // (`LabelPatternError`) names it, and nothing may be renamed by the pattern.
    bool IsValid() const;
    // Whether the pattern is one to offer again at the next opening: valid and
    // with a token (plain text would give every file one name).
    bool IsWorthRemembering() const;
    QLabel *ErrorLabel() const { return m_error; }

signals:
    void PatternChanged();

private:
    void CheckTokens();

    QComboBox *m_combo;
    QToolButton *m_button;
    QMenu *m_menu;
    QLabel *m_error;
};

// The destination folder (`FileNameEditDestination`) with its browse button and the
// line that says, when editing is finished, that the folder does not exist. The
// check never takes the focus: a message box on leaving the field would leave it
// again and keep the user from the other buttons.
class DestinationField : public QWidget
{
    Q_OBJECT

public:
    explicit DestinationField(QWidget *parent);

    QString Text() const;
    void SetText(const QString &text);
    QLineEdit *Edit() const { return m_edit; }
    QToolButton *BrowseButton() const { return m_browse; }
    // The line under the field; hidden while the destination is fine.
    QLabel *ErrorLabel() const { return m_error; }
    // Shows or hides the message for the current text.
    void Check();

signals:
    void TextChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    void Browse();

    QLineEdit *m_edit;
    QToolButton *m_browse;
    QLabel *m_error;
};

// The message of the destination check.
QString DestinationMissingText();
