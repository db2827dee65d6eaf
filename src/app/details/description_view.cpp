/*
 * Shows store markup in a text browser that answers each resource request with nothing and follows
 * no link itself. ShowDescription sends the markup through BoundedDescription and sets the result
 * as HTML or as plain text. Clicks, hovers and context menu requests leave as signals for the
 * owner, which can test a target with IsWebLink before it opens one.
 */
#include "details/description_view.h"

#include "details/description_markup.h"

#include <QContextMenuEvent>
#include <QTextDocument>

namespace {

// The document itself loads local files when its view gives nothing back; this one never does.
class TextOnlyDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

QString WithoutNul(QString text)
{
    return text.remove(QChar(u'\0'));
}

} // namespace

DescriptionView::DescriptionView(QWidget *parent) : QTextBrowser(parent)
{
    // Set before there is any content, as the new document starts empty; the view is its parent
    // and deletes it.
    setDocument(new TextOnlyDocument(this));
    // Left on, a click would load the target into the view as its next page; anchorClicked is
    // emitted either way.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse
                            | Qt::LinksAccessibleByKeyboard);
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &url) { emit LinkActivated(WithoutNul(url.toString())); });
    connect(this, qOverload<const QUrl &>(&QTextBrowser::highlighted), this,
            [this](const QUrl &url) { emit LinkHovered(WithoutNul(url.toString())); });
}

void DescriptionView::ShowDescription(const QString &markup)
{
    const DescriptionContent content = BoundedDescription(markup);
    clear();
    if (content.Rich)
        setHtml(content.Text);
    else
        setPlainText(content.Text);
}

QVariant DescriptionView::loadResource(int, const QUrl &)
{
    return {};
}

QString DescriptionView::LinkAt(const QPoint &viewportPos) const
{
    return WithoutNul(anchorAt(viewportPos));
}

void DescriptionView::contextMenuEvent(QContextMenuEvent *event)
{
    emit ContextMenuRequestedAt(event->pos(), event->globalPos());
    // The base handler is not called, so the browser's standard menu stays away.
    event->accept();
}

bool IsWebLink(const QString &target)
{
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
