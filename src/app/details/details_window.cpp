/*
 * Shows one catalogued app in a dialog that keeps its own copy of the record, from which the
 * controls, links and outgoing signals are fed. ShowApp stores the record, FillControls writes it
 * out and adds the stored store details and the icon, and UpdateNavigation matches the buttons to
 * the list's selection. Buttons and keys move that shared selection through Navigate and then read
 * the record back from it. Fetching, screenshots and renaming are left to the owner by signal.
 * Window position and QR choice are restored just before the dialog appears and saved just before
 * it hides.
 */
#include "details/details_window.h"

#include "catalogue/app_columns.h"
#include "catalogue/icon_store.h"
#include "common/app_selection.h"
#include "common/guard.h"
#include "common/palette_colors.h"
#include "common/prompt.h"
#include "details/description_view.h"
#include "details/qr_code.h"
#include "image_scaling.h"
#include "common/window_position.h"
#include "settings/settings.h"
#include "store/store_details.h"
#include "store/http_client.h"
#include "store/store_page.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

// The store link: looks and acts like a link, with its own context menu.
class LinkLabel : public QLabel
{
public:
    LinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent) { FollowLinkColor(); }
    std::function<void()> Clicked;

protected:
    // In the desktop's link colour where it reads, also after the desktop's palette changes.
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // Setting the palette raises PaletteChange again; without the flag the label would answer
        // its own change and recurse.
        if (event->type() == QEvent::PaletteChange && !m_colouring)
            FollowLinkColor();
    }
    void enterEvent(QEnterEvent *event) override
    {
        SetUnderline(true);
        QLabel::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        SetUnderline(false);
        QLabel::leaveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the label does not count, so a press can be cancelled by dragging
        // away. Clicked is tested because calling an empty std::function throws.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && Clicked)
            Clicked();
        QLabel::mouseReleaseEvent(event);
    }

private:
    void FollowLinkColor()
    {
        // Set for the length of this call, as setPalette delivers its change event before it
        // returns; the rollback clears the flag on leaving.
        const QScopedValueRollback colouring(m_colouring, true);
        // Taken from the parent because the label's own palette still holds the colour set last
        // time and would hide a change of the desktop's.
        QPalette colors = parentWidget() ? parentWidget()->palette() : palette();
        // With the mask cleared, only the WindowText set next counts as the label's own; its other
        // colours go on being inherited from the parent.
        colors.setResolveMask(0);
        colors.setColor(QPalette::WindowText, LinkTextColor(colors));
        setPalette(colors);
    }
    bool m_colouring = false;

    void SetUnderline(bool on)
    {
        QFont f = font();
        f.setUnderline(on);
        setFont(f);
    }
};

namespace {

// Read-only rather than disabled, so that the text can still be selected and copied. The parent
// owns the edit.
QLineEdit *ReadOnlyEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    return edit;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Buttons in a QDialog are auto-default, so Enter pressed in a field would otherwise click one
    // of them.
    button->setAutoDefault(false);
    return button;
}

QString CategoryText(const AppRow &app)
{
    // Both parts or nothing: "Game" and "Puzzle" give "Game - Puzzle", while "Game" alone gives an
    // empty text.
    if (app.PlayMainCategory.isEmpty() || app.PlaySubCategory.isEmpty())
        return {};
    return app.PlayMainCategory + QStringLiteral(" - ") + app.PlaySubCategory;
}

// Numbers in the user's locale, as the list shows them.
QString RatingText(const AppRow &app)
{
    // In an English locale a value of 4.5 with 1200 votes gives "4.5 (1,200 Votes)". A missing
    // value leaves out the number, and a missing or zero count leaves out the votes; with neither
    // the text is empty.
    const QLocale locale;
    QString text = app.PlayRatingValue ? locale.toString(*app.PlayRatingValue, 'f', 1) : QString();
    if (app.PlayRatingCount && *app.PlayRatingCount > 0)
        text += QCoreApplication::translate("DetailsWindow", " (%1 Votes)").arg(locale.toString(*app.PlayRatingCount));
    return text;
}



} // namespace

