/*
 * Builds a dialog that shows one app record and keeps it in step with a shared selection. ShowApp
 * copies the record to m_app and refills the controls from it; the description and the icon are
 * read separately, by package name. Navigation buttons and keys move the shared selection and then
 * read the selected app back, so the dialog holds no list of its own. Fetching, screenshots and
 * renaming leave through signals; a fetch must be over when its signal returns. The window
 * position and the QR switch are restored before showing and saved before hiding.
 */
#include "details/form_appinfo.h"

#include "catalogue/datamodule_icons.h"
#include "common/app_selection.h"
#include "common/guard.h"
#include "common/prompt.h"
#include "details/description_view.h"
#include "details/qr_code.h"
#include "common/window_position.h"
#include "settings/datamodule_settings.h"
#include "store/datamodule_play.h"
#include "store/http_client.h"
#include "store/store_page.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

// The store link: looks and acts like a link, with its own context menu.
class TLinkLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // May stay empty; a click then does nothing, since calling an empty std::function would throw.
    std::function<void()> Clicked;

protected:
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
        // The press alone does nothing: releasing outside the label cancels the click, and a
        // right-click is left to the context menu.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && Clicked)
            Clicked();
        QLabel::mouseReleaseEvent(event);
    }

private:
    void SetUnderline(bool on)
    {
        QFont f = font();
        f.setUnderline(on);
        setFont(f);
    }
};

namespace {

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
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit would then
    // press one of them.
    button->setAutoDefault(false);
    return button;
}

// Needs both parts: "Games" and "Puzzle" give "Games - Puzzle", while one part alone gives an
// empty text rather than a dangling dash.
QString CategoryText(const TMainAppView &app)
{
    if (app.PlayMainCategory.isEmpty() || app.PlaySubCategory.isEmpty())
        return {};
    return app.PlayMainCategory + QStringLiteral(" - ") + app.PlaySubCategory;
}

// Numbers in the user's locale, as the list shows them.
QString RatingText(const TMainAppView &app)
{
    const QLocale locale;
    // Up to 15 significant digits without trailing zeros: in an English locale 4.5 with 1234 votes
    // becomes "4.5 (1,234 Votes)". A missing value or a count of zero simply leaves its part out.
    QString text = app.PlayRatingValue ? locale.toString(*app.PlayRatingValue, 'g', 15) : QString();
    if (app.PlayRatingCount && *app.PlayRatingCount > 0)
        text += QStringLiteral(" (") + locale.toString(*app.PlayRatingCount) + QStringLiteral(" Votes)");
    return text;
}



} // namespace

TFormAppInfo::TFormAppInfo(QWidget *owner, TDataModulePlay &play, TDataModuleIcons &icons,
                           TDataModuleSettings &settings, TAppSelection &selection)
    : QDialog(owner), m_play(play), m_icons(icons), m_settings(settings), m_selection(selection)
{
    setObjectName(QStringLiteral("FormAppInfo"));
    setWindowTitle(QStringLiteral("App Info"));
    setModal(false);
    setMinimumSize(767, 368);
    // Comes before the filters below: findChildren sees only widgets that already exist, and
    // eventFilter uses the navigation buttons without a null check.
    BuildControls();
    // Home and End would move the cursor of a read-only edit: the dialog takes its keys
    // before any control does. Menus are windows of their own and keep their keys.
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        if (!qobject_cast<QMenu *>(child) && !qobject_cast<QMenu *>(child->window()))
            child->installEventFilter(this);
}

