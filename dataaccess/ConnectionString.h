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

// A value written in quotes (see QuotedConnectionValue) is taken whole. Otherwise a value may
// itself hold ";": a piece that does not start with a known attribute name belongs to the
// value before it.
ConnectionAttributes ParseConnectionString(const QString& text);

// The value as the connection text carries it: as it is, or, when it holds ";" or starts with
// a quote, between double quotes with each double quote doubled, so that no value can read as
// another attribute.
QString QuotedConnectionValue(const QString& value);

// True for the OLE DB form (it starts with "Provider="); anything else is taken as a
// raw ODBC connection string.
bool IsOleDbConnectionString(const QString& text);

// ".", "(local)", "localhost", the loopback address and this machine's name.
bool IsLocalServerName(const QString& server);

}  // namespace dataaccess
