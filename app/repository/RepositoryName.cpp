// Showing repository names that are not valid UTF-8 without losing what they are.
#include "RepositoryName.h"

#include <QStringDecoder>

QString repository_display_name(const std::string& name)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}
