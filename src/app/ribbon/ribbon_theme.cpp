/*
 * Builds the two ribbon looks as colour tables and turns either one into the Qt style sheet that
 * paints the ribbon. MakeRibbonAppearance picks a table, and RibbonStyleSheet writes its colours
 * through Css and Concave into rules matched by class, object name or dynamic property. The
 * functions share no state, so a changed theme or desktop palette needs a fresh call of both. The
 * selectors are a contract with the widgets: a renamed class, object name or property silently
 * loses its styling.
 */
#include "ribbon/ribbon_theme.h"

#include <QPalette>

namespace {

// A name that QColor cannot parse gives an invalid colour, which Css later writes as #000000, so a
// typo shows up as black and not as an error.
QColor Hex(const char *name)
{
    return QColor(QLatin1String(name));
}

// The #rrggbb form drops any alpha, so a half-transparent colour in a look would be drawn opaque.
QString Css(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// Concave: light at the top, a step to the darker colour just above the
// middle, and back towards the light one at the bottom.
QString Concave(const QColor &from, const QColor &to)
{
    // The third argument is the channel-wise mean of the two colours. For Silver's pressed button,
    // #82DBF4 to #3EC5EC, it is #60D0F0: the face runs from #82DBF4 to #60D0F0 at 0.42, jumps to
    // #3EC5EC at 0.43 and returns to #82DBF4 at the bottom.
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:0.42 %3, stop:0.43 %2, stop:1 %1)")
        .arg(Css(from), Css(to), Css(QColor::fromRgbF((from.redF() + to.redF()) / 2, (from.greenF() + to.greenF()) / 2,
                                                    (from.blueF() + to.blueF()) / 2)));
}

RibbonAppearance Azure()
{
    RibbonAppearance a;
    a.Background = Hex("#A6CAF0");
    a.TabBorder = Hex("#8DB2E3");
    a.TabGradientFrom = Hex("#DEE8F5");
    a.TabGradientTo = Hex("#C7D8ED");
    a.TabHeaderFont = Hex("#15428B");
    a.PaneBorderDark = Hex("#9EBEDA");
    a.PaneBorderLight = Hex("#EDF2F8");
    a.PaneCaptionBg = Hex("#C2D9F1");
    a.PaneCaptionFont = Hex("#3E6AAA");
    // The same pair as the tab gradient, here and in Silver, so a pane has the shading of the body
    // behind it and is set off by its border.
    a.PaneGradientFrom = Hex("#DEE8F5");
    a.PaneGradientTo = Hex("#C7D8ED");
    a.ElementCaptionFont = Hex("#15428B");
    a.IdleFrame = Hex("#9BB7E0");
    a.IdleGradientFrom = Hex("#C8DBEE");
    a.IdleGradientTo = Hex("#BCD0E9");
    a.IdleInnerLight = Hex("#D5E3F1");
    a.IdleInnerDark = Hex("#BED3EC");
    a.IdleCaption = Hex("#567DB1");
    a.HotTrackFrame = Hex("#DDCF9B");
    a.HotTrackGradientFrom = Hex("#FFFCDA");
    a.HotTrackGradientTo = Hex("#FFD74D");
    a.HotTrackInnerLight = Hex("#FFF1C5");
    a.HotTrackInnerDark = Hex("#D8C27A");
    a.HotTrackCaption = Hex("#6F4287");
    a.ActiveFrame = Hex("#8B7654");
    a.ActiveGradientFrom = Hex("#FEBB6C");
    a.ActiveGradientTo = Hex("#FC923D");
    a.ActiveInnerLight = Hex("#FCA90E");
    a.ActiveInnerDark = Hex("#FCA90E");
    a.ActiveCaption = Hex("#6E4280");
    a.DisabledCaption = Hex("#8DA5C6");
    return a;
}

// Only Background depends on the desktop palette; the other colours are fixed, so captions keep
// their contrast on the tabs and panes.
RibbonAppearance Silver(const QPalette &desktop)
{
    RibbonAppearance a;
    // The desktop's button face; on a dark desktop the dark grey-on-grey
    // captions would vanish into it, so a light face stands in.
    const QColor face = desktop.color(QPalette::Active, QPalette::Button);
    // lightness() is the mean of the largest and smallest channel, from 0 to 255. A face of
    // #D4D0C8 gives (212 + 200) / 2 = 206 and is kept; #3C3C3C gives 60 and is replaced.
    a.Background = face.lightness() >= 160 ? face : Hex("#F0F0F0");
    a.TabBorder = Hex("#A6A6A6");
    a.TabGradientFrom = Hex("#F8F8F8");
    a.TabGradientTo = Hex("#E9E9E9");
    a.TabHeaderFont = Hex("#2A2A2A");
    a.PaneBorderDark = Hex("#A6A6A6");
    a.PaneBorderLight = Hex("#FFFFFF");
    a.PaneCaptionBg = Hex("#E4E4E4");
    a.PaneCaptionFont = Hex("#2A2A2A");
    a.PaneGradientFrom = Hex("#F8F8F8");
    a.PaneGradientTo = Hex("#E9E9E9");
    a.ElementCaptionFont = Hex("#15428B");
    a.IdleFrame = Hex("#A6A6A6");
    a.IdleGradientFrom = Hex("#F8F8F8");
    a.IdleGradientTo = Hex("#E9E9E9");
    a.IdleInnerLight = Hex("#F9F9F9");
    a.IdleInnerDark = Hex("#D1D1D1");
    a.IdleCaption = Hex("#2A2A2A");
    a.HotTrackFrame = Hex("#0E7D9E");
    a.HotTrackGradientFrom = Hex("#D0F1FB");
    a.HotTrackGradientTo = Hex("#8ADDF4");
    a.HotTrackInnerLight = Hex("#C9EFFA");
    a.HotTrackInnerDark = Hex("#119AC1");
    a.HotTrackCaption = Hex("#094A5E");
    a.ActiveFrame = Hex("#0B6277");
    a.ActiveGradientFrom = Hex("#82DBF4");
    a.ActiveGradientTo = Hex("#3EC5EC");
    a.ActiveInnerLight = Hex("#7AD8F3");
    a.ActiveInnerDark = Hex("#0B5B73");
    a.ActiveCaption = Hex("#010D10");
    a.DisabledCaption = Hex("#A2A2A2");
    return a;
}

} // namespace

