/*
 * Builds the ribbon: a tab bar over a stack of two pages, each a row of captioned panes with
 * buttons, boxes and fields. Most buttons and the radio buttons are driven by the shared actions,
 * so a command's enabled and checked state reaches them from there. The option boxes and the aapt
 * field write to the settings when the user changes them, and LoadOptions fills them from the
 * settings. A theme choice is only announced through ThemeRequested; the look changes when
 * ApplyTheme or SetAppearance is called. Both pages must be built before a look is applied,
 * because it is given to the child widgets that exist at that moment.
 */
#include "ribbon/ribbon.h"

#include "common/guard.h"
#include "common/option_captions.h"
#include "common/prompt.h"
#include "mainwindow/main_actions.h"
#include "settings/settings.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int LargeIcon = 32;
constexpr int SmallIcon = 16;
// The fixed width of the aapt field, and the upper limit for the folder field with its refresh
// button.
constexpr int FieldWidth = 143;

// Only marked for translation here; tr() looks the texts up where they are used. The context
// "Ribbon" has to match the class whose tr() is called, or the translation is not found.
const char *const AaptChooserCaption = QT_TRANSLATE_NOOP("Ribbon", "Select aapt executable");
const char *const AaptInvalidText = QT_TRANSLATE_NOOP("Ribbon",
    "The path and/or file of the aapt executable you have entered is not valid. Please correct the entry.");

// Captions keep their widths on Linux with the metric-compatible Carlito.
QFont RibbonFont(int pixels, const QFont &base)
{
    QFont font(base);
    font.setFamilies({QStringLiteral("Calibri"), QStringLiteral("Carlito")});
    // Pixels rather than points, so the desktop's font resolution does not change the caption
    // widths.
    font.setPixelSize(pixels);
    return font;
}

// The picture of a command that cannot run now, grey and faded: the style
// only greys it, and a picture that is grey already (the scan's) would look
// the same either way.
QIcon FadedWhenDisabled(const QIcon &icon, int size)
{
    QIcon out;
    // One set of pictures for normal screens and one for screens with doubled pixels: for size 32
    // the second round asks for up to 64 by 64 pixels.
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap normal = icon.pixmap(QSize(size, size), ratio);
        // This format holds each pixel as one 32-bit QRgb with colour and alpha kept apart. The
        // loop below relies on both when it walks a line as QRgb values and changes the alpha
        // alone.
        QImage faded = normal.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < faded.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(faded.scanLine(y));
            for (int x = 0; x < faded.width(); ++x) {
                const int grey = qGray(line[x]);
                // Alpha drops to two fifths: an opaque 255 becomes 102, and a fully transparent
                // pixel stays at 0.
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 2 / 5);
            }
        }
        QPixmap fadedPixmap = QPixmap::fromImage(faded);
        // The faded picture needs the ratio of the normal one; otherwise a 64-pixel copy would
        // count as 64 units wide instead of 32.
        fadedPixmap.setDevicePixelRatio(normal.devicePixelRatio());
        out.addPixmap(normal, QIcon::Normal);
        out.addPixmap(fadedPixmap, QIcon::Disabled);
    }
    return out;
}

// A ribbon button shows its own caption (wrapped onto two lines where the
// ribbon wants it) and picture, while enabled and checked state and the
// tooltip come from the action; a change of the action would otherwise put
// the action's text and (empty) icon back.
class RibbonButton : public QToolButton
{
public:
    RibbonButton(QAction *action, const QString &caption, const QIcon &icon, QWidget *parent)
        : QToolButton(parent), m_caption(caption), m_icon(icon)
    {
        // Setting the default action copies the action's text and icon to the button, so the
        // button's own have to be put on afterwards.
        setDefaultAction(action);
        ShowOwn();
        setProperty("ribbonElement", true);
        setAutoRaise(true);
    }

