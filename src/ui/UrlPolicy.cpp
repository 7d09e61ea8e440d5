#include "ui/UrlPolicy.h"

#include "platform/system/MessageBox.h"

#include <QDesktopServices>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace ui {
namespace {

bool HasBlankOrControl(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control ||
               c.category() == QChar::Other_Format;
    });
}

// A mail link keeps only its subject and body: other headers reach further than a message
// (attach=/etc/passwd makes some mail clients attach a local file; cc and bcc add
// recipients the link does not show).
QUrl WithoutMailHeaders(QUrl url) {
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0 ||
        !url.hasQuery()) {
        return url;
    }
    QUrlQuery kept;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
        const QString header = name.toLower();
        if (header == QLatin1String("subject") || header == QLatin1String("body")) {
            kept.addQueryItem(name, value);
        }
    }
    url.setQuery(kept.isEmpty() ? QString() : kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

} // namespace

bool IsOpenableUrl(const QString& url) {
    if (url.isEmpty() || HasBlankOrControl(url)) {
        return false;
    }
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative()) {
        return false;
    }
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return !parsed.host().isEmpty();
    }
    if (scheme == QLatin1String("mailto")) {
        return parsed.host().isEmpty() && !parsed.path().isEmpty();
    }
    return false;
}

bool OpenLink(const QString& url, platform::CMessageBox& messages) {
    if (!IsOpenableUrl(url)) {
        messages.Inform("No Command");
        return false;
    }
    QDesktopServices::openUrl(WithoutMailHeaders(QUrl(url, QUrl::StrictMode)));
    return true;
}

} // namespace ui
