/*
 * Strips outer whitespace, then all trailing slashes, from the address compiled in.
 */
#include "app/kit/config/product_site.h"

namespace tavelin {

QString productSiteUrl()
{
    QString site = QStringLiteral(TAVELIN_PRODUCT_SITE_URL).trimmed();
    while (site.endsWith(u'/')) site.chop(1);
    return site;
}

} // namespace tavelin
