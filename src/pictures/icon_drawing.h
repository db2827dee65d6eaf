#pragma once

#include "pictures_export.h"

#include "catalogue/icon_xml.h"
#include "common/cancel_check.h"

#include <QImage>

// The icon of the compiled XML entry path, drawn at size x size pixels with alpha:
// an adaptive icon from its layers (108 units, the middle 72 shown), a vector
// drawable fitted in. Null for any other XML, when a part cannot be drawn, when the
// drawing would go beyond the budget, and once cancel answers true (asked between steps).
// A drawing that left out something it cannot draw (a theme attribute, a clip path)
// is still given, with what was left out named in unsupported.
QUILLBOX_PICTURES_EXPORT QImage DrawXmlIcon(const QString &path, DrawableSource &source, int size,
                                            const CancelCheck &cancel = {}, const IconDrawBudget &budget = {},
                                            QString *unsupported = nullptr);