    // Never squeezed below what shows the whole caption.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void actionEvent(QActionEvent *event) override
    {
        // The base class first takes over the action's new state, and its text and icon with it;
        // the button's own are restored after that. In the reverse order they would be overwritten
        // again.
        QToolButton::actionEvent(event);
        if (event->type() == QEvent::ActionChanged)
            ShowOwn();
    }

private:
    void ShowOwn()
    {
        setText(m_caption);
        setIcon(m_icon);
    }

    QString m_caption;
    QIcon m_icon;
};

} // namespace

Ribbon::Ribbon(MainActions &actions, Settings &settings, QMenu *columnsMenu, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_chooseFolder(actions.AcChooseApkDir)
{
    setObjectName(QStringLiteral("SpkToolbar"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Set before the pages are built: the child widgets inherit this font, and BuildProgramTab
    // measures a check box with it.
    setFont(RibbonFont(12, font()));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("RibbonTabs"));
    m_tabs->setFont(RibbonFont(13, font()));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    // Tabs and pages are matched by index alone, so the tabs must be added in the same order as
    // the pages below.
    m_tabs->addTab(tr("&Program"));
    m_tabs->addTab(tr("&Options"));
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("RibbonBody"));
    // The page builders use m_body as the parent of their page, so the stack has to exist first.
    m_body->addWidget(BuildProgramTab(actions));
    m_body->addWidget(BuildOptionsTab(actions, columnsMenu));
    // The help button at the end of the tab row, where ribbons keep it.
    auto *help = new RibbonButton(actions.AcHelpShortcuts, QString(),
                                  FadedWhenDisabled(style()->standardIcon(QStyle::SP_MessageBoxQuestion), SmallIcon), this);
    help->setObjectName(QStringLiteral("SpkSmallButtonHelpShortcuts"));
    help->setIconSize(QSize(SmallIcon, SmallIcon));
    help->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 2, 0);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    tabRow->addWidget(help, 0, Qt::AlignVCenter);
    layout->addLayout(tabRow);
    layout->addWidget(m_body);
    // The stack shows one tab's panes, so each overlay field is visible exactly
    // while its tab is.
    connect(m_tabs, &QTabBar::currentChanged, m_body, &QStackedWidget::setCurrentIndex);

    // Comes last because the look is handed to existing child widgets and the menu entries are
    // created in BuildOptionsTab. This sets the starting theme directly, without sending
    // ThemeRequested.
    ApplyTheme(RibbonThemeAzure);
    UpdateThemeMenu();
}

void Ribbon::ShowCounts(std::optional<int> inDir, qsizetype inList)
{
    // No value and zero differ: without a value the label reads "In Dir:", while a count of 0
    // reads "In Dir: 0".
    m_labelDirCount->setText(inDir ? tr("In Dir: %1").arg(*inDir) : tr("In Dir:"));
    m_labelListCount->setText(tr("In List: %1").arg(inList));
}

void Ribbon::SelectTab(int index)
{
    // The tab bar signals only a real change of tab, so the page is set as well; the two then
    // agree even when the tab was already the current one.
    m_tabs->setCurrentIndex(index);
    m_body->setCurrentIndex(index);
}

QFrame *Ribbon::AddPane(QHBoxLayout *row, const QString &caption, const QString &name)
{
    // The row must already be the layout of its page, since the pane takes that page as its
    // parent.
    auto *pane = new QFrame(row->parentWidget());
    pane->setObjectName(name);
    pane->setProperty("ribbonPane", true);
    auto *layout = new QVBoxLayout(pane);
    // Tight: the Program tab must fit a window of 800 pixels.
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(0);
    auto *content = new QHBoxLayout;
    content->setContentsMargins(1, 2, 1, 1);
    content->setSpacing(1);
    // Has to stay the first item in the pane's layout, because PaneContent fetches it as item 0.
    // The stretch gives it the spare height and keeps the caption at the bottom.
    layout->addLayout(content, 1);
    auto *label = new QLabel(caption, pane);
    label->setObjectName(name + QStringLiteral("Caption"));
    // SetAppearance looks for this property to give captions their own colours.
    label->setProperty("ribbonCaption", true);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    row->addWidget(pane);
    return pane;
}

