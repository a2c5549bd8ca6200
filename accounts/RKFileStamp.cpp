#include "accounts/RKFileStamp.h"

#include "common/Gbk.h"

#include <QFile>

#include <algorithm>

namespace {

// Length of bytes without a trailing GBK lead byte whose partner was cut off.
qsizetype WholeCharacterLength(const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const qsizetype step = (byte >= 0x81 && byte <= 0xFE) ? 2 : 1;
        if (i + step > bytes.size())
            return i;
        i += step;
    }
    return i;
}

}  // namespace

void PutStampField(QByteArray& header, const QString& text, int width, int offset)
{
    if (width <= 0 || offset < 0 || offset + width > header.size())
        return;
    const QByteArray bytes = ToGbk(text);
    const qsizetype count = std::min<qsizetype>(bytes.size(), width);
    std::copy_n(bytes.constData(), count, header.data() + offset);
}

QString GetStampField(const QByteArray& header, int width, int offset)
{
    if (width <= 0 || offset < 0 || offset >= header.size())
        return {};
    QByteArray field = header.mid(offset, width);
    const qsizetype zero = field.indexOf('\0');
    if (zero >= 0)
        field.truncate(zero);
    field.truncate(WholeCharacterLength(field));
    return FromGbk(field);
}

QByteArray EncodeFileStamp(const TRKFileStamp& stamp)
{
    QByteArray header(StampHeaderSize, '\0');
    PutStampField(header, stamp.Maker, MakerField.Width, MakerField.Offset);
    PutStampField(header, stamp.Product, ProductField.Width, ProductField.Offset);
    PutStampField(header, stamp.FileKind, FileKindField.Width, FileKindField.Offset);
    PutStampField(header, stamp.Spare, SpareField.Width, SpareField.Offset);
    PutStampField(header, stamp.DBName, DBNameField.Width, DBNameField.Offset);
    PutStampField(header, stamp.AccName, AccNameField.Width, AccNameField.Offset);
    return header;
}

TRKFileStamp DecodeFileStamp(const QByteArray& header)
{
    QByteArray full = header.left(StampHeaderSize);
    full.append(StampHeaderSize - full.size(), '\0');
    TRKFileStamp stamp;
    stamp.Maker = GetStampField(full, MakerField.Width, MakerField.Offset);
    stamp.Product = GetStampField(full, ProductField.Width, ProductField.Offset);
    stamp.FileKind = GetStampField(full, FileKindField.Width, FileKindField.Offset);
    stamp.Spare = GetStampField(full, SpareField.Width, SpareField.Offset);
    stamp.DBName = GetStampField(full, DBNameField.Width, DBNameField.Offset);
    stamp.AccName = GetStampField(full, AccNameField.Width, AccNameField.Offset);
    return stamp;
}

TRKFileStamp MakeBackupStamp(const QString& code, const QString& name)
{
    TRKFileStamp stamp;
    stamp.Maker = QString::fromLatin1(StampMaker);
    stamp.Product = QString::fromLatin1(StampProduct);
    stamp.FileKind = QString::fromLatin1(StampFileKind);
    stamp.DBName = code;
    stamp.AccName = name;
    return stamp;
}

bool IsBackupStamp(const TRKFileStamp& stamp)
{
    return stamp.Maker == QLatin1String(StampMaker) && stamp.Product == QLatin1String(StampProduct)
           && stamp.FileKind == QLatin1String(StampFileKind);
}

TRKFileStamp ReadFileStamp(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return {};
    }
    const QByteArray header = file.read(StampHeaderSize);
    if (header.isEmpty() && file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    return DecodeFileStamp(header);
}