// Runs once, from the constructor. Each widget gets a Qt parent that deletes it, so the member
// pointers own nothing; the object names let code outside look the widgets up.
void TFormAppInfo::BuildControls()
{
    auto *apkGroup = new QGroupBox(QStringLiteral("APK Information"), this);
    auto *apkForm = new QFormLayout(apkGroup);
    EditAppLabel = ReadOnlyEdit(apkGroup, "EditAppLabel");
    EditAppVersion = ReadOnlyEdit(apkGroup, "EditAppVersion");
    EditPackageName = ReadOnlyEdit(apkGroup, "EditPackageName");
    EditAppRevision = ReadOnlyEdit(apkGroup, "EditAppRevision");
    CheckBoxWidget = new QCheckBox(QStringLiteral("Widget"), apkGroup);
    CheckBoxWidget->setObjectName(QStringLiteral("CheckBoxWidget"));
    CheckBoxWallpaper = new QCheckBox(QStringLiteral("Wallpaper"), apkGroup);
    CheckBoxWallpaper->setObjectName(QStringLiteral("CheckBoxWallpaper"));
    apkForm->addRow(QStringLiteral("App Name:"), EditAppLabel);
    apkForm->addRow(QStringLiteral("Version:"), EditAppVersion);
    apkForm->addRow(QStringLiteral("Package Name:"), EditPackageName);
    apkForm->addRow(QStringLiteral("Revision:"), EditAppRevision);
    auto *flags = new QHBoxLayout;
    flags->addWidget(CheckBoxWidget);
    flags->addWidget(CheckBoxWallpaper);
    flags->addStretch();
    apkForm->addRow(flags);

    auto *fileGroup = new QGroupBox(QStringLiteral("File Information"), this);
    auto *fileForm = new QFormLayout(fileGroup);
    EditFileName = ReadOnlyEdit(fileGroup, "EditFileName");
    EditFilePath = ReadOnlyEdit(fileGroup, "EditFilePath");
    EditFileSize = ReadOnlyEdit(fileGroup, "EditFileSize");
    fileForm->addRow(QStringLiteral("File Name:"), EditFileName);
    fileForm->addRow(QStringLiteral("File Path:"), EditFilePath);
    fileForm->addRow(QStringLiteral("File Size:"), EditFileSize);

    auto *playGroup = new QGroupBox(QStringLiteral("Google Play Store"), this);
    auto *playLayout = new QVBoxLayout(playGroup);
    ButtonGetPlayInfo = Button(playGroup, "ButtonGetPlayInfo", QStringLiteral("Get Information"));
    ButtonScreenshots = Button(playGroup, "ButtonScreenshots", QStringLiteral("Screenshots"));
    auto *playButtons = new QHBoxLayout;
    playButtons->addWidget(ButtonGetPlayInfo);
    playButtons->addWidget(ButtonScreenshots);
    playButtons->addStretch();
    playLayout->addLayout(playButtons);
    LabelDate = new QLabel(QStringLiteral("Last Retrieved on:"), playGroup);
    LabelDate->setObjectName(QStringLiteral("LabelDate"));
    LabelDateRetrieved = new QLabel(QStringLiteral("Never"), playGroup);
    LabelDateRetrieved->setObjectName(QStringLiteral("LabelDateRetrieved"));
    LabelDateRetrieved->setTextFormat(Qt::PlainText);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(LabelDate);
    dateRow->addWidget(LabelDateRetrieved);
    dateRow->addStretch();
    playLayout->addLayout(dateRow);
    LabelURL = new TLinkLabel(QStringLiteral("Open Google Play Store"), playGroup);
    LabelURL->setObjectName(QStringLiteral("LabelURL"));
    LabelURL->setTextFormat(Qt::PlainText);
    LabelURL->setCursor(Qt::PointingHandCursor);
    {
        // A plain-text label is drawn in the WindowText colour, so the palette's link colour is
        // copied there to make it look like a link.
        QPalette p = LabelURL->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Link));
        LabelURL->setPalette(p);
    }
    DisplayQR = new QCheckBox(QStringLiteral("Display QR Code"), playGroup);
    DisplayQR->setObjectName(QStringLiteral("DisplayQR"));
    auto *linkRow = new QHBoxLayout;
    linkRow->addWidget(LabelURL);
    linkRow->addStretch();
    linkRow->addWidget(DisplayQR);
    playLayout->addLayout(linkRow);
    auto *playForm = new QFormLayout;
    EditAppPlayLabel = ReadOnlyEdit(playGroup, "EditAppPlayLabel");
    EditAppPlayVersion = ReadOnlyEdit(playGroup, "EditAppPlayVersion");
    EditAppPlayCategory = ReadOnlyEdit(playGroup, "EditAppPlayCategory");
    EditAppPlayPrice = ReadOnlyEdit(playGroup, "EditAppPlayPrice");
    EditAppPlayInstalls = ReadOnlyEdit(playGroup, "EditAppPlayInstalls");
    EditAppPlayRating = ReadOnlyEdit(playGroup, "EditAppPlayRating");
    playForm->addRow(QStringLiteral("App Name:"), EditAppPlayLabel);
    playForm->addRow(QStringLiteral("Latest Version:"), EditAppPlayVersion);
    playForm->addRow(QStringLiteral("Category:"), EditAppPlayCategory);
    playForm->addRow(QStringLiteral("Price:"), EditAppPlayPrice);
    playForm->addRow(QStringLiteral("Installs:"), EditAppPlayInstalls);
    playForm->addRow(QStringLiteral("Rating:"), EditAppPlayRating);
    playLayout->addLayout(playForm);
    playLayout->addStretch();

    ImageIcon = new QLabel(this);
    ImageIcon->setObjectName(QStringLiteral("ImageIcon"));
    ImageIcon->setAlignment(Qt::AlignCenter);
    // Fixed, so the column does not shift between apps with and without an icon.
    ImageIcon->setFixedSize(IconBoxSize, IconBoxSize);
    ButtonFirst = Button(this, "ButtonFirst", QStringLiteral("First"));
    ButtonPrev = Button(this, "ButtonPrev", QStringLiteral("Prev"));
    ButtonNext = Button(this, "ButtonNext", QStringLiteral("Next"));
    ButtonLast = Button(this, "ButtonLast", QStringLiteral("Last"));
    ButtonRenameFile = Button(this, "ButtonRenameFile", QStringLiteral("Rename"));
    auto *side = new QVBoxLayout;
    side->addWidget(ImageIcon, 0, Qt::AlignHCenter);
    side->addSpacing(8);
    for (QPushButton *b : {ButtonFirst, ButtonPrev, ButtonNext, ButtonLast})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(ButtonRenameFile);

    auto *descGroup = new QGroupBox(QStringLiteral("Google Play App Description"), this);
    auto *descLayout = new QVBoxLayout(descGroup);
    AppDescription = new TDescriptionView(descGroup);
    AppDescription->setObjectName(QStringLiteral("AppDescription"));
    descLayout->addWidget(AppDescription);

    auto *left = new QVBoxLayout;
    left->addWidget(apkGroup);
    left->addWidget(fileGroup);
    left->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(playGroup, 1);
    top->addLayout(side);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(descGroup, 1);

    PopupMenuLabelURL = new QMenu(this);
    PopupMenuLabelURL->setObjectName(QStringLiteral("PopupMenuLabelURL"));
    QAction *linkOpen = PopupMenuLabelURL->addAction(QStringLiteral("Open in Browser"));
    QAction *linkCopy = PopupMenuLabelURL->addAction(QStringLiteral("Copy URL"));
    PopupMenuAppDescURL = new QMenu(this);
    PopupMenuAppDescURL->setObjectName(QStringLiteral("PopupMenuAppDescURL"));
    MenuDescOpen = PopupMenuAppDescURL->addAction(QStringLiteral("Open in Browser"));
    MenuDescCopyUrl = PopupMenuAppDescURL->addAction(QStringLiteral("Copy URL"));
    MenuDescCopyText = PopupMenuAppDescURL->addAction(QStringLiteral("Copy Selected Text"));

    connect(ButtonFirst, &QPushButton::clicked, this, [this] { Navigate(&TAppSelection::SelectFirstApp); });
    connect(ButtonPrev, &QPushButton::clicked, this, [this] { Navigate(&TAppSelection::SelectPreviousApp); });
    connect(ButtonNext, &QPushButton::clicked, this, [this] { Navigate(&TAppSelection::SelectNextApp); });
    connect(ButtonLast, &QPushButton::clicked, this, [this] { Navigate(&TAppSelection::SelectLastApp); });
    connect(ButtonGetPlayInfo, &QPushButton::clicked, this, &TFormAppInfo::GetInformation);
    connect(ButtonScreenshots, &QPushButton::clicked, this, &TFormAppInfo::OpenScreenshots);
    // Reads m_app at the click, not at connection time. The record goes out by reference, so a
    // directly connected handler that calls ShowApp changes the very object it was given.
    connect(ButtonRenameFile, &QPushButton::clicked, this, [this] { emit RenameRequested(m_app); });
    // The flags show the package; the user cannot change them.
    connect(CheckBoxWidget, &QCheckBox::clicked, this, [this] { CheckBoxWidget->setChecked(m_app.Widget); });
    // Uses clicked rather than toggled: setChecked does not emit clicked, so neither this reset
    // nor FillControls calls the handler again.
    connect(CheckBoxWallpaper, &QCheckBox::clicked, this, [this] { CheckBoxWallpaper->setChecked(m_app.Wallpaper); });
    connect(DisplayQR, &QCheckBox::toggled, this, [this] { ShowIconOrQr(); });

    LabelURL->Clicked = [this] { Prompt().OpenUrl(StoreLink(m_app.PackageName)); };
    LabelURL->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LabelURL, &QLabel::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenuLabelURL->popup(LabelURL->mapToGlobal(pos)); });
    connect(linkOpen, &QAction::triggered, this, [this] { Prompt().OpenUrl(StoreLink(m_app.PackageName)); });
    connect(linkCopy, &QAction::triggered, this, [this] { Prompt().SetClipboardText(StoreLink(m_app.PackageName)); });

    connect(AppDescription, &TDescriptionView::LinkActivated, this, &TFormAppInfo::OpenLink);
    connect(AppDescription, &TDescriptionView::LinkHovered, this,
            [this](const QString &target) { AppDescription->setToolTip(target); });
    connect(AppDescription, &TDescriptionView::ContextMenuRequestedAt, this, &TFormAppInfo::DescriptionMenu);
    // popup returns before an action is chosen, so the link under the mouse was put in m_menuLink
    // by DescriptionMenu.
    connect(MenuDescOpen, &QAction::triggered, this, [this] { OpenLink(m_menuLink); });
    connect(MenuDescCopyUrl, &QAction::triggered, this, [this] { Prompt().SetClipboardText(m_menuLink); });
    // Qt joins the paragraphs of a selection with U+2029; other programs expect a line feed there.
    connect(MenuDescCopyText, &QAction::triggered, this,
            [this] { Prompt().SetClipboardText(AppDescription->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n')); });
}

QString TFormAppInfo::StoreLink(const QString &packageName)
{
    return QStringLiteral("https://") + QLatin1String(StoreHost) + QStringLiteral("/store/apps/details?id=") + packageName;
}

QString TFormAppInfo::MarketLink(const QString &packageName)
{
    return QStringLiteral("market://details?id=") + packageName;
}

void TFormAppInfo::ShowApp(const TMainAppView &app)
{
    m_app = app;
    FillControls();
    UpdateNavigation();
}

// Changes made while the dialog is hidden are passed over, and showing it again refreshes only the
// buttons. Whoever opens it must therefore call ShowApp for the right record.
void TFormAppInfo::SelectionChanged()
{
    if (isVisible())
        ShowSelected();
}

// With nothing selected the last record stays on display and only the buttons change.
void TFormAppInfo::ShowSelected()
{
    if (const std::optional<TMainAppView> app = m_selection.SelectedApp())
        ShowApp(*app);
    else
        UpdateNavigation();
}

void TFormAppInfo::FillControls()
{
    EditAppLabel->setText(m_app.Label);
    EditAppVersion->setText(m_app.Version);
    EditPackageName->setText(m_app.PackageName);
    EditAppRevision->setText(QString::number(m_app.Revision));
    CheckBoxWidget->setChecked(m_app.Widget);
    CheckBoxWallpaper->setChecked(m_app.Wallpaper);
    EditFileName->setText(m_app.FileName);
    EditFilePath->setText(m_app.FilePath);
    EditFileSize->setText(m_app.FileSizeText);
    EditAppPlayLabel->setText(m_app.PlayLabel);
    EditAppPlayVersion->setText(m_app.PlayCurrentVersion);
    EditAppPlayInstalls->setText(m_app.PlayInstalls);
    EditAppPlayCategory->setText(CategoryText(m_app));
    EditAppPlayRating->setText(RatingText(m_app));
    EditAppPlayPrice->setText(PriceText(m_app.PlayPrice));
    // setText leaves the cursor at the end, which scrolls a long path to its tail. Position 0
    // shows the start.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->setCursorPosition(0);

    // Without a valid date both labels are hidden, so the date of an earlier app cannot be seen.
    const bool dated = m_app.DateCreated.isValid();
    LabelDate->setVisible(dated);
    LabelDateRetrieved->setVisible(dated);
    if (dated)
        LabelDateRetrieved->setText(QLocale().toString(m_app.DateCreated.toLocalTime(), QLocale::ShortFormat));

    // Both start empty and are assigned to the controls after the guard: a failed read leaves a
    // blank rather than the previous app's data. If reading the description throws, the icon is
    // not read either.
    QString description;
    QImage icon;
    Guarded(this, [&] {
        description = DecodeHtmlEntities(m_play.GetStoreInfoDescription(m_app.PackageName));
        icon = m_icons.LoadIcon(m_app.PackageName, false, IconFitSize, IconFitSize);
    });
    AppDescription->clear();
    AppDescription->setHtml(description);
    // Kept so that switching the QR code off again needs no second read.
    m_icon = icon;
    ShowIconOrQr();
}

void TFormAppInfo::ShowIconOrQr()
{
    if (DisplayQR->isChecked()) {
        // A text that cannot be encoded gives a null image of width 0: the box then stays at 91
        // pixels and is empty.
        const QImage code = MakeQrCodeImage(MarketLink(m_app.PackageName), IconBoxSize);
        // Shown as drawn, module for module: scaling would blur the code.
        ImageIcon->setFixedSize(std::max(IconBoxSize, code.width()), std::max(IconBoxSize, code.height()));
        ImageIcon->setPixmap(QPixmap::fromImage(code));
    } else {
        ImageIcon->setFixedSize(IconBoxSize, IconBoxSize);
        ImageIcon->setPixmap(m_icon.isNull() ? QPixmap() : QPixmap::fromImage(m_icon));
    }
}

// An empty list counts as both first and last, which disables all four buttons without asking the
// selection for a position. At the first of several apps only Next and Last are enabled.
void TFormAppInfo::UpdateNavigation()
{
    const bool any = m_selection.HasApps();
    const bool first = !any || m_selection.IsFirstAppSelected();
    const bool last = !any || m_selection.IsLastAppSelected();
    ButtonFirst->setEnabled(!first);
    ButtonPrev->setEnabled(!first);
    ButtonNext->setEnabled(!last);
    ButtonLast->setEnabled(!last);
    LabelURL->setToolTip(StoreLink(m_app.PackageName));
}

// step is the selection method to run. The result is read back through ShowSelected, so the dialog
// is right whether or not the move also arrives by SelectionChanged.
void TFormAppInfo::Navigate(void (TAppSelection::*step)())
{
    if (!m_selection.HasApps())
        return;
    (m_selection.*step)();
    ShowSelected();
}

void TFormAppInfo::GetInformation()
{
    if (m_app.PackageName.isEmpty())
        return;
    // The handler must be connected directly and finish the fetch before it returns: ShowSelected
    // reads the record right after. It shows the app selected at that time, whatever the fetch did
    // to the list.
    emit FetchRequested(m_app.PackageName);
    ShowSelected();
}

void TFormAppInfo::OpenScreenshots()
{
    // Without stored links the viewer would have nothing to show: fetch the store page first.
    bool hasLinks = true;
    // hasLinks starts as true, so a record without a package name skips both the check and the
    // fetch. A failed check ends here, before any signal.
    if (!m_app.PackageName.isEmpty() && !Guarded(this, [&] { hasLinks = m_play.HasScreenshotLinks(m_app.PackageName); }))
        return;
    if (!hasLinks)
        GetInformation();
    // GetInformation may have replaced m_app through ShowSelected, so the viewer gets the
    // refreshed record. The signal is sent even if the fetch brought no links.
    emit ScreenshotsRequested(m_app);
}

void TFormAppInfo::OpenLink(const QString &target)
{
    // Store text decides these links: only web addresses reach the browser.
    if (IsWebLink(target))
        Prompt().OpenUrl(target);
}

// Needs the point in two forms: relative to the view for finding the link, and on the screen for
// placing the menu. An empty m_menuLink disables the two link actions.
void TFormAppInfo::DescriptionMenu(const QPoint &viewportPos, const QPoint &globalPos)
{
    m_menuLink = AppDescription->LinkAt(viewportPos);
    MenuDescCopyText->setEnabled(AppDescription->textCursor().hasSelection());
    MenuDescOpen->setEnabled(!m_menuLink.isEmpty());
    MenuDescCopyUrl->setEnabled(!m_menuLink.isEmpty());
    PopupMenuAppDescURL->popup(globalPos);
}

// Sees keys for the dialog and its children before they do. Returning true ends the event there;
// what is not handled goes on to the watched control.
bool TFormAppInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // The numeric keypad's flag is allowed, so its Home and End work as well. With Shift or Ctrl
    // the key goes to the control, which keeps Shift+End for selecting text.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QDialog::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Home:
        // The key is consumed even when the button is disabled; otherwise Home at the first app
        // would move an edit's cursor.
        if (ButtonFirst->isEnabled())
            ButtonFirst->click();
        return true;
    case Qt::Key_PageUp:
        if (ButtonPrev->isEnabled())
            ButtonPrev->click();
        return true;
    case Qt::Key_PageDown:
        if (ButtonNext->isEnabled())
            ButtonNext->click();
        return true;
    case Qt::Key_End:
        if (ButtonLast->isEnabled())
            ButtonLast->click();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// Restoring comes before the base call, so the window opens at its saved place instead of jumping
// there. A show on a visible dialog skips it and keeps where the user moved the window.
void TFormAppInfo::setVisible(bool visible)
{
    if (visible && !isVisible())
        RestoreState();
    QDialog::setVisible(visible);
    // The selection may have moved while the dialog was hidden.
    if (visible)
        UpdateNavigation();
}

// Escape and the window's close button both end up here, as QDialog's close event calls reject.
// The state is saved while the window still has its place on the screen.
void TFormAppInfo::reject()
{
    if (isVisible())
        SaveState();
    QDialog::reject();
}

// The QR switch is restored in any case, the position only if the user wants it remembered.
void TFormAppInfo::RestoreState()
{
    Guarded(this, [&] {
        DisplayQR->setChecked(m_settings.GetAppInfoDisplayQR());
        if (!m_settings.GetRememberWinPos())
            return;
        ApplyWindowPosition(*this, m_settings.LoadAppInfoPosition(PrimaryScreenSize()));
    });
}

void TFormAppInfo::SaveState()
{
    Guarded(this, [&] {
        if (m_settings.GetRememberWinPos())
            m_settings.SaveAppInfoPosition(WindowPositionOf(*this));
        m_settings.SetAppInfoDisplayQR(DisplayQR->isChecked());
    });
}