static QHBoxLayout *PaneContent(QWidget *pane)
{
    // The cast is unchecked, so this works only on panes made by AddPane, whose item 0 is the
    // content row.
    return static_cast<QHBoxLayout *>(pane->layout()->itemAt(0)->layout());
}

QToolButton *Ribbon::LargeButton(QWidget *pane, QAction *action, const QString &caption, int icon)
{
    auto *button = new RibbonButton(
        action, caption, FadedWhenDisabled(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)), LargeIcon),
        pane);
    // Drops the first two characters of the action's object name: an action named "AcFileExit"
    // gives "SpkLargeButtonFileExit". Renaming an action therefore renames its button too, which
    // matters to whatever finds widgets by name.
    button->setObjectName(QStringLiteral("SpkLargeButton") + action->objectName().mid(2));
    button->setIconSize(QSize(LargeIcon, LargeIcon));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Expands vertically so that the large buttons fill the height of the pane.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    PaneContent(pane)->addWidget(button);
    return button;
}

QCheckBox *Ribbon::OptionBox(QWidget *pane, const QString &caption, const QString &name)
{
    // The box is only created here; the caller puts it into a layout.
    auto *box = new QCheckBox(caption, pane);
    box->setObjectName(name);
    return box;
}

QRadioButton *Ribbon::ActionRadio(QWidget *pane, QAction *action, const QString &caption, const QString &name)
{
    // A radio button is not an action view of its own: it follows the action's
    // checked and enabled state, and a click runs the action.
    auto *radio = new QRadioButton(caption, pane);
    radio->setObjectName(name);
    // Signals are blocked while the state is copied, so that following the action is not announced
    // as a change of the radio button itself.
    auto follow = [radio, action] {
        const QSignalBlocker block(radio);
        radio->setChecked(action->isChecked());
        radio->setEnabled(action->isEnabled());
    };
    // The action reports only later changes, so the starting state is copied once by hand.
    follow();
    // With the radio button as the context object, Qt drops this connection when the button is
    // destroyed, and the lambda is not run on a dead pointer. The connection below is tied to the
    // action in the same way.
    connect(action, &QAction::changed, radio, follow);
    connect(radio, &QRadioButton::clicked, action, [action, follow] {
        // Clicking the choice that is already in force does not run its command again.
        if (!action->isChecked())
            action->trigger();
        follow();
    });
    return radio;
}

