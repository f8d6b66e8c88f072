#include "artnet/NodeNameText.h"

#include <QList>
#include <QStringDecoder>

namespace artnet {

namespace {

bool MustEscape(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString NodeNameText(const std::string& bytes) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8(view);
    if (utf8.hasError())
        decoded = QString::fromLatin1(view);
    QString shown;
    shown.reserve(decoded.size());
    for (const char32_t c : decoded.toUcs4()) {
        if (MustEscape(c))
            shown += QStringLiteral("\\u") +
                     QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, u'0');
        else
            shown += QString::fromUcs4(&c, 1);
    }
    return shown;
}

} // namespace artnet
