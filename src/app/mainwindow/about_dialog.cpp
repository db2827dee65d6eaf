/*
 * Builds and runs the About box: icon, name and version, home page link, two read-only texts from
 * the resources, and the buttons. The constructor fills the labels through FormShow() before it
 * works out the sizes, because the size hints depend on their text. The link is a plain label, so
 * its hover, click and keys are handled in eventFilter(). A left press that reaches the dialog
 * itself closes the box.
 */
#include "mainwindow/about_dialog.h"

#include "common/app_icon.h"
#include "common/palette_colors.h"
#include "common/prompt.h"
#include "common/program_version.h"
#include "version.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A resource that cannot be opened gives an empty text, so the box still opens, with that memo
// blank.
QString ResourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QPlainTextEdit *NewMemo(const QString &name, const QString &text, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setPlainText(text);
    memo->setMinimumHeight(90);
    return memo;
}

} // namespace

// m_page must be declared before the controls that take it as parent, since members are
// initialised in the order of their declaration, whatever the order here.
AboutDialog::AboutDialog(QWidget *parent, const QString &homePage)
    : QDialog(parent)
    , m_page(new QFrame(this))
    , m_imageIcon(new QLabel(m_page))
    , m_labelPrgName(new QLabel(m_page))
    , m_labelURL(new QLabel(m_page))
    , m_memoLicences(NewMemo(QStringLiteral("MemoLicences"), LicenceText(), m_page))
    , m_memoAcknowledgements(NewMemo(QStringLiteral("MemoAcknowledgements"),
                                     ResourceText(QStringLiteral(":/about/acknowledgements.txt")), m_page))
    , m_buttonAboutQt(new QPushButton(tr("About &Qt"), m_page))
    , m_buttonClose(new QPushButton(tr("&Close"), this))
    , m_homePage(homePage.trimmed())
{
    setWindowTitle(tr("About"));
    setObjectName(QStringLiteral("FormAbout"));
    m_page->setObjectName(QStringLiteral("PageAbout"));
    m_imageIcon->setObjectName(QStringLiteral("ImageIcon"));
    m_labelPrgName->setObjectName(QStringLiteral("LabelPrgName"));
    m_labelURL->setObjectName(QStringLiteral("LabelURL"));
    m_buttonAboutQt->setObjectName(QStringLiteral("ButtonAboutQt"));
    m_buttonClose->setObjectName(QStringLiteral("ButtonClose"));

    // Clicks on the page and its controls must not reach the dialog, whose own
    // surface (the margin) closes it.
    m_page->setFrameShape(QFrame::StyledPanel);
    m_page->setAttribute(Qt::WA_NoMousePropagation);

    m_imageIcon->setAlignment(Qt::AlignCenter);
    // The pixel ratio keeps the icon sharp on scaled screens: at 2.0 the pixmap may hold 96 x 96
    // pixels and still takes up 48 x 48 in the layout.
    m_imageIcon->setPixmap(ApplicationIcon().pixmap(QSize(48, 48), devicePixelRatioF()));

    // Plain text shows a version or home page exactly as written, even if it holds characters that
    // look like markup.
    for (QLabel *label : {m_labelPrgName, m_labelURL}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
    }
    QFont bold = m_labelPrgName->font();
    bold.setBold(true);
    m_labelPrgName->setFont(bold);

    // The desktop's link colour where it reads on the page.
    QPalette link = m_labelURL->palette();
    link.setColor(QPalette::WindowText, LinkTextColor(link));
    m_labelURL->setPalette(link);
    m_labelURL->setCursor(Qt::PointingHandCursor);
    // Lets Tab reach the link; without focus it would never get the key presses that eventFilter()
    // handles.
    m_labelURL->setFocusPolicy(Qt::TabFocus);
    m_labelURL->setToolTip(tr("Open the home page in the browser"));
    m_labelURL->installEventFilter(this);

    // The acknowledgements are centred like the lines above them; the licence
    // keeps its own line breaks and indents, which centring would scramble.
    QTextOption centred = m_memoAcknowledgements->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    m_memoAcknowledgements->document()->setDefaultTextOption(centred);

    connect(m_buttonAboutQt, &QPushButton::clicked, this, [] { QApplication::aboutQt(); });
    connect(m_buttonClose, &QPushButton::clicked, this, &QDialog::accept);
    m_buttonClose->setDefault(true);

    auto *pageLayout = new QVBoxLayout(m_page);
    pageLayout->addWidget(m_imageIcon);
    pageLayout->addWidget(m_labelPrgName);
    pageLayout->addWidget(m_labelURL);
    pageLayout->addSpacing(4);
    // The two memos share the height 3 to 2, so 250 pixels between them become 150 for the licence
    // and 100 for the acknowledgements.
    pageLayout->addWidget(m_memoLicences, 3);
    pageLayout->addWidget(m_memoAcknowledgements, 2);
    pageLayout->addWidget(m_buttonAboutQt, 0, Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    // This margin, with the free strip beside the Close button, is the surface where a press
    // closes the box.
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_page);
    layout->addWidget(m_buttonClose, 0, Qt::AlignRight);

    FormShow();
    // The licence is long: the box may grow, never below its designed size,
    // and opens wide enough for the licence's lines not to wrap.
    setMinimumSize(QSize(406, 336).expandedTo(minimumSizeHint()));
    // expandedTo() takes the larger value in each direction, so the 0 leaves the height to the
    // other two sizes. A fit width of 600, a minimum of 406 x 336 and a hint of 500 x 420 open the
    // box at 600 x 420.
    resize(QSize(LicenceFitWidth(), 0).expandedTo(minimumSize()).expandedTo(sizeHint()));
}

