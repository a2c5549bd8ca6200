#pragma once
// The backup file: a header naming the database and its two files, a checksum over header
// and content, then the SQLite image of the data file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sqlengine {

struct BackupHeader {
    std::string databaseName;
    std::string dataLogicalName;
    std::string logLogicalName;
    std::string dataPhysicalName;
    std::string logPhysicalName;
    std::string backupDate;
};

// Reads `size` bytes of an image at `offset`; false when it cannot.
using ImageReader = std::function<bool(void* data, std::size_t size, std::uint64_t offset)>;

// Writes header + image (a finished SQLite file) to backupPath through a temporary name.
// SqlError 3201 when the target cannot be written.
void writeBackupFile(const std::string& backupPath, const BackupHeader& header,
                     const std::string& imagePath);
// The same from the first imageLength bytes that `read` gives.
void writeBackupFile(const std::string& backupPath, const BackupHeader& header,
                     std::uint64_t imageLength, const ImageReader& read);

// Reads and checks the whole file. 3201 when it cannot be opened, 3241 when the magic,
// layout or checksum is wrong.
BackupHeader readBackupHeader(const std::string& backupPath);
// Checks magic, header and lengths only (a truncated file fails, damaged content does not):
// enough to plan a restore whose extraction checks the rest.
BackupHeader readBackupLayout(const std::string& backupPath);

// Copies the image to imagePath (created anew, durable on return) in one pass that also checks
// it, marking it for WAL journaling; the same errors as above, also 3241 when the image is no
// SQLite file. imagePath is removed again when the content turns out damaged.
BackupHeader extractBackupImage(const std::string& backupPath, const std::string& imagePath);

// An operating-system error as the server words it: "2(The system cannot find the file
// specified.)".
std::string osErrorText(int error);
// SqlError 5120 for a database or side file that cannot be opened.
class SqlError;
SqlError physicalFileError(const std::string& path, int error);

}  // namespace sqlengine
