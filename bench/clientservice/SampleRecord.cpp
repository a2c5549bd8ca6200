#include "SampleRecord.h"

#include "clientservice/RKSocket.h"

std::string SampleRecord(qint32 type)
{
    TSocketInfo record;
    record.MsgType = type;
    record.DBName = QStringLiteral("001");
    record.AccName = QStringLiteral("样本账套");
    record.LoginUser = QStringLiteral("系统管理员");
    const QByteArray bytes = record.Encode();
    return std::string(bytes.constData(), size_t(bytes.size()));
}