QWidget *Ribbon::BuildProgramTab(MainActions &actions)
{
    auto *page = new QWidget(m_body);
    page->setObjectName(QStringLiteral("SpkTabProgram"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);

    // The letters marked with & on this page differ from one another and from the P and O of the
    // tabs. A new caption needs a free letter, since a shared one makes the Alt shortcut
    // ambiguous.
    QFrame *folder = AddPane(row, tr("APK Folder"), QStringLiteral("SpkPaneApkFolder"));
    LargeButton(folder, actions.AcChooseApkDir, tr("&Choose"), QStyle::SP_DialogOpenButton);
    auto *fields = new QVBoxLayout;
    fields->setSpacing(4);
    fields->setContentsMargins(2, 4, 2, 0);
    m_editDefaultDir = new QLineEdit(folder);
    m_editDefaultDir->setObjectName(QStringLiteral("EditDefaultDirRibbon"));
    // Lets eventFilter see a double-click in the field and open the folder chooser.
    m_editDefaultDir->installEventFilter(this);
    // The refresh beside the field, and the counts under it: the ribbon has
    // no width left for a pane of their own.
    auto *refresh = new RibbonButton(actions.AcRefresh, QString(),
                                     FadedWhenDisabled(style()->standardIcon(QStyle::SP_BrowserReload), SmallIcon),
                                     folder);
    refresh->setObjectName(QStringLiteral("SpkSmallButtonRefresh"));
    refresh->setIconSize(QSize(SmallIcon, SmallIcon));
    refresh->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_cbInclSubdirs = OptionBox(folder, tr("&Include Subdirectories"), QStringLiteral("SpkCheckboxInclSubdirs"));
    // The field and its button are as wide as the box under them, and no wider.
    const int fieldsWidth = std::min(FieldWidth, std::max(m_cbInclSubdirs->sizeHint().width(), 110));
    // A box 130 wide and a button 24 wide leave 130 - 24 - 2 = 104 for the field. The 2 is the
    // spacing of fieldRow, so the two must change together. The total is held between 110 and 143:
    // a box of 90 gives 110, one of 200 gives 143.
    m_editDefaultDir->setFixedWidth(fieldsWidth - refresh->sizeHint().width() - 2);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(2);
    fieldRow->addWidget(m_editDefaultDir);
    fieldRow->addWidget(refresh);
    m_labelDirCount = new QLabel(folder);
    m_labelDirCount->setObjectName(QStringLiteral("SpkLabelApkDirCount"));
    m_labelListCount = new QLabel(folder);
    m_labelListCount->setObjectName(QStringLiteral("SpkLabelApkListCount"));
    auto *countRow = new QHBoxLayout;
    countRow->setSpacing(10);
    countRow->addWidget(m_labelDirCount);
    countRow->addWidget(m_labelListCount);
    countRow->addStretch(1);
    // Needs both count labels, so it can run only after they are created. The folder's count
    // starts as unknown, the list's as 0.
    ShowCounts(std::nullopt, 0);
    fields->addLayout(fieldRow);
    fields->addWidget(m_cbInclSubdirs);
    fields->addLayout(countRow);
    fields->addStretch(1);
    PaneContent(folder)->addLayout(fields);
    // Items stand in the order they are added, so this button comes to the right of the fields.
    LargeButton(folder, actions.AcScanApkDir, tr("&Scan APK\nDirectory"), QStyle::SP_FileDialogContentsView);

    QFrame *entry = AddPane(row, tr("Selected Entry"), QStringLiteral("SpkPaneSelectedEntry"));
    LargeButton(entry, actions.AcViewDetails, tr("&View\nDetails"), QStyle::SP_FileDialogInfoView);
    LargeButton(entry, actions.AcRenameFile, tr("&Rename\nFile"), QStyle::SP_ArrowForward);
    LargeButton(entry, actions.AcDeleteFile, tr("&Delete\nFile"), QStyle::SP_TrashIcon);

    QFrame *store = AddPane(row, tr("Google Play Store"), QStringLiteral("SpkPaneGooglePlayStore"));
    LargeButton(store, actions.AcGetPlayStoreInfos, tr("&Get App\nDetails"), QStyle::SP_ArrowDown);
    LargeButton(store, actions.AcViewScreenshots, tr("View\nScreensho&ts"), QStyle::SP_FileDialogListView);

    QFrame *operations = AddPane(row, tr("Operations"), QStringLiteral("SpkPaneOperations"));
    LargeButton(operations, actions.AcMassRename, tr("&Mass\nRename"), QStyle::SP_FileDialogDetailedView);
    LargeButton(operations, actions.AcCleanFiles, tr("Clean &Up\nFiles"), QStyle::SP_DialogResetButton);
    LargeButton(operations, actions.AcUndo, tr("Undo\n&Last"), QStyle::SP_ArrowBack);

    QFrame *general = AddPane(row, tr("General"), QStringLiteral("SpkPaneProgramGeneral"));
    LargeButton(general, actions.AcHelpAbout, tr("&About"), QStyle::SP_MessageBoxInformation);
    LargeButton(general, actions.AcFileExit, tr("E&xit"), QStyle::SP_BrowserStop);
    // Takes the spare width, so the panes stay together on the left.
    row->addStretch(1);
    return page;
}

QWidget *Ribbon::BuildOptionsTab(MainActions &actions, QMenu *columnsMenu)
{
    auto *page = new QWidget(m_body);
    page->setObjectName(QStringLiteral("SpkTabOptions"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // Adds a vertical column to a pane's content row and returns it for filling. Each call adds
    // another column beside the last, so it is called once for each pane here.
    auto column = [](QWidget *pane) {
        auto *layout = new QVBoxLayout;
        layout->setSpacing(2);
        layout->setContentsMargins(2, 2, 2, 0);
        PaneContent(pane)->addLayout(layout);
        return layout;
    };

    QFrame *list = AddPane(row, tr("App List"), QStringLiteral("SpkPaneAppList"));
    QVBoxLayout *listColumn = column(list);
    auto *columns = new RibbonButton(
        actions.AcDisplayColumns, tr("Displa&y Columns"),
        FadedWhenDisabled(style()->standardIcon(QStyle::SP_FileDialogDetailedView), SmallIcon), list);
    columns->setObjectName(QStringLiteral("SpkSmallButtonDisplayColumns"));
    columns->setIconSize(QSize(SmallIcon, SmallIcon));
    columns->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A drop-down: the button opens the columns menu itself.
    columns->setMenu(columnsMenu);
    // In this mode a press opens the menu and the button's own action is not triggered. The menu
    // belongs to the caller, as setMenu does not take ownership.
    columns->setPopupMode(QToolButton::InstantPopup);
    columns->setProperty("ribbonDropDown", true);
    m_cbAlternateRowColors =
        OptionBox(list, OptionCaption(OptionCaptions::AlternateRowColors), QStringLiteral("SpkCheckboxAlternateRowColors"));
    listColumn->addWidget(columns, 0, Qt::AlignLeft);
    listColumn->addWidget(m_cbAlternateRowColors);
    listColumn->addStretch(1);

    QFrame *general = AddPane(row, tr("General"), QStringLiteral("SpkPaneOptionsGeneral"));
    QVBoxLayout *generalColumn = column(general);
    m_cbRememberWinPos =
        OptionBox(general, OptionCaption(OptionCaptions::RememberWinPos), QStringLiteral("SpkCheckboxOptionRememberWinPos"));
    m_cbUseMD5 = OptionBox(general, OptionCaption(OptionCaptions::UseMD5), QStringLiteral("SpkCheckboxOptionUseMD5"));
    m_cbUseMD5->setToolTip(OptionCaption(OptionCaptions::UseMD5Hint));
    m_cbConfirmExit = OptionBox(general, OptionCaption(OptionCaptions::ConfirmExit), QStringLiteral("SpkCheckboxOptionConfimExit"));
    for (QCheckBox *box : {m_cbRememberWinPos, m_cbUseMD5, m_cbConfirmExit})
        generalColumn->addWidget(box);
    generalColumn->addStretch(1);

    QFrame *aapt = AddPane(row, tr("aapt"), QStringLiteral("SpkPaneAapt"));
    QVBoxLayout *aaptColumn = column(aapt);
    m_editAapt = new QLineEdit(aapt);
    m_editAapt->setObjectName(QStringLiteral("EditAAPTexeRibbon"));
    m_editAapt->setFixedWidth(FieldWidth);
    // Lets eventFilter open the file chooser on a double-click in the field.
    m_editAapt->installEventFilter(this);
    // A plain tool button, because no shared action stands behind it; its click is connected
    // further down.
    auto *chooseAapt = new QToolButton(aapt);
    chooseAapt->setObjectName(QStringLiteral("SpkSmallButtonAaptLocation"));
    chooseAapt->setProperty("ribbonElement", true);
    chooseAapt->setAutoRaise(true);
    chooseAapt->setText(tr("C&hoose file location"));
    chooseAapt->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    chooseAapt->setIconSize(QSize(SmallIcon, SmallIcon));
    chooseAapt->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    aaptColumn->addWidget(m_editAapt);
    aaptColumn->addWidget(chooseAapt, 0, Qt::AlignLeft);
    aaptColumn->addStretch(1);

    QFrame *interfaces = AddPane(row, tr("Interface"), QStringLiteral("SpkPaneInterface"));
    QVBoxLayout *interfaceColumn = column(interfaces);
    // Radio buttons with the same parent exclude each other by default. The pane is that parent,
    // so this pair stays independent of the pair in the grid size pane.
    interfaceColumn->addWidget(
        ActionRadio(interfaces, actions.AcSwitchInterfaceToClassic, tr("Class&ic"), QStringLiteral("SpkRadioClassic")));
    interfaceColumn->addWidget(
        ActionRadio(interfaces, actions.AcSwitchInterfaceToRibbon, tr("Ri&bbon"), QStringLiteral("SpkRadioRibbon")));
    interfaceColumn->addStretch(1);

    QFrame *theme = AddPane(row, tr("Theme"), QStringLiteral("SpkPaneTheme"));
    m_buttonApperance = new QToolButton(theme);
    m_buttonApperance->setObjectName(QStringLiteral("SpkLargeButtonRibbonApperance"));
    m_buttonApperance->setProperty("ribbonElement", true);
    m_buttonApperance->setAutoRaise(true);
    m_buttonApperance->setText(tr("Appearan&ce"));
    m_buttonApperance->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    m_buttonApperance->setIconSize(QSize(LargeIcon, LargeIcon));
    m_buttonApperance->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_buttonApperance->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_themeMenu = new QMenu(m_buttonApperance);
    m_themeMenu->setObjectName(QStringLiteral("RibbonApperanceMenu"));
    // An action group is exclusive by default, so checking one theme clears the other.
    auto *themes = new QActionGroup(m_themeMenu);
    m_themeAzure = m_themeMenu->addAction(tr("&Azure"));
    m_themeSilver = m_themeMenu->addAction(tr("&Silver"));
    for (QAction *entry : {m_themeAzure, m_themeSilver}) {
        entry->setCheckable(true);
        themes->addAction(entry);
    }
    // The theme number travels with the entry, and the triggered handler below reads it back.
    m_themeAzure->setData(RibbonThemeAzure);
    m_themeSilver->setData(RibbonThemeSilver);
    m_buttonApperance->setMenu(m_themeMenu);
    // Splits the button: the arrow opens the menu, while the rest sends clicked, which is handled
    // below.
    m_buttonApperance->setPopupMode(QToolButton::MenuButtonPopup);
    PaneContent(theme)->addWidget(m_buttonApperance);

    QFrame *grid = AddPane(row, tr("Grid Size"), QStringLiteral("SpkPaneGridSize"));
    QVBoxLayout *gridColumn = column(grid);
    gridColumn->addWidget(ActionRadio(grid, actions.AcGridSize16, tr("&Small"), QStringLiteral("SpkRadioGridSmall")));
    gridColumn->addWidget(ActionRadio(grid, actions.AcGridSize32, tr("&Large"), QStringLiteral("SpkRadioGridLarge")));
    gridColumn->addStretch(1);
    row->addStretch(1);

    // Connected to clicked, which only the user causes, not to toggled. Otherwise LoadOptions
    // would write each value it has just read back to the settings.
    for (QCheckBox *box : {m_cbAlternateRowColors, m_cbRememberWinPos, m_cbUseMD5, m_cbConfirmExit})
        connect(box, &QCheckBox::clicked, this, [this, box] { StoreOption(box); });
    connect(m_editAapt, &QLineEdit::editingFinished, this, &Ribbon::AaptFieldFinished);
    connect(chooseAapt, &QToolButton::clicked, this, &Ribbon::ChooseAaptLocation);
    connect(m_themeMenu, &QMenu::triggered, this, [this](QAction *entry) {
        // Choosing an entry checks it at once, so the marks are then set again from
        // m_currentTheme. If the request was not carried out, the entry of the theme still in use
        // is checked again.
        emit ThemeRequested(entry->data().toInt());
        UpdateThemeMenu();
    });
    // The button part swaps the theme.
    connect(m_buttonApperance, &QToolButton::clicked, this, [this] {
        // A request only, as m_currentTheme changes in ApplyTheme. When the current theme is
        // neither of the two, a click does nothing.
        if (m_currentTheme == RibbonThemeAzure)
            emit ThemeRequested(RibbonThemeSilver);
        else if (m_currentTheme == RibbonThemeSilver)
            emit ThemeRequested(RibbonThemeAzure);
    });
    return page;
}

QAction *Ribbon::ThemeEntry(int theme) const
{
    // Gives a null pointer for any other theme number, so callers have to test the result.
    return theme == RibbonThemeSilver ? m_themeSilver : theme == RibbonThemeAzure ? m_themeAzure : nullptr;
}

void Ribbon::LoadOptions()
{
    Guarded(this, [&] {
        m_editAapt->setText(m_settings.GetAaptLocation());
        // With the flag clear, AaptFieldFinished ignores the loaded path until the user edits it.
        m_editAapt->setModified(false);
        m_cbConfirmExit->setChecked(m_settings.GetConfirmExit());
        m_cbUseMD5->setChecked(m_settings.GetUseMD5());
        m_cbRememberWinPos->setChecked(m_settings.GetRememberWinPos());
        m_cbAlternateRowColors->setChecked(m_settings.GetAlternateRowColors());
    });
}

void Ribbon::StoreOption(QCheckBox *box)
{
    const bool on = box->isChecked();
    Guarded(this, [&] {
        if (box == m_cbConfirmExit)
            m_settings.SetConfirmExit(on);
        else if (box == m_cbUseMD5)
            m_settings.SetUseMD5(on);
        else if (box == m_cbRememberWinPos)
            m_settings.SetRememberWinPos(on);
        else if (box == m_cbAlternateRowColors) {
            m_settings.SetAlternateRowColors(on);
            // Sent after the value is stored, so a receiver that reads the setting gets the new
            // one. If storing throws, the signal is not sent.
            emit AlternateRowColorsChanged(on);
        }
    });
}

void Ribbon::ApplyTheme(int theme)
{
    // Remembered for other numbers too, though the look then stays as it is until SetAppearance is
    // called. With such a number neither menu entry is checked.
    m_currentTheme = theme;
    if (theme == RibbonThemeAzure || theme == RibbonThemeSilver)
        SetAppearance(MakeRibbonAppearance(theme, QApplication::palette()));
}

void Ribbon::SetAppearance(const RibbonAppearance &look)
{
    m_look = look;
    // One repaint for the whole change.
    setUpdatesEnabled(false);
    setStyleSheet(RibbonStyleSheet(look));
    // Applies the sheet now rather than at the first show, so that palette() below starts from its
    // result and the palette set here comes last.
    ensurePolished();
    // A style sheet rebuilds its widgets' palettes from the desktop's, so on a
    // dark desktop the indicators and fields would turn dark: every widget of
    // the ribbon gets the light palette explicitly, after the sheet.
    QPalette colors = palette();
    colors.setColor(QPalette::Window, look.Background);
    colors.setColor(QPalette::WindowText, look.ElementCaptionFont);
    colors.setColor(QPalette::Button, look.IdleGradientFrom);
    colors.setColor(QPalette::ButtonText, look.ElementCaptionFont);
    colors.setColor(QPalette::Base, look.PaneBorderLight);
    // Text is black whatever the appearance, so the field background, taken from PaneBorderLight
    // above, must be a light colour for entries to stay readable.
    colors.setColor(QPalette::Text, Qt::black);
    colors.setColor(QPalette::Light, look.IdleInnerLight);
    colors.setColor(QPalette::Dark, look.IdleInnerDark);
    colors.setColor(QPalette::Mid, look.IdleFrame);
    colors.setColor(QPalette::Highlight, look.ActiveGradientTo);
    colors.setColor(QPalette::HighlightedText, look.ActiveCaption);
    colors.setColor(QPalette::ToolTipBase, look.PaneBorderLight);
    colors.setColor(QPalette::ToolTipText, look.ElementCaptionFont);
    // The calls above set a colour for all states at once, the disabled one included, so the
    // disabled text colours have to follow them.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        colors.setColor(QPalette::Disabled, role, look.DisabledCaption);
    setPalette(colors);
    // The search goes through all levels below the ribbon and so reaches the theme menu as well. A
    // widget added later keeps its own palette until the next call.
    for (QWidget *child : findChildren<QWidget *>()) {
        // Polished now, so that a later first polish does not put the sheet's palette back.
        child->ensurePolished();
        // Each widget starts from a fresh copy, so the colours of the tab bar or a caption do not
        // carry over to the next one.
        QPalette own = colors;
        if (child == m_tabs) {
            own.setColor(QPalette::WindowText, look.TabHeaderFont);
            own.setColor(QPalette::ButtonText, look.TabHeaderFont);
        } else if (child->property("ribbonCaption").toBool()) {
            own.setColor(QPalette::WindowText, look.PaneCaptionFont);
            own.setColor(QPalette::Window, look.PaneCaptionBg);
        }
        child->setPalette(own);
    }
    // Has to be reached on each way out: a return added above would leave the ribbon without
    // repaints.
    setUpdatesEnabled(true);
}

void Ribbon::UpdateThemeMenu()
{
    // Both marks are derived from m_currentTheme, so this has to run after the theme has changed.
    m_themeAzure->setChecked(m_currentTheme == RibbonThemeAzure);
    m_themeSilver->setChecked(m_currentTheme == RibbonThemeSilver);
}

void Ribbon::AaptFieldFinished()
{
    // The box below takes the focus, which ends the editing a second time.
    if (m_checkingAapt || !m_editAapt->isModified())
        return;
    // Blanks around a pasted path are dropped before the check, though the field itself keeps
    // them.
    const QString text = m_editAapt->text().trimmed();
    // A relative path passes if it names a file from the current directory, and it is stored as an
    // absolute one. A field the user has emptied fails the check and gets the message.
    if (QFileInfo(text).isFile()) {
        m_editAapt->setModified(false);
        Guarded(this, [&] { m_settings.SetAaptLocation(QFileInfo(text).absoluteFilePath()); });
        return;
    }
    // Resets the flag when the function ends, by whatever way. The field stays marked as modified,
    // so the entry is checked again the next time editing ends.
    const QScopedValueRollback checking(m_checkingAapt, true);
    CurrentPrompt().Error(this, tr("Error"), tr(AaptInvalidText));
    // The field may be hidden by now, for instance after a change of tab; then it is not given the
    // focus.
    if (m_editAapt->isVisible()) {
        m_editAapt->setFocus();
        m_editAapt->selectAll();
    }
}

void Ribbon::ChooseAaptLocation()
{
    const QString chosen =
        CurrentPrompt().OpenFileName(this, tr(AaptChooserCaption), QFileInfo(m_editAapt->text()).absolutePath(),
                              tr("aapt executable (aapt aapt.exe)"));
    // An empty name means the dialog was cancelled; the setting and the field then stay as they
    // are.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    const QString path = QFileInfo(chosen).absoluteFilePath();
    Guarded(this, [&] { m_settings.SetAaptLocation(path); });
    // Shows the absolute path that was passed to the settings. Clearing the modified flag
    // afterwards keeps AaptFieldFinished from checking and storing it a second time.
    m_editAapt->setText(path);
    m_editAapt->setModified(false);
}

bool Ribbon::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_editDefaultDir) {
            // Runs the same action as the Choose button, so a disabled action does nothing here
            // either.
            m_chooseFolder->trigger();
            // Consumes the double-click, so the field does not also select the word under the
            // pointer.
            return true;
        }
        if (watched == m_editAapt) {
            ChooseAaptLocation();
            return true;
        }
    }
    // Other events of the watched fields go on as usual, so typing and single clicks are
    // unaffected.
    return QWidget::eventFilter(watched, event);
}
