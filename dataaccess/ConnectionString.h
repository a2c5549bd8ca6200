#pragma once
// Reads the attributes the program's OLE DB style connection text carries.
#include <QString>

namespace dataaccess {

struct ConnectionAttributes {
    QString provider;
    QString password;
    QString userId;
    QString database;  // Initial Catalog
    QString server;    // Data Source
};

// The text is not escaped, so a value may itself hold ";": a piece that does not start
// with a known attribute name belongs to the value before it.
ConnectionAttributes ParseConnectionString(const QString& text);

// True for the OLE DB form (it starts with "Provider="); anything else is taken as a
// raw ODBC connection string.
bool IsOleDbConnectionString(const QString& text);

// ".", "(local)", "localhost", the loopback address and this machine's name.
bool IsLocalServerName(const QString& server);

}  // namespace dataaccess