// The four services are kept as references and not owned, so they must outlive the dialog. The
// owner widget becomes the Qt parent and deletes it.
DetailsWindow::DetailsWindow(QWidget *owner, StoreDetails &play, IconStore &icons,
                           Settings &settings, AppSelection &selection)
    : QDialog(owner), m_play(play), m_icons(icons), m_settings(settings), m_selection(selection)
{
    setObjectName(QStringLiteral("FormAppInfo"));
    setWindowTitle(tr("App Info"));
    setModal(false);
    // Must come first: the minimum size below is computed from the finished layout, and the filter
    // loop reaches only controls that exist by then.
    BuildControls();
    // Never smaller than its controls need: a stored or default size from a smaller
    // window would squash the fields.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(767, 368)));
    // Home and End would move the cursor of a read-only edit: the dialog takes its keys
    // before any control does. Menus are windows of their own and keep their keys.
    installEventFilter(this);
    // The search goes through all levels, so edits inside the group boxes are reached too. A
    // control created after this loop would keep Home and End for itself unless it is given the
    // filter as well.
    for (QWidget *child : findChildren<QWidget *>())
        if (!qobject_cast<QMenu *>(child) && !qobject_cast<QMenu *>(child->window()))
            child->installEventFilter(this);
}

// Runs once, from the constructor. It creates the controls group by group, lays them out, builds
// the two menus and connects the signals last, when the widgets they name exist. The widgets have
// the dialog or one of its groups as ancestor, so Qt deletes them and the member pointers own
// nothing.
void DetailsWindow::BuildControls()
{
    auto *apkGroup = new QGroupBox(tr("APK Information"), this);
    auto *apkForm = new QFormLayout(apkGroup);
    m_editAppLabel = ReadOnlyEdit(apkGroup, "EditAppLabel");
    m_editAppVersion = ReadOnlyEdit(apkGroup, "EditAppVersion");
    m_editPackageName = ReadOnlyEdit(apkGroup, "EditPackageName");
    m_editAppRevision = ReadOnlyEdit(apkGroup, "EditAppRevision");
    m_checkBoxWidget = new QCheckBox(tr("Widget"), apkGroup);
    m_checkBoxWidget->setObjectName(QStringLiteral("CheckBoxWidget"));
    m_checkBoxWallpaper = new QCheckBox(tr("Wallpaper"), apkGroup);
    m_checkBoxWallpaper->setObjectName(QStringLiteral("CheckBoxWallpaper"));
    apkForm->addRow(tr("App Name:"), m_editAppLabel);
    apkForm->addRow(tr("Version:"), m_editAppVersion);
    apkForm->addRow(tr("Package Name:"), m_editPackageName);
    apkForm->addRow(tr("Revision:"), m_editAppRevision);
    m_editVersionCode = ReadOnlyEdit(apkGroup, "EditVersionCode");
    m_editSdk = ReadOnlyEdit(apkGroup, "EditSdk");
    m_editAbis = ReadOnlyEdit(apkGroup, "EditAbis");
    m_editPermissions = ReadOnlyEdit(apkGroup, "EditPermissions");
    m_checkBoxDebuggable = new QCheckBox(tr("Debuggable"), apkGroup);
    m_checkBoxDebuggable->setObjectName(QStringLiteral("CheckBoxDebuggable"));
    apkForm->addRow(tr("Version Code:"), m_editVersionCode);
    apkForm->addRow(tr("Min / Target SDK:"), m_editSdk);
    apkForm->addRow(tr("ABIs:"), m_editAbis);
    apkForm->addRow(tr("Permissions:"), m_editPermissions);
    auto *flags = new QHBoxLayout;
    flags->addWidget(m_checkBoxWidget);
    flags->addWidget(m_checkBoxWallpaper);
    flags->addWidget(m_checkBoxDebuggable);
    flags->addStretch();
    apkForm->addRow(flags);

    auto *fileGroup = new QGroupBox(tr("File Information"), this);
    auto *fileForm = new QFormLayout(fileGroup);
    m_editFileName = ReadOnlyEdit(fileGroup, "EditFileName");
    m_editFilePath = ReadOnlyEdit(fileGroup, "EditFilePath");
    m_editFileSize = ReadOnlyEdit(fileGroup, "EditFileSize");
    fileForm->addRow(tr("File Name:"), m_editFileName);
    fileForm->addRow(tr("File Path:"), m_editFilePath);
    fileForm->addRow(tr("File Size:"), m_editFileSize);
    // The whole signer, to be copied: a short one tells too little to compare by.
    m_editSigner = ReadOnlyEdit(fileGroup, "EditSigner");
    m_editSignature = ReadOnlyEdit(fileGroup, "EditSignature");
    fileForm->addRow(tr("Signer:"), m_editSigner);
    fileForm->addRow(tr("Signature:"), m_editSignature);

    auto *playGroup = new QGroupBox(tr("Google Play Store"), this);
    auto *playLayout = new QVBoxLayout(playGroup);
    m_buttonGetPlayInfo = Button(playGroup, "ButtonGetPlayInfo", tr("&Get Information..."));
    m_buttonScreenshots = Button(playGroup, "ButtonScreenshots", tr("&Screenshots"));
    auto *playButtons = new QHBoxLayout;
    playButtons->addWidget(m_buttonGetPlayInfo);
    playButtons->addWidget(m_buttonScreenshots);
    playButtons->addStretch();
    playLayout->addLayout(playButtons);
    m_labelDate = new QLabel(tr("Last Retrieved on:"), playGroup);
    m_labelDate->setObjectName(QStringLiteral("LabelDate"));
    m_labelDateRetrieved = new QLabel(tr("Never"), playGroup);
    m_labelDateRetrieved->setObjectName(QStringLiteral("LabelDateRetrieved"));
    // A label guesses by default whether its text is markup; plain text shows it exactly as given.
    m_labelDateRetrieved->setTextFormat(Qt::PlainText);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(m_labelDate);
    dateRow->addWidget(m_labelDateRetrieved);
    dateRow->addStretch();
    playLayout->addLayout(dateRow);
    m_labelURL = new LinkLabel(tr("Open Google Play Store"), playGroup);
    m_labelURL->setObjectName(QStringLiteral("LabelURL"));
    m_labelURL->setTextFormat(Qt::PlainText);
    m_labelURL->setCursor(Qt::PointingHandCursor);
    m_displayQR = new QCheckBox(tr("Display &QR Code"), playGroup);
    m_displayQR->setObjectName(QStringLiteral("DisplayQR"));
    auto *linkRow = new QHBoxLayout;
    linkRow->addWidget(m_labelURL);
    linkRow->addStretch();
    linkRow->addWidget(m_displayQR);
    playLayout->addLayout(linkRow);
    auto *playForm = new QFormLayout;
    m_editAppPlayLabel = ReadOnlyEdit(playGroup, "EditAppPlayLabel");
    m_editAppPlayVersion = ReadOnlyEdit(playGroup, "EditAppPlayVersion");
    m_editAppPlayCategory = ReadOnlyEdit(playGroup, "EditAppPlayCategory");
    m_editAppPlayPrice = ReadOnlyEdit(playGroup, "EditAppPlayPrice");
    m_editAppPlayInstalls = ReadOnlyEdit(playGroup, "EditAppPlayInstalls");
    m_editAppPlayRating = ReadOnlyEdit(playGroup, "EditAppPlayRating");
    m_editAppPlayDeveloper = ReadOnlyEdit(playGroup, "EditAppPlayDeveloper");
    m_editAppPlayUpdated = ReadOnlyEdit(playGroup, "EditAppPlayUpdated");
    m_editAppPlayContentRating = ReadOnlyEdit(playGroup, "EditAppPlayContentRating");
    playForm->addRow(tr("App Name:"), m_editAppPlayLabel);
    playForm->addRow(tr("Latest Version:"), m_editAppPlayVersion);
    playForm->addRow(tr("Category:"), m_editAppPlayCategory);
    playForm->addRow(tr("Price:"), m_editAppPlayPrice);
    playForm->addRow(tr("Installs:"), m_editAppPlayInstalls);
    playForm->addRow(tr("Rating:"), m_editAppPlayRating);
    playForm->addRow(tr("Developer:"), m_editAppPlayDeveloper);
    playForm->addRow(tr("Updated on:"), m_editAppPlayUpdated);
    playForm->addRow(tr("Content Rating:"), m_editAppPlayContentRating);
    playLayout->addLayout(playForm);
    playLayout->addStretch();

    m_imageIcon = new QLabel(this);
    m_imageIcon->setObjectName(QStringLiteral("ImageIcon"));
    m_imageIcon->setAlignment(Qt::AlignCenter);
    // One pixel more than IconFitSize, 91 against 90, so a fitted icon is not cut. The fixed size
    // keeps the side column still when apps have icons of different shapes or none.
    m_imageIcon->setFixedSize(IconBoxSize, IconBoxSize);
    m_buttonFirst = Button(this, "ButtonFirst", tr("&First"));
    m_buttonPrev = Button(this, "ButtonPrev", tr("&Prev"));
    m_buttonNext = Button(this, "ButtonNext", tr("&Next"));
    m_buttonLast = Button(this, "ButtonLast", tr("&Last"));
    m_buttonRenameFile = Button(this, "ButtonRenameFile", tr("&Rename..."));
    auto *side = new QVBoxLayout;
    side->addWidget(m_imageIcon, 0, Qt::AlignHCenter);
    side->addSpacing(8);
    for (QPushButton *b : {m_buttonFirst, m_buttonPrev, m_buttonNext, m_buttonLast})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(m_buttonRenameFile);

    auto *descGroup = new QGroupBox(tr("Google Play App Description"), this);
    auto *descLayout = new QVBoxLayout(descGroup);
    m_appDescription = new DescriptionView(descGroup);
    m_appDescription->setObjectName(QStringLiteral("AppDescription"));
    // Room for a few lines of the description also at the smallest window size.
    m_appDescription->setMinimumHeight(110);
    descLayout->addWidget(m_appDescription);

    auto *left = new QVBoxLayout;
    left->addWidget(apkGroup);
    left->addWidget(fileGroup);
    left->addStretch();
    auto *top = new QHBoxLayout;
    // Equal stretch shares the width between the package side and the store group; the column with
    // icon and buttons takes only what it needs.
    top->addLayout(left, 1);
    top->addWidget(playGroup, 1);
    top->addLayout(side);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    // The only stretch in this column, so height gained by enlarging the window goes to the
    // description.
    main->addWidget(descGroup, 1);

    m_popupMenuLabelURL = new QMenu(this);
    m_popupMenuLabelURL->setObjectName(QStringLiteral("PopupMenuLabelURL"));
    QAction *linkOpen = m_popupMenuLabelURL->addAction(tr("&Open in Browser"));
    QAction *linkCopy = m_popupMenuLabelURL->addAction(tr("&Copy URL"));
    m_popupMenuAppDescURL = new QMenu(this);
    m_popupMenuAppDescURL->setObjectName(QStringLiteral("PopupMenuAppDescURL"));
    // These actions are kept as members because DescriptionMenu switches them on and off each time
    // the menu opens. The store link's menu needs no such state.
    m_menuDescOpen = m_popupMenuAppDescURL->addAction(tr("&Open in Browser"));
    m_menuDescCopyUrl = m_popupMenuAppDescURL->addAction(tr("&Copy URL"));
    m_menuDescCopyText = m_popupMenuAppDescURL->addAction(tr("Copy &Selected Text"));

    // Each button passes the selection step as a member function pointer, so the four share the
    // checks and the refresh in Navigate.
    connect(m_buttonFirst, &QPushButton::clicked, this, [this] { Navigate(&AppSelection::SelectFirstApp); });
    connect(m_buttonPrev, &QPushButton::clicked, this, [this] { Navigate(&AppSelection::SelectPreviousApp); });
    connect(m_buttonNext, &QPushButton::clicked, this, [this] { Navigate(&AppSelection::SelectNextApp); });
    connect(m_buttonLast, &QPushButton::clicked, this, [this] { Navigate(&AppSelection::SelectLastApp); });
    connect(m_buttonGetPlayInfo, &QPushButton::clicked, this, &DetailsWindow::GetInformation);
    connect(m_buttonScreenshots, &QPushButton::clicked, this, &DetailsWindow::OpenScreenshots);
    // The record is read at the click, not when connecting, so the signal carries the app shown at
    // that moment.
    connect(m_buttonRenameFile, &QPushButton::clicked, this, [this] { emit RenameRequested(m_app); });
    // The flags show the package; the user cannot change them.
    connect(m_checkBoxWidget, &QCheckBox::clicked, this, [this] { m_checkBoxWidget->setChecked(m_app.Widget); });
    // A click has already toggled the box when this runs, so the record's value is put back. It
    // has to be clicked: that signal is not emitted by setChecked, so neither FillControls nor
    // this handler sets it off.
    connect(m_checkBoxDebuggable, &QCheckBox::clicked, this,
            [this] { m_checkBoxDebuggable->setChecked(m_app.Debuggable); });
    connect(m_checkBoxWallpaper, &QCheckBox::clicked, this, [this] { m_checkBoxWallpaper->setChecked(m_app.Wallpaper); });
    // Here toggled is right, since it also fires when RestoreState changes the box by code, and
    // the picture then follows.
    connect(m_displayQR, &QCheckBox::toggled, this, [this] { ShowIconOrQr(); });

    m_labelURL->Clicked = [this] { CurrentPrompt().OpenUrl(StoreLink(m_app.PackageName)); };
    m_labelURL->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the label's own coordinates, while a popup is placed in screen
    // coordinates.
    connect(m_labelURL, &QLabel::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popupMenuLabelURL->popup(m_labelURL->mapToGlobal(pos)); });
    connect(linkOpen, &QAction::triggered, this, [this] { CurrentPrompt().OpenUrl(StoreLink(m_app.PackageName)); });
    connect(linkCopy, &QAction::triggered, this, [this] { CurrentPrompt().SetClipboardText(StoreLink(m_app.PackageName)); });

    connect(m_appDescription, &DescriptionView::LinkActivated, this, &DetailsWindow::OpenLink);
    // An empty target, sent when the pointer leaves a link, clears the tooltip again.
    connect(m_appDescription, &DescriptionView::LinkHovered, this,
            [this](const QString &target) { m_appDescription->setToolTip(target); });
    connect(m_appDescription, &DescriptionView::ContextMenuRequestedAt, this, &DetailsWindow::DescriptionMenu);
    // Uses the link noted when the menu opened; by now the pointer is over the menu and no longer
    // on the link.
    connect(m_menuDescOpen, &QAction::triggered, this, [this] { OpenLink(m_menuLink); });
    connect(m_menuDescCopyUrl, &QAction::triggered, this, [this] { CurrentPrompt().SetClipboardText(m_menuLink); });
    // A cursor's selected text separates paragraphs with U+2029, which other programs may not show
    // as a line break, so it is copied as a newline.
    connect(m_menuDescCopyText, &QAction::triggered, this,
            [this] { CurrentPrompt().SetClipboardText(m_appDescription->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n')); });
}

QString DetailsWindow::StoreLink(const QString &packageName)
{
    return QStringLiteral("https://") + QLatin1String(StoreHost) + QStringLiteral("/store/apps/details?id=") + packageName;
}

// On an Android device the market scheme is handled by the store app, so scanning the code leads
// to the app's entry there rather than to a web page.
QString DetailsWindow::MarketLink(const QString &packageName)
{
    return QStringLiteral("market://details?id=") + packageName;
}

void DetailsWindow::ShowApp(const AppRow &app)
{
    // The copy comes first, as both calls below read m_app and not the argument.
    m_app = app;
    FillControls();
    UpdateNavigation();
}

void DetailsWindow::SelectionChanged()
{
    // A hidden dialog skips the work of reading store details and icon for each move in the list.
    // It therefore keeps its old record, and setVisible does not reload it: call ShowApp when
    // opening the dialog for another app.
    if (isVisible())
        ShowSelected();
}

void DetailsWindow::ShowSelected()
{
    // With nothing selected the last record stays on display and only the buttons are brought up
    // to date.
    if (const std::optional<AppRow> app = m_selection.SelectedApp())
        ShowApp(*app);
    else
        UpdateNavigation();
}

// Works in two stages: first what the record itself holds, then what must be read from the store
// details and the icon store. Needs m_app to be set, and ends with the picture because that
// depends on both the record and the icon.
void DetailsWindow::FillControls()
{
    m_editAppLabel->setText(m_app.Label);
    m_editAppVersion->setText(m_app.Version);
    m_editPackageName->setText(m_app.PackageName);
    m_editAppRevision->setText(QString::number(m_app.Revision));
    m_checkBoxWidget->setChecked(m_app.Widget);
    m_checkBoxWallpaper->setChecked(m_app.Wallpaper);
    m_editFileName->setText(m_app.FileName);
    m_editFilePath->setText(m_app.FilePath);
    m_editFileSize->setText(FileSizeToText(m_app.FileSize));
    m_editVersionCode->setText(AppCellText(m_app, AppColumn::VersionCode));
    const QString minSdk = AppCellText(m_app, AppColumn::MinSdk);
    const QString targetSdk = AppCellText(m_app, AppColumn::TargetSdk);
    // "21" and "34" give "21 / 34". The separator stays when just one is known, so " / 34" still
    // tells that 34 is the target; with neither the field is empty.
    m_editSdk->setText(minSdk.isEmpty() && targetSdk.isEmpty() ? QString() : minSdk + QStringLiteral(" / ") + targetSdk);
    m_editAbis->setText(AppCellText(m_app, AppColumn::Abis));
    m_editPermissions->setText(m_app.Permissions.join(QStringLiteral(", ")));
    // The joined list is often wider than the field, so the tooltip offers the permissions as
    // well.
    m_editPermissions->setToolTip(AppCellToolTip(m_app, AppColumn::Permissions));
    m_checkBoxDebuggable->setChecked(m_app.Debuggable);
    m_editSigner->setText(m_app.Signer);
    m_editSignature->setText(m_app.SigningSchemes);
    m_editAppPlayLabel->setText(m_app.PlayLabel);
    m_editAppPlayVersion->setText(m_app.PlayCurrentVersion);
    m_editAppPlayInstalls->setText(m_app.PlayInstalls);
    m_editAppPlayCategory->setText(CategoryText(m_app));
    m_editAppPlayRating->setText(RatingText(m_app));
    m_editAppPlayPrice->setText(PriceText(m_app.PlayPrice));
    // setText leaves the cursor at the end, and a text longer than its field would show its tail;
    // position 0 brings the beginning into view.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->setCursorPosition(0);

    // Declared outside the guarded call because the lines after it use them. If a read is cut
    // short, those that follow it keep their starting values, such as an empty description or a
    // null icon, rather than data of the app shown before.
    QString description;
    QImage icon;
    StoreDetails::StoreMaker maker;
    Guarded(this, [&] {
        description = DecodeHtmlEntities(m_play.GetStoreInfoDescription(m_app.PackageName));
        maker = m_play.GetStoreMaker(m_app.PackageName);
        icon = DecodeToFit(m_icons.LoadIcon(m_app.PackageName), false, IconFitSize, IconFitSize);
    });
    m_editAppPlayDeveloper->setText(maker.Developer);
    // Updated counts seconds since 1970. Zero or less means there is no date and leaves the field
    // empty, where converting it would show a day around 1 January 1970. The day is that of the
    // local time zone.
    m_editAppPlayUpdated->setText(maker.Updated > 0 ? QLocale().toString(QDateTime::fromSecsSinceEpoch(maker.Updated).date(),
                                                                         QLocale::ShortFormat)
                                                    : QString());
    m_editAppPlayContentRating->setText(maker.ContentRating);
    m_labelDateRetrieved->setText(maker.Retrieved.isValid()
                                      ? QLocale().toString(maker.Retrieved.toLocalTime(), QLocale::ShortFormat)
                                      : tr("Never"));
    // These three are filled after the loop above has run, so their cursors are moved back
    // separately.
    for (QLineEdit *edit : {m_editAppPlayDeveloper, m_editAppPlayUpdated, m_editAppPlayContentRating})
        edit->setCursorPosition(0);
    m_appDescription->ShowDescription(description);
    // Kept so that switching the QR code off can bring the icon back without loading it again. It
    // must be stored before ShowIconOrQr, which draws from it.
    m_icon = icon;
    ShowIconOrQr();
}

// Draws the side picture from the check box, the record and the kept icon. It is called both for a
// new record and when the box is toggled, so the code always belongs to the app in m_app.
void DetailsWindow::ShowIconOrQr()
{
    if (m_displayQR->isChecked()) {
        const QImage code = MakeQrCodeImage(MarketLink(m_app.PackageName), IconBoxSize);
        // Shown as drawn, module for module: scaling would blur the code.
        m_imageIcon->setFixedSize(std::max(IconBoxSize, code.width()), std::max(IconBoxSize, code.height()));
        m_imageIcon->setPixmap(QPixmap::fromImage(code));
    } else {
        // Takes the box back to 91 pixels, since a larger code may have widened it.
        m_imageIcon->setFixedSize(IconBoxSize, IconBoxSize);
        // An empty pixmap wipes the previous app's picture when this one has no icon.
        m_imageIcon->setPixmap(m_icon.isNull() ? QPixmap() : QPixmap::fromImage(m_icon));
    }
}

void DetailsWindow::UpdateNavigation()
{
    const bool any = m_selection.HasApps();
    // An empty list counts as being at both ends, which disables all four buttons.
    const bool first = !any || m_selection.IsFirstAppSelected();
    const bool last = !any || m_selection.IsLastAppSelected();
    m_buttonFirst->setEnabled(!first);
    m_buttonPrev->setEnabled(!first);
    m_buttonNext->setEnabled(!last);
    m_buttonLast->setEnabled(!last);
    // Built from m_app, so a new record must be stored before this runs.
    m_labelURL->setToolTip(StoreLink(m_app.PackageName));
}

void DetailsWindow::Navigate(void (AppSelection::*step)())
{
    // Returns before the step, so the selection is not asked to move when there is nothing to move
    // to.
    if (!m_selection.HasApps())
        return;
    (m_selection.*step)();
    // Reads the record straight back from the selection, so the dialog is right even when no
    // SelectionChanged call follows the step.
    ShowSelected();
}

void DetailsWindow::GetInformation()
{
    if (m_app.PackageName.isEmpty())
        return;
    // Relies on a direct connection: the handler has finished the fetch when emit returns, so the
    // next line reads the new details. A queued connection would show the old ones again.
    emit FetchRequested(m_app.PackageName);
    ShowSelected();
}

void DetailsWindow::OpenScreenshots()
{
    // Without stored links the viewer would have nothing to show: fetch the store page first.
    bool hasLinks = true;
    // An empty package name skips the query and leaves hasLinks true, so the request goes out
    // without a fetch. A query that fails ends here, before any fetch or viewer.
    if (!m_app.PackageName.isEmpty() && !Guarded(this, [&] { hasLinks = m_play.HasScreenshotLinks(m_app.PackageName); }))
        return;
    if (!hasLinks)
        GetInformation();
    // After a fetch m_app may have been replaced by ShowSelected, so the signal carries the record
    // as it is shown now.
    emit ScreenshotsRequested(m_app);
}

// Clicks in the description and the menu's open action both come through here. A refused target is
// dropped without a message; copying a link does not pass this check.
void DetailsWindow::OpenLink(const QString &target)
{
    // Store text decides these links: only web addresses reach the browser.
    if (IsWebLink(target))
        CurrentPrompt().OpenUrl(target);
}

void DetailsWindow::DescriptionMenu(const QPoint &viewportPos, const QPoint &globalPos)
{
    // Stored in a member because popup returns at once and the chosen action runs later. Off a
    // link it is empty, which disables the two link actions below.
    m_menuLink = m_appDescription->LinkAt(viewportPos);
    m_menuDescCopyText->setEnabled(m_appDescription->textCursor().hasSelection());
    m_menuDescOpen->setEnabled(!m_menuLink.isEmpty());
    m_menuDescCopyUrl->setEnabled(!m_menuLink.isEmpty());
    m_popupMenuAppDescURL->popup(globalPos);
}

// Sees keys before the control they are meant for; returning true keeps them from it.
bool DetailsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Keys with a modifier stay with the control, so Shift+End still selects to the end of a
    // field. The keypad flag is let through, as Home on the numeric keypad carries it and should
    // navigate too.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QDialog::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Home:
        // The key is swallowed even when the button is disabled, so at the first app Home does not
        // suddenly move a cursor or scroll the description. The other three keys work the same
        // way.
        if (m_buttonFirst->isEnabled())
            m_buttonFirst->click();
        return true;
    case Qt::Key_PageUp:
        if (m_buttonPrev->isEnabled())
            m_buttonPrev->click();
        return true;
    case Qt::Key_PageDown:
        if (m_buttonNext->isEnabled())
            m_buttonNext->click();
        return true;
    case Qt::Key_End:
        if (m_buttonLast->isEnabled())
            m_buttonLast->click();
        return true;
    case Qt::Key_Escape:
        // Calls the override below, so leaving by Escape saves the state too.
        reject();
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void DetailsWindow::setVisible(bool visible)
{
    // Only on the change from hidden to shown: a further show request must not throw a window the
    // user has moved back to its stored place. It runs before the base call, so the window appears
    // where it belongs instead of jumping there.
    if (visible && !isVisible())
        RestoreState();
    QDialog::setVisible(visible);
    if (visible)
        UpdateNavigation();
}

void DetailsWindow::reject()
{
    // Saved before the base call hides the window, while its position is still the one on screen.
    // QDialog's close event also ends in reject, so the title bar's close button saves as well; a
    // call on a hidden dialog does not.
    if (isVisible())
        SaveState();
    QDialog::reject();
}

void DetailsWindow::RestoreState()
{
    Guarded(this, [&] {
        // Restored whether or not positions are remembered. A changed value fires toggled, which
        // redraws the picture.
        m_displayQR->setChecked(m_settings.GetAppInfoDisplayQR());
        if (!m_settings.GetRememberWinPos() || !m_settings.HasAppInfoPosition()) {
            FitToScreen(*this);
            // Leaves only the lambda; the stored position is not loaded in this case.
            return;
        }
        ApplyWindowPosition(*this, m_settings.LoadAppInfoPosition(PrimaryScreenSize()));
    });
}

void DetailsWindow::SaveState()
{
    Guarded(this, [&] {
        // With remembering switched off, a position stored earlier is left as it is, not
        // overwritten; the QR choice is saved regardless.
        if (m_settings.GetRememberWinPos())
            m_settings.SaveAppInfoPosition(WindowPositionOf(*this));
        m_settings.SetAppInfoDisplayQR(m_displayQR->isChecked());
    });
}
