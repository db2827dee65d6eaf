#pragma once

#include <QColor>

class QPalette;

// Colours that say something (an error, a clash, a status) in a light and a
// dark variant, so that they stay legible on a dark desktop palette too.

// Whether the palette writes light text on a dark ground.
bool IsDarkPalette(const QPalette &palette);
// Whether text in this colour is to be read on a dark ground.
bool IsDarkColor(const QColor &background);
// The contrast ratio of two colours as WCAG 2 defines it, from 1 to 21.
double ContrastRatio(const QColor &a, const QColor &b);
// The line under a field that says what is wrong with it, on the palette's window.
QColor ErrorTextColor(const QPalette &palette);
// A link in text on the palette's window: the palette's own link colour where
// it reads there (a dark palette may keep a dark blue), else one that does.
QColor LinkTextColor(const QPalette &palette);
