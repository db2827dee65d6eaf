#include "catalogue/app_row.h"

QString AppStatusText(AppStatus status)
{
    switch (status) {
    case AppStatus::Old: return QStringLiteral("Old");
    case AppStatus::Duplicate: return QStringLiteral("Duplicate");
    case AppStatus::Latest: break;
    }
    return QStringLiteral("Latest");
}

void CopyStoreFields(const AppRow &from, AppRow &to)
{
    to.PlayLabel = from.PlayLabel;
    to.PlayCurrentVersion = from.PlayCurrentVersion;
    to.PlayInstalls = from.PlayInstalls;
    to.PlayPrice = from.PlayPrice;
    to.PlayMainCategory = from.PlayMainCategory;
    to.PlaySubCategory = from.PlaySubCategory;
    to.PlayRatingCount = from.PlayRatingCount;
    to.PlayRatingValue = from.PlayRatingValue;
}
