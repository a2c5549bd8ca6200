#pragma once
// The two INI files in the program directory: the server file with the client service's port
// and the login file that remembers the sa password. Every key either file holds is named
// here, and the server file's defaults are one table (ServerIniDefaults).
#include <QList>
#include <QString>
#include <QStringList>

struct IniKey {
    QString section;
    QString key;
};

namespace IniKeys {
inline const QString ServerInfo = QStringLiteral("ServerInfo");
inline const QString TdsServer = QStringLiteral("TdsServer");
inline const QString AutoBackup = QStringLiteral("AutoBackup");
inline const QString LoginInfo = QStringLiteral("LoginInfo");

// The server file.
inline const IniKey ServerPort {ServerInfo, QStringLiteral("ServerPort")};
inline const IniKey AllowedClients {ServerInfo, QStringLiteral("AllowedClients")};
inline const IniKey Backend {ServerInfo, QStringLiteral("Backend")};
inline const IniKey DatabaseServer {ServerInfo, QStringLiteral("DatabaseServer")};
inline const IniKey TdsPort {TdsServer, QStringLiteral("Port")};
inline const IniKey TdsEnabled {TdsServer, QStringLiteral("Enabled")};
inline const IniKey TdsCertificate {TdsServer, QStringLiteral("Certificate")};
inline const IniKey TdsKey {TdsServer, QStringLiteral("Key")};
inline const IniKey ScheduleEnabled {AutoBackup, QStringLiteral("Enabled")};
inline const IniKey ScheduleTime {AutoBackup, QStringLiteral("Time")};
inline const IniKey ScheduleAccountSets {AutoBackup, QStringLiteral("AccountSets")};
inline const IniKey ScheduleFolder {AutoBackup, QStringLiteral("Folder")};
inline const IniKey ScheduleKeep {AutoBackup, QStringLiteral("Keep")};
// What the last automatic pass did: state the program keeps, not a setting with a default.
inline const IniKey LastRun {AutoBackup, QStringLiteral("LastRun")};
inline const IniKey LastRunReport {AutoBackup, QStringLiteral("LastRunReport")};
// The login file.
inline const IniKey SAPassword {LoginInfo, QStringLiteral("SAPassword")};
}  // namespace IniKeys

// A setting of the server file with the value it has when missing.
struct ServerIniDefault {
    QString section;
    QString key;
    QString value;
};
// In the order the file lists them; values that depend on the edition follow EditionCode.
QList<ServerIniDefault> ServerIniDefaults();
// The default of one key; empty for a key the table does not hold.
QString ServerIniDefaultOf(const IniKey& key);
// Writes the server INI file with every default (owner-only) when no such file exists, so
// the administrator edits a file that is there. False when it is missing and cannot be written.
bool WriteServerIniDefaultsIfMissing();

// One value of the server file, or the table's default when the key is missing.
QString ReadServerIniValue(const IniKey& key);
bool WriteServerIniValue(const IniKey& key, const QString& value);

// The program directory, ending with a separator.
QString GetExePath();
// "QMXCWSrv.ini" in the program directory, whatever the edition.
QString GetServerIniFile();
// The login file of this edition and mode in the program directory.
QString GetClientIniFile();

// 7813 in the trade edition, 5198 otherwise.
int DefaultServerPort();
// "ServerPort" of "ServerInfo"; the default when missing or not an integer.
int ReadServerPort();
bool WriteServerPort(int port);

// "AllowedClients" of "ServerInfo": the client addresses and networks the service answers,
// separated by commas or blanks ("192.168.1.0/24, 10.0.0.5"); empty (the default) for
// every client.
QString ReadAllowedClients();

// Section "TdsServer" of the server file: the database endpoint for the client programs.
struct TdsServerSettings {
    bool enabled = true;  // "Enabled", 0 turns it off
    int port = 1433;      // "Port"
    QString certificate;  // "Certificate" and "Key": PEM files of the endpoint's TLS identity,
    QString key;          // relative to the program directory; the defaults are made at first run
};
TdsServerSettings ReadTdsServerSettings();

// "SAPassword" of "LoginInfo"; empty when missing. Warns (without the password) when the
// login file is open to other users.
QString ReadSAPassword();
// Written with rights for the owner alone, whatever rights the file had before.
bool WriteSAPassword(const QString& password);

// True when the login file exists and users other than its owner may read or change it.
bool LoginFileExposed();

// The INI files that exist but cannot be read, each as one line naming the path and the
// reason. A start must stop on any: running on defaults in place of settings it could not
// see would open the client allow-list or move the port.
QStringList UnreadableSettingsFiles();
