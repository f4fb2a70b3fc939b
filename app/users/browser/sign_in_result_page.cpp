/*
 * Builds the self-contained HTML page that ends a browser sign-in. One list of string pieces is
 * joined from top to bottom, so the head with its icon, font link and styles comes before the
 * card. The outcome only picks a colour and a mark; the layout is the same for success and
 * failure. Text from the caller passes through escapeHtml, while the fixed chevron goes in twice:
 * percent-encoded as the tab icon and as plain markup in the card.
 */
#include "app/users/browser/sign_in_result_page.h"

namespace tavelin {
namespace {

// The chevron of the brand, as an inline image for the tab and the card.
const char* const kChevronSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'><polyline points='26,20 72,50 26,80' fill='none' stroke='#F2660B' "
    "stroke-width='22' stroke-linecap='round' stroke-linejoin='round'/></svg>";

// The result sits in a data address inside a double-quoted attribute. A raw "#" would start the
// fragment and cut the image off there, so the stroke colour "#F2660B" goes out as "%23F2660B".
// Single quotes and blanks pass through unchanged, and so does "%", so the input must not hold a
// bare one.
QString percentEncodedSvg(const QString& svg)
{
    QString out;
    for (const QChar c : svg) {
        switch (c.unicode()) {
        case '<': out += QStringLiteral("%3C"); break;
        case '>': out += QStringLiteral("%3E"); break;
        case '#': out += QStringLiteral("%23"); break;
        case '"': out += QStringLiteral("%22"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QString escapeHtml(const QString& text)
{
    QString out = text;
    // The ampersand has to go first: replaced last, it would hit the entities made by the other
    // steps, and "<" would end as "&amp;lt;" and show as "&lt;". As single quotes stay, the result
    // fits only text and double-quoted attributes.
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    return out;
}

QString buildSignInResultPage(const QString& title, bool success, const QString& message)
{
    const QString color = success ? QStringLiteral("#3FB950") : QStringLiteral("#E5534B");
    // Both marks are drawn in the 56 by 56 view box of the status image below; changing that box
    // means moving these points too.
    const QString mark = success ? QStringLiteral("<path d=\"M15 28 24 37 41 19\"/>") : QStringLiteral("<path d=\"M19 19 37 37 M37 19 19 37\"/>");
    const QString chevron = QString::fromLatin1(kChevronSvg);
    QString page;
    page += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                           "<meta name=\"color-scheme\" content=\"dark\">\n<title>");
    // The "&middot;" is added after escaping; inside escapeHtml it would appear literally in the
    // tab.
    page += escapeHtml(title) + QStringLiteral(" &middot; Tavelin</title>\n");
    page += QStringLiteral("<link rel=\"icon\" href=\"data:image/svg+xml,") + percentEncodedSvg(chevron) + QStringLiteral("\">\n");
    // The address joins its parameters with "&", which becomes "&amp;" in the attribute; the
    // browser turns it back before loading.
    page += QStringLiteral("<link rel=\"stylesheet\" href=\"") + escapeHtml(kSignInPageFontStylesheet) + QStringLiteral("\">\n");
    page += QStringLiteral(
        "<style>\n"
        "html,body{margin:0;height:100%;background:#1A1A1D;color:#EDEDED;"
        "font-family:'Sora',-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,'Helvetica Neue',Arial,sans-serif;}\n"
        "body{display:flex;align-items:center;justify-content:center;padding:24px;box-sizing:border-box;}\n"
        ".card{background:#242428;border:1px solid #33333A;border-radius:18px;max-width:400px;width:100%;padding:32px;box-sizing:border-box;"
        "text-align:center;animation:rise .35s ease-out both;}\n"
        "@keyframes rise{from{opacity:0;transform:translateY(12px);}to{opacity:1;transform:none;}}\n"
        "@media (prefers-reduced-motion: reduce){.card{animation:none;}}\n"
        ".brand{display:flex;align-items:center;justify-content:center;gap:8px;margin-bottom:24px;font-size:20px;font-weight:700;}\n"
        ".brand svg{width:22px;height:22px;}\n"
        ".status{width:56px;height:56px;margin:0 auto 16px;}\n"
        "h1{font-size:22px;font-weight:600;margin:0 0 8px;}\n"
        "p{color:#A0A0A6;font-size:15px;line-height:1.5;margin:0;}\n"
        "</style>\n</head>\n<body>\n<main class=\"card\">\n");
    // Here the chevron is markup, not an address, so it must stay unencoded; the ".brand svg" rule
    // gives it its size.
    page += QStringLiteral("<div class=\"brand\">") + chevron + QStringLiteral("<span>Tavelin</span></div>\n");
    page += QStringLiteral("<svg class=\"status\" viewBox=\"0 0 56 56\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
                           "<circle cx=\"28\" cy=\"28\" r=\"26\" fill=\"")
        + color + QStringLiteral("\" fill-opacity=\"0.12\" stroke=\"") + color + QStringLiteral("\" stroke-width=\"2\"/>")
        + QStringLiteral("<g stroke=\"") + color + QStringLiteral("\" stroke-width=\"4\">") + mark + QStringLiteral("</g></svg>\n");
    page += QStringLiteral("<h1>") + escapeHtml(title) + QStringLiteral("</h1>\n");
    page += QStringLiteral("<p>") + escapeHtml(message) + QStringLiteral("</p>\n");
    page += QStringLiteral("</main>\n</body>\n</html>\n");
    return page;
}

} // namespace tavelin
