#pragma once

#include "ribbon/ribbon_theme.h"

#include <QWidget>

#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class Settings;
struct MainActions;

// The ribbon: a tab bar ("Program", "Options") over a stack of panes. Its
// buttons and radio buttons are views over the main window's actions, so a
// command is enabled and checked in one place; its option boxes write the
// settings at once. The folder field and its box belong to the main window's
// one folder state, which the window wires up.
class Ribbon : public QWidget
{
    Q_OBJECT

public:
    Ribbon(MainActions &actions, Settings &settings, QMenu *columnsMenu, QWidget *parent = nullptr);

    QTabBar *Tabs() const { return m_tabs; }
    void SelectTab(int index);
    QLineEdit *FolderField() const { return m_editDefaultDir; }
    QLineEdit *AaptField() const { return m_editAapt; }
    QCheckBox *CheckInclSubdirs() const { return m_cbInclSubdirs; }
    QCheckBox *CheckAlternateRowColors() const { return m_cbAlternateRowColors; }
    QCheckBox *CheckRememberWinPos() const { return m_cbRememberWinPos; }
    QCheckBox *CheckUseMD5() const { return m_cbUseMD5; }
    QCheckBox *CheckConfirmExit() const { return m_cbConfirmExit; }
    QToolButton *ButtonApperance() const { return m_buttonApperance; }
    QAction *ThemeEntry(int theme) const;
    // The folder's file count (none before the first count) and the list's.
    void ShowCounts(std::optional<int> inDir, qsizetype inList);

    // The option boxes and the aapt field take the stored values.
    void LoadOptions();

    // The theme last applied (0 Azure, 1 Silver) and its look.
    int CurrentTheme() const { return m_currentTheme; }
    const RibbonAppearance &Appearance() const { return m_look; }
    // Records the theme as the current one and, for 0 or 1, takes that theme's
    // whole look in one repaint. Other numbers change nothing else.
    void ApplyTheme(int theme);
    // The theme menu's check marks follow CurrentTheme.
    void UpdateThemeMenu();

signals:
    // A theme entry, or the button part of "Apperance" (which swaps the theme).
    void ThemeRequested(int theme);
    // "Alternate Row Colors" was clicked and stored.
    void AlternateRowColorsChanged(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *BuildProgramTab(MainActions &actions);
    QWidget *BuildOptionsTab(MainActions &actions, QMenu *columnsMenu);
    QFrame *AddPane(QHBoxLayout *row, const QString &caption, const QString &name);
    QToolButton *LargeButton(QWidget *pane, QAction *action, const QString &caption, int icon);
    QCheckBox *OptionBox(QWidget *pane, const QString &caption, const QString &name);
    QRadioButton *ActionRadio(QWidget *pane, QAction *action, const QString &caption, const QString &name);
    void StoreOption(QCheckBox *box);
    void AaptFieldFinished();
    void ChooseAaptLocation();
    void SetAppearance(const RibbonAppearance &look);

    Settings &m_settings;
    QAction *m_chooseFolder;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_body = nullptr;
    QLineEdit *m_editDefaultDir = nullptr;
    QLineEdit *m_editAapt = nullptr;
    QCheckBox *m_cbInclSubdirs = nullptr;
    QCheckBox *m_cbAlternateRowColors = nullptr;
    QCheckBox *m_cbRememberWinPos = nullptr;
    QCheckBox *m_cbUseMD5 = nullptr;
    QCheckBox *m_cbConfirmExit = nullptr;
    QToolButton *m_buttonApperance = nullptr;
    QLabel *m_labelDirCount = nullptr;
    QLabel *m_labelListCount = nullptr;
    QMenu *m_themeMenu = nullptr;
    QAction *m_themeAzure = nullptr;
    QAction *m_themeSilver = nullptr;
    int m_currentTheme = RibbonThemeAzure;
    RibbonAppearance m_look;
    bool m_checkingAapt = false;
};
