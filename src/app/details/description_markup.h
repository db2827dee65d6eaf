#pragma once

#include <QString>

// What the description view may hand to the text layout. Qt lays out rich text in time that grows
// with nesting (doubling with every table inside a table), so markup from a store page is laid out
// as markup only within bounds that real descriptions stay far below; beyond them its text is shown.
struct DescriptionContent
{
    QString Text;
    bool Rich = false; // Text is markup; else plain text
};

// Bounds of markup that is laid out as such.
inline constexpr qsizetype MaxDescriptionChars = 100000; // also the most plain text shown
inline constexpr int MaxDescriptionElements = 5000;
inline constexpr int MaxDescriptionDepth = 24;
inline constexpr int MaxDescriptionTableDepth = 3;

// The markup itself when it stays within the bounds, else its text without tags.
DescriptionContent BoundedDescription(const QString &markup);

// The text of markup: tags removed, blocks and line breaks as line breaks, character references
// decoded, runs of blanks as one; at most MaxDescriptionChars characters.
QString DescriptionPlainText(const QString &markup);
