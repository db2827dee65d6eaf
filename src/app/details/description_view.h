#pragma once

#include <QTextBrowser>
#include <QUrl>

// The store description: markup from a web page, shown as text only. It never navigates in
// place and never loads a resource (no images, no style sheets, local or remote); a click on
// a link is reported as the link's target, which the owner checks before it opens anything.
class DescriptionView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit DescriptionView(QWidget *parent = nullptr);

    // Shows a store description: its markup as rich text within the bounds of
    // BoundedDescription, else its text, so no markup can hold up the layout.
    void ShowDescription(const QString &markup);

    QVariant loadResource(int type, const QUrl &name) override;
    // The link's target under the point of the viewport, NUL characters removed; empty off a link.
    QString LinkAt(const QPoint &viewportPos) const;

signals:
    // A link was activated (click or keyboard); its target with NUL characters removed.
    void LinkActivated(const QString &target);
    // The link under the pointer changed; empty when it left every link.
    void LinkHovered(const QString &target);
    void ContextMenuRequestedAt(const QPoint &viewportPos, const QPoint &globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};

// Whether a link may be handed to the browser: an absolute http or https address with a host.
bool IsWebLink(const QString &target);
