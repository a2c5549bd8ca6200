#include "sqlengine/Translator.h"
#include "sqlengine/Errors.h"

#include "sqlengine/Lexer.h"

#include <cstdio>

namespace sqlengine {

std::string quoteIdentifier(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string quoteLiteral(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

std::string storedIndexName(const std::string& table, const std::string& index)
{
    return table + "." + index;
}

namespace {

[[noreturn]] void unsupported(const std::string& what)
{
    throw sqlError(Err::Unsupported, {what});
}

bool sameDatabase(const std::string& a, const std::string& b)
{
    return equalsIgnoreCase(a, b);
}

// The catalog views each database answers for its own tables.
std::string sysobjectsView(const std::string& schema, bool hasModules)
{
    std::string q = quoteIdentifier(schema);
    std::string out
        = "(SELECT m.rowid AS id, m.name COLLATE NOCASE AS name, CASE m.type WHEN 'view' THEN 'V' "
          "ELSE 'U' END AS xtype, CASE m.type WHEN 'view' THEN 'V' ELSE 'U' END AS type, 1 AS "
          "uid, NULL AS crdate FROM "
          + q
          + ".sqlite_master AS m WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite!_%' "
            "ESCAPE '!' AND m.name NOT LIKE '!_qmx%' ESCAPE '!'";
    if (hasModules)
        out += " UNION ALL SELECT 1000000000 + p.rowid, p.name, 'P', 'P', 1, p.created FROM " + q
               + "._qmx_modules AS p WHERE p.type = 'P'";
    return out + ")";
}

// The text of each procedure and view, in one row (SQL Server splits it in pieces of 4000).
std::string syscommentsView(const std::string& schema, bool hasModules)
{
    if (!hasModules)
        return "(SELECT NULL AS id, 1 AS colid, NULL AS text WHERE 0)";
    std::string q = quoteIdentifier(schema);
    return "(SELECT CASE p.type WHEN 'P' THEN 1000000000 + p.rowid ELSE (SELECT m.rowid FROM " + q
           + ".sqlite_master AS m WHERE m.name = p.name AND m.type = 'view') END AS id, 1 AS colid, "
             "p.definition AS text FROM "
           + q + "._qmx_modules AS p)";
}

std::string syscolumnsView(const std::string& schema)
{
    return "(SELECT m.rowid AS id, p.name COLLATE NOCASE AS name, p.cid + 1 AS colid, p.type AS "
           "type FROM "
           + quoteIdentifier(schema) + ".sqlite_master AS m JOIN pragma_table_info(m.name, "
           + quoteLiteral(schema)
           + ") AS p WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite!_%' ESCAPE '!' "
             "AND m.name NOT LIKE '!_qmx%' ESCAPE '!')";
}

}  // namespace

SqlText Translator::finish(std::string sql)
{
    SqlText out {std::move(sql), std::move(params_), std::nullopt};
    params_.clear();
    variableIndex_.clear();
    return out;
}

bool isTempTable(const std::string& name)
{
    return !name.empty() && name[0] == '#';
}

std::string Translator::schemaOf(const ObjectName& name)
{
    if (isTempTable(name.name)) {
        if (name.name.size() > 1 && name.name[1] == '#')
            unsupported("global temporary tables");
        return kTempSchema;
    }
    std::string n = toLower(name.name);
    if (n == "sysdatabases")
        return resolver_.schemaFor("master");
    return resolver_.schemaFor(name.database);
}

std::string Translator::qualified(const ObjectName& name)
{
    std::string schema = schemaOf(name);
    // A view names its own database's tables without it, so it keeps working under another name.
    if (!localSchema_.empty() && equalsIgnoreCase(schema, localSchema_))
        return quoteIdentifier(name.name);
    return quoteIdentifier(schema) + "." + quoteIdentifier(name.name);
}

std::string Translator::createView(const Statement& s, const std::string& schema)
{
    inlineLiterals_ = true;
    localSchema_ = schema;
    struct Reset {
        Translator& t;
        ~Reset()
        {
            t.inlineLiterals_ = false;
            t.localSchema_.clear();
        }
    } reset {*this};
    std::string out = "CREATE VIEW " + quoteIdentifier(schema) + "." + quoteIdentifier(s.target.name);
    if (!s.columns.empty()) {
        out += " (";
        for (std::size_t i = 0; i < s.columns.size(); ++i)
            out += (i ? ", " : "") + quoteIdentifier(s.columns[i]);
        out += ")";
    }
    return out + " AS " + emitSelect(*s.select);
}

SqlType Translator::resolveType(const TypeName& t, LengthContext context, const std::string& schema)
{
    if (auto sys = systemType(t, context))
        return *sys;
    if (t.length == -1) {
        if (auto user = resolver_.userType(schema, t.name))
            return *user;
    }
    throw sqlError(Err::UnknownDataType, {"1", t.name});
}

// ---- SELECT ----

SqlText Translator::select(const Select& sel)
{
    return finish(emitSelect(sel));
}

SqlText Translator::scalar(const Expr& e)
{
    return finish("SELECT " + emitExpr(e));
}

SqlText Translator::condition(const Expr& e)
{
    return finish("SELECT CASE WHEN " + emitExpr(e) + " THEN 1 ELSE 0 END");
}

std::string Translator::emitSelect(const Select& sel)
{
    std::string out = emitSelectCore(sel);
    if (sel.unionNext) {
        if (!sel.orderBy.empty())
            throw sqlError(Err::SyntaxNearKeyword, {"UNION"});
        if (sel.top)
            out = "SELECT * FROM (" + out + ")";
        out += sel.unionAll ? " UNION ALL " : " UNION ";
        out += emitSelect(*sel.unionNext);
    }
    return out;
}

std::string Translator::emitSelectCore(const Select& sel)
{
    ScopeGuard scope(*this, sel.from);
    std::string out = "SELECT ";
    if (sel.distinct)
        out += "DISTINCT ";
    bool first = true;
    for (const SelectItem& item : sel.items) {
        if (!first)
            out += ", ";
        first = false;
        if (!item.expr) {
            out += item.starQualifier.empty() ? "*" : quoteIdentifier(item.starQualifier) + ".*";
            continue;
        }
        out += emitExpr(*item.expr);
        if (!item.assignTo.empty())
            continue;
        out += collated(*item.expr);
        std::string name = item.alias;
        if (name.empty() && item.expr->kind == ExprKind::Column)
            name = item.expr->parts.back();
        out += " AS " + quoteIdentifier(name);
    }
    if (!sel.from.empty()) {
        out += " FROM " + emitFrom(sel.from);
    }
    if (sel.where)
        out += " WHERE " + emitExpr(*sel.where);
    if (!sel.groupBy.empty()) {
        out += " GROUP BY ";
        for (std::size_t i = 0; i < sel.groupBy.size(); ++i)
            out += (i ? ", " : "") + emitExpr(*sel.groupBy[i]) + collated(*sel.groupBy[i]);
    }
    if (sel.having)
        out += " HAVING " + emitExpr(*sel.having);
    if (!sel.orderBy.empty()) {
        out += " ORDER BY ";
        for (std::size_t i = 0; i < sel.orderBy.size(); ++i) {
            const Expr& e = *sel.orderBy[i].expr;
            if (i)
                out += ", ";
            if (e.kind == ExprKind::Literal && std::holds_alternative<std::int64_t>(e.value)) {
                std::int64_t pos = std::get<std::int64_t>(e.value);
                if (pos < 1 || pos > static_cast<std::int64_t>(sel.items.size()))
                    throw sqlError(Err::OrderByPositionOutOfRange, {std::to_string(pos)});
                out += std::to_string(pos);
            } else {
                out += emitExpr(e) + collated(e);
            }
            if (sel.orderBy[i].descending)
                out += " DESC";
        }
    }
    if (sel.top) {
        if (sel.topPercent)
            unsupported("TOP ... PERCENT");
        out += " LIMIT " + emitExpr(*sel.top);
    }
    return out;
}

std::string Translator::emitFrom(const std::vector<TableRef>& refs, std::size_t skip)
{
    std::string out;
    bool first = true;
    for (std::size_t i = 0; i < refs.size(); ++i) {
        if (i == skip)
            continue;
        const TableRef& ref = refs[i];
        if (!first) {
            switch (ref.join) {
            case TableRef::Join::Left:
                out += " LEFT JOIN ";
                break;
            case TableRef::Join::Right:
                out += " RIGHT JOIN ";
                break;
            case TableRef::Join::Full:
                out += " FULL JOIN ";
                break;
            default:
                out += " JOIN ";
                break;
            }
        }
        out += emitTableRef(ref);
        if (!first && ref.on)
            out += " ON " + emitExpr(*ref.on);
        first = false;
    }
    return out;
}

std::string Translator::emitTableRef(const TableRef& ref)
{
    if (ref.derived)
        return "(" + emitSelect(*ref.derived) + ") AS " + quoteIdentifier(ref.alias);
    return emitTable(*ref.table, ref.alias);
}

std::string Translator::emitTable(const ObjectName& name, const std::string& alias)
{
    std::string n = toLower(name.name);
    if (auto view = catalogView(name)) {
        return *view + " AS " + quoteIdentifier(alias.empty() ? name.name : alias);
    }
    if (n == "sysobjects" || n == "syscolumns" || n == "syscomments") {
        std::string schema = resolver_.schemaFor(name.database);
        bool modules = !resolver_.columnsOf(schema, "_qmx_modules").empty();
        std::string view = n == "sysobjects"   ? sysobjectsView(schema, modules)
                           : n == "syscomments" ? syscommentsView(schema, modules)
                                                : syscolumnsView(schema);
        return view + " AS " + quoteIdentifier(alias.empty() ? name.name : alias);
    }
    std::string out = qualified(name);
    if (!alias.empty())
        out += " AS " + quoteIdentifier(alias);
    return out;
}

// ---- expressions ----

std::string Translator::emitLiteral(const Value& v)
{
    if (inlineLiterals_) {
        if (isNull(v))
            return "NULL";
        if (auto* i = std::get_if<std::int64_t>(&v))
            return std::to_string(*i);
        if (auto* d = std::get_if<double>(&v)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.17g", *d);
            return buf;
        }
        if (auto* s = std::get_if<std::string>(&v))
            return quoteLiteral(*s);
        std::string hex = valueText(v);
        return "X'" + hex.substr(2) + "'";
    }
    if (isNull(v))
        return "NULL";
    ParamSlot slot;
    slot.value = v;
    params_.push_back(std::move(slot));
    return "?" + std::to_string(params_.size());
}

std::string Translator::emitVariable(const std::string& name)
{
    if (inlineLiterals_)
        throw sqlError(Err::NameNotPermitted, {name});
    std::string key = toLower(name);
    auto it = variableIndex_.find(key);
    if (it != variableIndex_.end())
        return "?" + std::to_string(it->second);
    ParamSlot slot;
    slot.isVariable = true;
    slot.name = name;
    params_.push_back(std::move(slot));
    int index = static_cast<int>(params_.size());
    variableIndex_[key] = index;
    return "?" + std::to_string(index);
}

std::string Translator::args(const Expr& e, std::size_t from)
{
    std::string out;
    for (std::size_t i = from; i < e.args.size(); ++i)
        out += (i > from ? ", " : "") + emitExpr(*e.args[i]);
    return out;
}

// A column keeps its own collation (a derived table's column the one its expression got here);
// any other text takes the instance collation, so that comparisons, IN, DISTINCT, GROUP BY and
// ORDER BY over expressions, literals and variables ignore case and trailing blanks alike.
// Numbers stay bare: a collation on count(*) or max(KeyID) would cost SQLite its shortcuts.
std::string Translator::collated(const Expr& e)
{
    return e.kind == ExprKind::Column || !mayBeText(e) ? "" : " COLLATE NOCASE";
}

std::string Translator::emitCompare(const Expr& e)
{
    std::string a = emitOperand(*e.args[0], *e.args[1]);
    std::string b = emitOperand(*e.args[1], *e.args[0]);
    // Text without a column on either side still compares as the instance collation does.
    bool hasColumn = e.args[0]->kind == ExprKind::Column || e.args[1]->kind == ExprKind::Column;
    if (!hasColumn)
        b = "(" + b + ") COLLATE NOCASE";
    return "(" + a + " " + e.name + " " + b + ")";
}

std::string Translator::emitExpr(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Literal:
        return emitLiteral(e.value);
    case ExprKind::Column: {
        std::vector<std::string> parts;
        for (const auto& p : e.parts)
            if (!p.empty())
                parts.push_back(p);
        if (parts.empty())
            throw sqlError(Err::EmptyName);
        if (e.parts.size() == 1 && equalsIgnoreCase(parts[0], "current_timestamp"))
            return "tsql_getdate()";
        if (parts.size() == 1)
            return quoteIdentifier(parts[0]);
        return quoteIdentifier(parts[parts.size() - 2]) + "." + quoteIdentifier(parts.back());
    }
    case ExprKind::Variable:
        return emitVariable(e.name);
    case ExprKind::SysVariable:
        if (e.name == "@@version") {
            return emitLiteral(std::string("Embedded SQL engine - 8.00.2039 (SQLite storage)"));
        }
        return emitVariable(e.name);
    case ExprKind::Unary:
        if (e.name == "not")
            return "(NOT " + emitExpr(*e.args[0]) + ")";
        return "(" + e.name + emitExpr(*e.args[0]) + ")";
    case ExprKind::Binary: {
        const std::string& op = e.name;
        if (op == "and" || op == "or")
            return "(" + emitExpr(*e.args[0]) + (op == "and" ? " AND " : " OR ")
                   + emitExpr(*e.args[1]) + ")";
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=")
            return emitCompare(e);
        if (op == "+") {
            // Flatten the left-leaning chain into one call; SQLite limits nesting, not arguments.
            std::vector<const Expr*> terms;
            const Expr* node = &e;
            while (node->kind == ExprKind::Binary && node->name == "+") {
                terms.push_back(node->args[1].get());
                node = node->args[0].get();
            }
            terms.push_back(node);
            std::string out;
            std::size_t inCall = 0;
            for (auto it = terms.rbegin(); it != terms.rend(); ++it) {
                if (inCall == 0)
                    out = "tsql_add(" + (out.empty() ? std::string() : out + ", ");
                else
                    out += ", ";
                out += emitExpr(**it);
                if (++inCall == 100) {
                    out += ")";
                    inCall = 0;
                }
            }
            return inCall ? out + ")" : out;
        }
        if (op == "/")
            return "tsql_div(" + args(e) + ")";
        if (op == "%")
            return "tsql_mod(" + args(e) + ")";
        if (op == "^") {
            std::string a = emitExpr(*e.args[0]), b = emitExpr(*e.args[1]);
            return "((" + a + " | " + b + ") - (" + a + " & " + b + "))";
        }
        return "(" + emitExpr(*e.args[0]) + " " + op + " " + emitExpr(*e.args[1]) + ")";
    }
    case ExprKind::Function:
        return emitFunction(e);
    case ExprKind::Case: {
        std::string out = "CASE";
        std::size_t i = 0;
        if (e.hasOperand) {
            out += " " + emitExpr(*e.args[i]) + collated(*e.args[i]);
            ++i;
        }
        std::size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
        for (; i + 1 < pairsEnd; i += 2)
            out += " WHEN " + emitExpr(*e.args[i]) + " THEN " + emitExpr(*e.args[i + 1]);
        if (e.hasElse)
            out += " ELSE " + emitExpr(*e.args.back());
        return out + " END";
    }
    case ExprKind::Cast: {
        SqlType t = resolveType(e.type, LengthContext::Cast, resolver_.schemaFor(""));
        std::string value = emitExpr(*e.args[0]);
        auto source = e.args.size() > 1 && t.isText() ? dateTypeOf(*e.args[0]) : std::nullopt;
        if (source)  // CONVERT(varchar, date, style)
            value = "tsql_datestyle(" + value + ", " + emitExpr(*e.args[1]) + ")";
        return "tsql_cast(" + value + ", " + quoteLiteral(t.encode()) + ")";
    }
    case ExprKind::Subquery:
        return "(" + emitSelect(*e.select) + ")";
    case ExprKind::Exists:
        return "(EXISTS (" + emitSelect(*e.select) + "))";
    case ExprKind::InList: {
        std::string out = "(" + emitExpr(*e.args[0]) + collated(*e.args[0])
                          + (e.negated ? " NOT IN (" : " IN (");
        for (std::size_t i = 1; i < e.args.size(); ++i)
            out += (i > 1 ? ", " : "") + emitOperand(*e.args[i], *e.args[0]);
        return out + "))";
    }
    case ExprKind::InSelect:
        return "(" + emitExpr(*e.args[0]) + collated(*e.args[0])
               + (e.negated ? " NOT IN (" : " IN (") + emitSelect(*e.select) + "))";
    case ExprKind::Like:
        return std::string(e.negated ? "(NOT " : "(") + "tsql_like(" + args(e) + "))";
    case ExprKind::Between: {
        const Expr& value = *e.args[0];
        std::string a = emitOperand(value, dateTypeOf(*e.args[1]) ? *e.args[1] : *e.args[2])
                        + collated(value);
        std::string low = emitOperand(*e.args[1], value);
        std::string high = emitOperand(*e.args[2], value);
        return "(" + a + (e.negated ? " NOT BETWEEN " : " BETWEEN ") + low + " AND " + high + ")";
    }
    case ExprKind::IsNull:
        return "(" + emitExpr(*e.args[0]) + (e.negated ? " IS NOT NULL)" : " IS NULL)");
    }
    return "NULL";
}

void Translator::requireArgs(const Expr& e, std::size_t min, std::size_t max)
{
    if (e.star || e.args.size() < min || e.args.size() > max)
        throw sqlError(
            Err::FunctionArgumentCount,
            {e.name, std::to_string(min) + (min == max ? "" : " to " + std::to_string(max))});
    if (e.distinct)
        throw sqlError(Err::SyntaxNearKeyword, {"DISTINCT"});
}

std::string Translator::emitFunction(const Expr& e)
{
    const std::string& n = e.name;
    if (n == "count") {
        if (e.star)
            return "count(*)";
        if (e.args.size() != 1)
            requireArgs(e, 1, 1);
        return std::string("count(") + (e.distinct ? "DISTINCT " : "") + emitExpr(*e.args[0]) + ")";
    }
    if (n == "max" || n == "min" || n == "sum" || n == "avg") {
        if (e.star || e.args.size() != 1)
            throw sqlError(Err::FunctionArgumentCount, {n, "1"});
        return n + "(" + (e.distinct ? "DISTINCT " : "") + emitExpr(*e.args[0]) + ")";
    }
    struct Simple {
        const char* name;
        std::size_t min, max;
        const char* target;
    };
    static const Simple simple[] = {
        {"isnull", 2, 2, "ifnull"},
        {"coalesce", 2, 64, "coalesce"},
        {"nullif", 2, 2, "nullif"},
        {"len", 1, 1, "tsql_len"},
        {"substring", 3, 3, "tsql_substring"},
        {"left", 2, 2, "tsql_left"},
        {"right", 2, 2, "tsql_right"},
        {"upper", 1, 1, "upper"},
        {"lower", 1, 1, "lower"},
        {"replicate", 2, 2, "tsql_replicate"},
        {"replace", 3, 3, "tsql_replace"},
        {"charindex", 2, 3, "tsql_charindex"},
        {"getdate", 0, 0, "tsql_getdate"},
        {"abs", 1, 1, "abs"},
        {"round", 2, 2, "round"},
    };
    for (const Simple& s : simple) {
        if (n != s.name)
            continue;
        requireArgs(e, s.min, s.max);
        return std::string(s.target) + "(" + args(e) + ")";
    }
    if (n == "ltrim" || n == "rtrim") {
        requireArgs(e, 1, 1);
        return n + "(" + emitExpr(*e.args[0]) + ", ' ')";
    }
    if (n == "space") {
        requireArgs(e, 1, 1);
        return "tsql_replicate(' ', " + emitExpr(*e.args[0]) + ")";
    }
    if (n == "datalength") {
        requireArgs(e, 1, 1);
        return "length(CAST(" + emitExpr(*e.args[0]) + " AS BLOB))";
    }
    if (n == "year" || n == "month" || n == "day") {
        requireArgs(e, 1, 1);
        return "tsql_datepart('" + n + "', " + emitExpr(*e.args[0]) + ")";
    }
    if (n == "db_name" && e.args.empty())
        return emitLiteral(resolver_.currentDatabase());
    if (n == "object_id") {
        requireArgs(e, 1, 2);
        const Expr& a = *e.args[0];
        if (a.kind != ExprKind::Literal || !std::holds_alternative<std::string>(a.value))
            unsupported("OBJECT_ID with a computed name");
        std::vector<std::string> parts;
        std::string current;
        bool inBracket = false;
        for (char c : std::get<std::string>(a.value)) {
            if (c == '[')
                inBracket = true;
            else if (c == ']')
                inBracket = false;
            else if (c == '.' && !inBracket) {
                parts.push_back(current);
                current.clear();
            } else
                current += c;
        }
        parts.push_back(current);
        std::string schema
            = isTempTable(parts.back())
                  ? std::string(kTempSchema)
                  : resolver_.schemaFor(parts.size() >= 3 ? parts[parts.size() - 3] : "");
        return "(SELECT rowid FROM " + quoteIdentifier(schema)
               + ".sqlite_master WHERE type IN ('table', 'view') AND name = "
               + quoteLiteral(parts.back()) + " COLLATE NOCASE)";
    }
    if (auto more = emitMoreFunction(e))
        return *more;
    throw sqlError(Err::UnknownFunction, {n});
}

// ---- DML ----

std::string
Translator::emitStored(const Expr& e, const std::string& column,
                       const std::vector<std::pair<std::string, std::optional<SqlType>>>& columns)
{
    std::string value = emitExpr(e);
    if (e.kind == ExprKind::Literal && isNull(e.value))
        return value;
    return storedAs(value, column, columns);
}

std::string
Translator::storedAs(const std::string& value, const std::string& column,
                     const std::vector<std::pair<std::string, std::optional<SqlType>>>& columns)
{
    for (const auto& [name, type] : columns)
        if (type && equalsIgnoreCase(name, column))
            return "tsql_store(" + value + ", " + quoteLiteral(type->encode()) + ")";
    return value;
}

namespace {

// Position of the update/delete target inside its FROM list, by alias or by name.
std::size_t findTarget(const Statement& s)
{
    for (std::size_t i = 0; i < s.from.size(); ++i) {
        const TableRef& r = s.from[i];
        if (r.table && !r.alias.empty() && s.target.database.empty()
            && equalsIgnoreCase(r.alias, s.target.name))
            return i;
    }
    for (std::size_t i = 0; i < s.from.size(); ++i) {
        const TableRef& r = s.from[i];
        if (r.table && equalsIgnoreCase(r.table->name, s.target.name)
            && sameDatabase(r.table->database, s.target.database))
            return i;
    }
    return SIZE_MAX;
}

}  // namespace

SqlText Translator::update(const Statement& s)
{
    ObjectName target = s.target;
    std::string alias;
    std::size_t k = findTarget(s);
    std::vector<const Expr*> moved;
    if (k != SIZE_MAX) {
        const TableRef& ref = s.from[k];
        target = *ref.table;
        alias = ref.alias;
        if (ref.join == TableRef::Join::Left || ref.join == TableRef::Join::Right
            || ref.join == TableRef::Join::Full)
            unsupported("UPDATE of the inner side of an outer join");
        if (ref.on)
            moved.push_back(ref.on.get());
        std::size_t next = k == 0 ? 1 : SIZE_MAX;
        if (next < s.from.size()) {
            const TableRef& second = s.from[next];
            if (second.join != TableRef::Join::Inner && second.join != TableRef::Join::Cross)
                unsupported("UPDATE ... FROM with an outer join on the updated table");
            if (second.on)
                moved.push_back(second.on.get());
        }
    }
    ScopeGuard scope(*this, s.from, k == SIZE_MAX ? &s.target : nullptr);
    std::string out = "UPDATE " + qualified(target);
    if (!alias.empty())
        out += " AS " + quoteIdentifier(alias);
    out += " SET ";
    auto columns = resolver_.columnsOf(schemaOf(target), target.name);
    for (std::size_t i = 0; i < s.sets.size(); ++i) {
        const Assignment& a = s.sets[i];
        if (!a.column.empty() && a.column[0] == '@')
            unsupported("assigning a variable in UPDATE");
        if (!a.value)
            unsupported("SET column = DEFAULT");
        out += (i ? ", " : "") + quoteIdentifier(a.column) + " = "
               + emitStored(*a.value, a.column, columns);
    }
    bool hasFrom = !s.from.empty() && !(k != SIZE_MAX && s.from.size() == 1);
    if (hasFrom) {
        // The first remaining table cannot carry an ON: its condition went to "moved".
        std::string from;
        bool first = true;
        for (std::size_t i = 0; i < s.from.size(); ++i) {
            if (i == k)
                continue;
            const TableRef& ref = s.from[i];
            if (!first) {
                from += ref.join == TableRef::Join::Left    ? " LEFT JOIN "
                        : ref.join == TableRef::Join::Right ? " RIGHT JOIN "
                        : ref.join == TableRef::Join::Full  ? " FULL JOIN "
                                                            : " JOIN ";
            }
            from += emitTableRef(ref);
            bool onMoved = false;
            for (const Expr* m : moved)
                if (ref.on && m == ref.on.get())
                    onMoved = true;
            if (!first && ref.on && !onMoved)
                from += " ON " + emitExpr(*ref.on);
            if (first && ref.on && !onMoved)
                moved.push_back(ref.on.get());
            first = false;
        }
        out += " FROM " + from;
    }
    std::string where;
    for (const Expr* m : moved)
        where += (where.empty() ? "" : " AND ") + emitExpr(*m);
    if (s.where)
        where += (where.empty() ? "" : " AND ") + emitExpr(*s.where);
    if (!where.empty())
        out += " WHERE " + where;
    return finish(out);
}

SqlText Translator::remove(const Statement& s)
{
    ScopeGuard scope(*this, s.from, findTarget(s) == SIZE_MAX ? &s.target : nullptr);
    if (s.from.empty()) {
        std::string out = "DELETE FROM " + qualified(s.target);
        if (s.where)
            out += " WHERE " + emitExpr(*s.where);
        return finish(out);
    }
    std::size_t k = findTarget(s);
    ObjectName target = k == SIZE_MAX ? s.target : *s.from[k].table;
    std::string out = "DELETE FROM " + qualified(target);
    std::string inner = " FROM " + emitFrom(s.from);
    if (s.where)
        inner += " WHERE " + emitExpr(*s.where);
    if (k != SIZE_MAX) {
        std::string name = s.from[k].alias.empty() ? s.from[k].table->name : s.from[k].alias;
        out += " WHERE rowid IN (SELECT " + quoteIdentifier(name) + ".rowid" + inner + ")";
    } else {
        out += " WHERE EXISTS (SELECT 1" + inner + ")";
    }
    return finish(out);
}

// ---- DDL ----

std::string Translator::createTable(const Statement& s)
{
    std::string schema = schemaOf(s.target);
    inlineLiterals_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset {inlineLiterals_};
    // A temporary table takes its domain types from the current database.
    std::string typeSchema = isTempTable(s.target.name) ? resolver_.schemaFor("") : schema;
    std::string out
        = "CREATE TABLE " + quoteIdentifier(schema) + "." + quoteIdentifier(s.target.name) + " (";
    for (std::size_t i = 0; i < s.columnDefs.size(); ++i) {
        const ColumnDef& c = s.columnDefs[i];
        SqlType t = resolveType(c.type, LengthContext::Declaration, typeSchema);
        bool inKey = false;
        for (const auto& k : s.primaryKey)
            if (equalsIgnoreCase(k, c.name))
                inKey = true;
        bool nullable = c.nullable.value_or(t.nullable.value_or(true)) && !inKey;
        if (inKey && c.nullable.value_or(false))
            throw sqlError(Err::PrimaryKeyOnNullable, {s.target.name});
        out += (i ? ", " : "") + quoteIdentifier(c.name) + " " + t.declaration();
        if (t.isText())
            out += " COLLATE NOCASE";
        if (!nullable)
            out += " NOT NULL";
        if (c.defaultValue) {
            const Expr& d = *c.defaultValue;
            if (d.kind == ExprKind::Function && d.name == "getdate" && d.args.empty())
                out += " DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))";
            else
                out += " DEFAULT (" + emitExpr(d) + ")";
        }
    }
    auto keyList = [](const std::vector<std::string>& cols) {
        std::string k;
        for (std::size_t i = 0; i < cols.size(); ++i)
            k += (i ? ", " : "") + quoteIdentifier(cols[i]);
        return k;
    };
    if (!s.primaryKey.empty()) {
        std::string name = s.primaryKeyName.empty() ? "PK_" + s.target.name : s.primaryKeyName;
        out += ", CONSTRAINT " + quoteIdentifier(name) + " PRIMARY KEY (" + keyList(s.primaryKey)
               + ")";
    }
    for (const auto& [name, cols] : s.uniqueKeys) {
        std::string n = name.empty() ? "UQ_" + s.target.name + "_" + cols.front() : name;
        out += ", CONSTRAINT " + quoteIdentifier(n) + " UNIQUE (" + keyList(cols) + ")";
    }
    return out + ")";
}

std::string Translator::createIndex(const Statement& s)
{
    std::string schema = schemaOf(s.target);
    std::string out = std::string("CREATE ") + (s.unique ? "UNIQUE " : "") + "INDEX "
                      + quoteIdentifier(schema) + "."
                      + quoteIdentifier(storedIndexName(s.target.name, s.name)) + " ON "
                      + quoteIdentifier(s.target.name) + " (";
    for (std::size_t i = 0; i < s.columns.size(); ++i)
        out += (i ? ", " : "") + quoteIdentifier(s.columns[i]) + (s.descending[i] ? " DESC" : "");
    return out + ")";
}

}  // namespace sqlengine