// The palette matters for Silver alone; Azure ignores it.
RibbonAppearance MakeRibbonAppearance(int theme, const QPalette &desktop)
{
    return theme == RibbonThemeSilver ? Silver(desktop) : Azure();
}

// Where two rules match equally well, the later one wins, so the order of the state rules below is
// part of the look.
QString RibbonStyleSheet(const RibbonAppearance &a)
{
    // Every rule that sets a background sets its text colour too, so that a
    // dark desktop palette never leaves dark text on a dark face.
    QString sheet;
    // Calibri where it is installed, else its metric twin, so captions keep their widths.
    sheet += QStringLiteral("* { font-family: \"Calibri\", \"Carlito\"; font-size: 12px; }\n"
                            "QTabBar#RibbonTabs { font-size: 13px; }\n");
    sheet += QStringLiteral("Ribbon { background: %1; }\n").arg(Css(a.Background));
    // The idle tab already has a transparent border, so that hovering or selecting only colours it
    // and does not shift the caption by a pixel. Without :!selected the later hover rule would
    // replace the selected tab's gradient with its flat colour.
    sheet += QStringLiteral("QTabBar#RibbonTabs { background: transparent; }\n"
                            "QTabBar#RibbonTabs::tab { color: %1; background: transparent; border: 1px solid transparent;"
                            " border-bottom: none; padding: 3px 14px; margin-left: 2px;"
                            " border-top-left-radius: 3px; border-top-right-radius: 3px; }\n"
                            "QTabBar#RibbonTabs::tab:selected { background: %2; border-color: %3; }\n"
                            "QTabBar#RibbonTabs::tab:hover:!selected { border-color: %3; background: %4; }\n")
                 .arg(Css(a.TabHeaderFont), Concave(a.TabGradientFrom, a.TabGradientTo), Css(a.TabBorder),
                      Css(a.TabGradientFrom));
    // Same gradient and border colour as the selected tab, so the two look like one piece.
    sheet += QStringLiteral("QStackedWidget#RibbonBody { background: %1; border: 1px solid %2; }\n")
                 .arg(Concave(a.TabGradientFrom, a.TabGradientTo), Css(a.TabBorder));
    // The property keeps this rule to the panes: QLabel and QStackedWidget are QFrames too, and a
    // bare QFrame selector would frame them as well. It has to be set before the widget is styled,
    // because a later change is not picked up by itself.
    sheet += QStringLiteral("QFrame[ribbonPane=\"true\"] { background: %1; border: 1px solid %2;"
                            " border-radius: 3px; }\n"
                            "QFrame[ribbonPane=\"true\"]:hover { border-color: %3; }\n")
                 .arg(Concave(a.PaneGradientFrom, a.PaneGradientTo), Css(a.PaneBorderDark), Css(a.IdleFrame));
    // "border: none" must come before border-top, or it would remove that line again. The rounded
    // bottom corners repeat the pane's 3px radius, so the caption's fill does not stick out of the
    // pane.
    sheet += QStringLiteral("QLabel[ribbonCaption=\"true\"] { color: %1; background: %2; border: none;"
                            " border-top: 1px solid %3; border-bottom-left-radius: 3px;"
                            " border-bottom-right-radius: 3px; padding: 1px 4px; }\n")
                 .arg(Css(a.PaneCaptionFont), Css(a.PaneCaptionBg), Css(a.PaneBorderLight));
    // A button held down under the mouse matches both :hover and :pressed, so the pressed rule
    // comes second. The disabled rule comes last and sets only the text colour: a checked button
    // that is disabled keeps its active face but gets the faded caption.
    sheet += QStringLiteral("QToolButton[ribbonElement=\"true\"] { color: %1; background: transparent;"
                            " border: 1px solid transparent; border-radius: 3px; padding: 1px; }\n"
                            "QToolButton[ribbonElement=\"true\"]:hover { color: %2; background: %3; border-color: %4; }\n"
                            "QToolButton[ribbonElement=\"true\"]:pressed, QToolButton[ribbonElement=\"true\"]:checked"
                            " { color: %5; background: %6; border-color: %7; }\n"
                            "QToolButton[ribbonElement=\"true\"]:disabled { color: %8; }\n")
                 .arg(Css(a.ElementCaptionFont), Css(a.HotTrackCaption),
                      Concave(a.HotTrackGradientFrom, a.HotTrackGradientTo), Css(a.HotTrackFrame), Css(a.ActiveCaption),
                      Concave(a.ActiveGradientFrom, a.ActiveGradientTo), Css(a.ActiveFrame), Css(a.DisabledCaption));
    // Room for the arrow of a drop-down button beside its caption.
    sheet += QStringLiteral("QToolButton[ribbonDropDown=\"true\"] { padding-right: 14px; }\n");
    // The split button's drop-down part, drawn as its own element.
    sheet += QStringLiteral("QToolButton[ribbonElement=\"true\"]::menu-button { border: 1px solid transparent;"
                            " border-radius: 3px; width: 14px; }\n"
                            "QToolButton[ribbonElement=\"true\"]::menu-button:hover { background: %1; border-color: %2; }\n")
                 .arg(Concave(a.IdleGradientFrom, a.IdleGradientTo), Css(a.IdleFrame));
    // Only the text colours: a background here would also fill the indicators.
    sheet += QStringLiteral("QCheckBox, QRadioButton { color: %1; spacing: 4px; }\n"
                            "QCheckBox:hover, QRadioButton:hover { color: %2; }\n"
                            "QCheckBox:disabled, QRadioButton:disabled { color: %3; }\n")
                 .arg(Css(a.ElementCaptionFont), Css(a.HotTrackCaption), Css(a.DisabledCaption));
    // The text can be fixed black because PaneBorderLight, the field's background, is light in
    // both looks: #EDF2F8 in Azure and #FFFFFF in Silver.
    sheet += QStringLiteral("QLineEdit { color: #000000; background: %1; border: 1px solid %2; padding: 1px 2px;"
                            " selection-background-color: %3; selection-color: %4; }\n"
                            "QLineEdit:hover, QLineEdit:focus { border-color: %5; }\n")
                 .arg(Css(a.PaneBorderLight), Css(a.IdleFrame), Css(a.ActiveGradientTo), Css(a.ActiveCaption),
                      Css(a.HotTrackFrame));
    // The wider left padding keeps the captions clear of the check marks.
    sheet += QStringLiteral("QMenu { color: %1; background: %2; border: 1px solid %3; }\n"
                            "QMenu::item { padding: 3px 20px 3px 22px; }\n"
                            "QMenu::item:selected { color: %4; background: %5; }\n")
                 .arg(Css(a.ElementCaptionFont), Css(a.PaneBorderLight), Css(a.PaneBorderDark), Css(a.HotTrackCaption),
                      Concave(a.HotTrackGradientFrom, a.HotTrackGradientTo));
    return sheet;
}
