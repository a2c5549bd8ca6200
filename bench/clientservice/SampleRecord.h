#pragma once
// The wire record of a typical client: account set "001", its operator, the given type.
#include <QtGlobal>
#include <string>

std::string SampleRecord(qint32 type);
