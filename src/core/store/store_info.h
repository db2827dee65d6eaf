#pragma once

#include <QString>

// The store details of one package as the fetch worker hands them over.
struct StoreInfo
{
    QString PackageName;
    QString Label;
    QString RatingValue;
    QString RatingCount;
    QString Price;
    QString CurrentVersion;
    QString Installs;
    QString LargeIcon;
    QString Size;
    QString Description;
    QString OriginalHTML;
    qint32 Category = -1;
    bool ReplaceExisting = false;
};
