#include "ShippedRoom.h"

#include <QDir>
#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "scripts/Scripts.h"

namespace {

const char* const kPassword = "Room#2024";

QString FillPlaceholders(QString text, const Placeholders& values)
{
    for (const auto& [name, value] : values)
        text.replace(QString::fromStdString(name), QString::fromStdString(value),
                     Qt::CaseInsensitive);
    return text;
}

}  // namespace

std::string ShippedFile(const std::string& name)
{
    return std::string(QMX_BIN_DIR) + "/" + name;
}

std::string LibrarySection(const std::string& startMarker, const std::string& endMarker,
                           const Placeholders& values)
{
    const QString library = StoredScript(QStringLiteral("NewAccSet.sql"));
    if (library.isEmpty())
        throw std::runtime_error("the script library is not compiled in");
    const QString start
        = QStringLiteral("\r\n") + QString::fromStdString(startMarker) + QStringLiteral("\r\n");
    const QString end
        = QStringLiteral("\r\n") + QString::fromStdString(endMarker) + QStringLiteral("\r\n");
    const qsizetype from = library.indexOf(start);
    const qsizetype to = library.indexOf(end);
    if (from < 0 || to < from)
        throw std::runtime_error("no section " + startMarker);
    const QString body = library.mid(from + start.size(), to - from - start.size() + 2);
    return FillPlaceholders(body, values).toStdString();
}

std::vector<std::string> ScriptPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    std::string current;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == ";") {
            pieces.push_back(current);
            current.clear();
        } else {
            current += line + "\r\n";
        }
    }
    if (current.find_first_not_of(" \r\n") != std::string::npos)
        pieces.push_back(current);
    return pieces;
}

std::string ValueText(const sqlengine::Value& v)
{
    if (auto i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        std::ostringstream s;
        s << *d;
        return s.str();
    }
    if (auto t = std::get_if<std::string>(&v))
        return *t;
    return {};
}

ShippedRoom::ShippedRoom()
{
    if (!dir_.isValid())
        throw std::runtime_error("no temporary directory");
    data_ = QDir(dir_.path()).filePath(QStringLiteral("Data")).toStdString();
    sqlengine::Instance::create(data_, kPassword);
}

sqlengine::Session& ShippedRoom::session(const std::string& database)
{
    if (!session_)
        session_ = sqlengine::Session::open(data_, "sa", kPassword, "master");
    session_->execute("use [" + database + "]");
    return *session_;
}

sqlengine::BatchResult ShippedRoom::run(const std::string& sql, const std::string& database)
{
    return session(database.empty() ? "master" : database).execute(sql);
}

sqlengine::Value ShippedRoom::scalar(const std::string& sql, const std::string& database)
{
    const auto result = run(sql, database);
    if (result.resultSets.empty() || result.resultSets.back().rows.empty())
        return {};
    return result.resultSets.back().rows.front().front();
}

long long ShippedRoom::number(const std::string& sql, const std::string& database)
{
    const auto v = scalar(sql, database);
    if (auto i = std::get_if<std::int64_t>(&v))
        return *i;
    if (auto d = std::get_if<double>(&v))
        return std::llround(*d);
    if (auto t = std::get_if<std::string>(&v))
        return std::stoll(*t);
    throw std::runtime_error("no number from: " + sql);
}

std::string ShippedRoom::text(const std::string& sql, const std::string& database)
{
    return ValueText(scalar(sql, database));
}

std::vector<std::string> ShippedRoom::column(const std::string& sql, const std::string& database)
{
    std::vector<std::string> out;
    const auto result = run(sql, database);
    if (!result.resultSets.empty())
        for (const auto& row : result.resultSets.back().rows)
            out.push_back(ValueText(row.front()));
    return out;
}

std::string ShippedRoom::dataFile(const std::string& name) const
{
    return data_ + "/" + name;
}

void ShippedRoom::restoreAsItself(const std::string& mdkName, const std::string& database)
{
    run("restore database [" + database + "] from disk = '" + ShippedFile(mdkName) + "' with move '"
        + database + "' to '" + dataFile(database + ".mdf") + "', move '" + database + "_log' to '"
        + dataFile(database + "_log.ldf") + "', replace");
}

void ShippedRoom::createAccountSet(const std::string& code)
{
    const std::string name = "QMXSM_" + code;
    run(LibrarySection("--CreateAccSetA", "--CreateAccSetB",
                       {{"##DBName", name},
                        {"##MDKFile", ShippedFile("QMXSMTemp.mdk")},
                        {"##MDFFile", dataFile(name + ".mdf")},
                        {"##LDFFile", dataFile(name + "_log.ldf")}}));
}