// Measures the longest licence line in the memo's font and adds all that lies between it and the
// dialog's edges. Both layouts must be in place before the call, as their margins are read here.
int AboutDialog::LicenceFitWidth() const
{
    int longest = 0;
    const QFontMetrics metrics = m_memoLicences->fontMetrics();
    for (const QString &line : m_memoLicences->toPlainText().split(QLatin1Char('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    // Both document margins, both frame edges, room for a scroll bar and one spare character: with
    // 4, 1, 14 and 7 pixels that is 8 + 2 + 14 + 7 = 31.
    const int memoChrome = 2 * qRound(m_memoLicences->document()->documentMargin()) + 2 * m_memoLicences->frameWidth()
                           + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + metrics.averageCharWidth();
    const QMargins page = m_page->layout()->contentsMargins() + m_page->contentsMargins();
    const QMargins outer = layout()->contentsMargins();
    return longest + memoChrome + page.left() + page.right() + outer.left() + outer.right();
}

QString AboutDialog::BuiltInHomePage()
{
    return QStringLiteral(QUILLBOX_HOME_PAGE);
}

// Called while the constructor is still initialising its members, so it must not depend on them.
QString AboutDialog::LicenceText()
{
    return ResourceText(QStringLiteral(":/about/LICENSE"));
}

void AboutDialog::FormShow()
{
    // The catalogue store fills the version at start; a box opened without it still shows one.
    if (ProgramVersion.isEmpty())
        LoadProgramVersion();
    m_labelPrgName->setText(QStringLiteral("Quillbox ") + ProgramVersion);
    m_labelURL->setText(m_homePage);
    // Without a home page the label is hidden, which also takes it out of the layout and the Tab
    // order.
    m_labelURL->setVisible(!m_homePage.isEmpty());
}

void AboutDialog::LabelURLClick()
{
    // A browser that does not start is not reported.
    if (!m_homePage.isEmpty())
        CurrentPrompt().OpenUrl(m_homePage);
}

void AboutDialog::SetLinkUnderlined(bool underlined)
{
    QFont font = m_labelURL->font();
    font.setUnderline(underlined);
    m_labelURL->setFont(font);
}

bool AboutDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_labelURL) {
        switch (event->type()) {
        case QEvent::Enter:
            SetLinkUnderlined(true);
            break;
        case QEvent::Leave:
            SetLinkUnderlined(false);
            break;
        case QEvent::MouseButtonRelease:
            // The button must be let go over the label, so dragging off the link first calls the
            // click off.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                && m_labelURL->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
                LabelURLClick();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Returning true keeps Return and Enter from going on to the dialog, where they would
            // press the default Close button and shut the box.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                LabelURLClick();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    // Hover events come through here too, so the label still gets them after the underline has
    // changed.
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::mousePressEvent(QMouseEvent *event)
{
    // Only presses on the margin get here: the page keeps its own.
    if (event->button() == Qt::LeftButton) {
        // Gives the Rejected result, whereas the Close button ends with Accepted.
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}
