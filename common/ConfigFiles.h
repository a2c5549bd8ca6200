#pragma once
// The two INI files in the program directory: the server file with the client service's port
// and the login file that remembers the sa password.
#include <QString>
#include <QStringList>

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
