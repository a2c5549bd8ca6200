#pragma once
// The process as a service or `env -i` starts it: no locale at all, so LC_CTYPE is "C".
// Text the program exchanges with a database must not depend on it.
#include <QByteArray>
#include <clocale>

class WithoutLocale {
public:
    WithoutLocale() : previous_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C"); }
    ~WithoutLocale() { std::setlocale(LC_ALL, previous_.constData()); }
    WithoutLocale(const WithoutLocale&) = delete;
    WithoutLocale& operator=(const WithoutLocale&) = delete;

private:
    QByteArray previous_;
};
