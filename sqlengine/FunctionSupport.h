#pragma once
// What the engine's SQLite functions share: reading arguments, setting results, and failing with
// a SQL Server error the executor reads back.
#include "sqlengine/DateText.h"
#include "sqlengine/Engine.h"

#include <cstdint>
#include <span>
#include <string>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace sqlengine {

Value readArg(sqlite3_value* v);
void setResult(sqlite3_context* ctx, const Value& v);
void setError(sqlite3_context* ctx, int number, const std::string& text);
bool anyNull(int argc, sqlite3_value** argv);
std::int64_t intArg(sqlite3_value* v, const char* function);
std::string textArg(sqlite3_value* v);
// The date order a function registered with it reads date texts in.
DateOrder dateOrderOf(sqlite3_context* ctx);

enum class Determinism { Deterministic, Varies };

// One SQLite function of the engine's.
struct FunctionDef {
    const char* name;
    int args;  // -1: any number
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    Determinism determinism;
};

// Registers each function with dateOrder (may be null) as what dateOrderOf reads.
void registerFunctions(sqlite3* db, std::span<const FunctionDef> defs, const DateOrder* dateOrder);

// DATEADD, DATEDIFF, DATEPART and CONVERT's date styles (DateFunctions.cpp).
void registerDateFunctions(sqlite3* db, const DateOrder* dateOrder);
// CEILING, FLOOR, PATINDEX, STUFF, NEWID (ScalarFunctions.cpp).
void registerScalarFunctions(sqlite3* db);
// tsql_type_fact and tsql_key_name for the catalog views (CatalogFunctions.cpp).
void registerCatalogFunctions(sqlite3* db);

// Runs body, turning a SqlError into a function error.
template <typename F> void guarded(sqlite3_context* ctx, F&& body)
{
    try {
        body();
    } catch (const SqlError& e) {
        setError(ctx, e.number(), e.what());
    } catch (const std::exception& e) {
        setError(ctx, 50000, e.what());
    }
}

}  // namespace sqlengine
