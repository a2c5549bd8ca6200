#pragma once
// The 512-byte header of a backup container: three markers that identify the file, a spare
// field and the code and name of the account set inside. Texts are Unicode in memory and GBK
// in the file.
#include <QByteArray>
#include <QString>

struct TRKFileStamp {
    QString Maker;
    QString Product;
    QString FileKind;
    QString Spare;
    QString DBName;
    QString AccName;
};

inline constexpr int StampHeaderSize = 512;

inline const char* const StampMaker = "RV.QMXSoft.Ltd.";
inline const char* const StampProduct = "QMXCaiWu";
inline const char* const StampFileKind = "QMXDBFile";

// (width, offset) of each field in the header.
struct TStampField {
    int Width;
    int Offset;
};
inline constexpr TStampField MakerField {32, 0};
inline constexpr TStampField ProductField {32, 32};
inline constexpr TStampField FileKindField {16, 64};
inline constexpr TStampField SpareField {16, 80};
inline constexpr TStampField DBNameField {32, 96};
inline constexpr TStampField AccNameField {128, 128};

// Writes the GBK bytes of text at offset, cut at width bytes (even inside a double-byte
// character, as the format has it). The header must already hold offset + width bytes.
void PutStampField(QByteArray& header, const QString& text, int width, int offset);

// The field's bytes up to the first zero byte (or its full width). A double-byte character
// cut in half by the writer is dropped rather than shown as a replacement mark.
QString GetStampField(const QByteArray& header, int width, int offset);

// The whole 512-byte header for a stamp, and back. A shorter header reads as zero-padded.
QByteArray EncodeFileStamp(const TRKFileStamp& stamp);
TRKFileStamp DecodeFileStamp(const QByteArray& header);

// The stamp a backup writes for an account set.
TRKFileStamp MakeBackupStamp(const QString& code, const QString& name);

// True when the three markers read back exactly (case-sensitive) as a backup of this system.
bool IsBackupStamp(const TRKFileStamp& stamp);

// Reads the header of a container. A missing file gives six empty fields and no error; a file
// shorter than the header reads what is there. A file that exists but cannot be read gives
// empty fields and, when error is given, the reason.
TRKFileStamp ReadFileStamp(const QString& path, QString* error = nullptr);
