#pragma once

#include <QColor>
#include <QString>

class QPalette;

// The ribbon's looks as data: the ribbon reads them, and nothing here knows the ribbon.

// Every colour of one ribbon look: the tab headers and body, the panes, and
// the buttons and check boxes idle, hot-tracked and pressed.
struct RibbonAppearance
{
    QColor Background;
    QColor TabBorder, TabGradientFrom, TabGradientTo, TabHeaderFont;
    QColor PaneBorderDark, PaneBorderLight, PaneCaptionBg, PaneCaptionFont, PaneGradientFrom, PaneGradientTo;
    QColor ElementCaptionFont;
    QColor IdleFrame, IdleGradientFrom, IdleGradientTo, IdleInnerLight, IdleInnerDark, IdleCaption;
    QColor HotTrackFrame, HotTrackGradientFrom, HotTrackGradientTo, HotTrackInnerLight, HotTrackInnerDark,
        HotTrackCaption;
    QColor ActiveFrame, ActiveGradientFrom, ActiveGradientTo, ActiveInnerLight, ActiveInnerDark, ActiveCaption;
    // Captions of commands that cannot run now: faded towards the pane, never darker than an enabled one.
    QColor DisabledCaption;
};

// 0 Azure, 1 Silver.
constexpr int RibbonThemeAzure = 0;
constexpr int RibbonThemeSilver = 1;

// The look of a theme (Azure for any other number). Silver takes the desktop's
// button face as its background.
RibbonAppearance MakeRibbonAppearance(int theme, const QPalette &desktop);

// The style sheet that draws an appearance: the concave gradients of tabs,
// panes and buttons in their three states.
QString RibbonStyleSheet(const RibbonAppearance &look);
