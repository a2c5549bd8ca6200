/*
 * Turns parsed T-SQL statements and expressions into SQLite SQL text. Names are resolved through
 * resolver_, which maps a database to a SQLite schema and answers column and type questions; names
 * starting with # go to kTempSchema. Literals normally become numbered parameters collected in
 * params_, and each variable name shares one parameter. finish hands out the text with params_ and
 * clears both. In views and table DDL, inlineLiterals_ writes literal values into the SQL instead,
 * and pin records in pins_ the literals whose value or type the output depends on.
 */
#include "sqlengine/Translator.h"
#include "sqlengine/Errors.h"

#include "sqlengine/Lexer.h"

#include <cstdio>
#include <utility>

namespace sqlengine {

// Doubles each embedded double quote, so a"b becomes "a""b".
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

// Doubles each embedded single quote, so O'Brien becomes 'O''Brien'.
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
    // SQLite requires index names to be unique across a schema, so the stored name is prefixed
    // with its table: index IX on T is stored as T.IX.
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
    // Tables and views become U and V rows keyed by rowid. SQLite's own sqlite_ tables and the
    // _qmx tables are hidden, and ! is used as the LIKE escape so that the underscore matches
    // literally instead of matching any character.
    std::string out
        = "(SELECT m.rowid AS id, m.name COLLATE NOCASE AS name, CASE m.type WHEN 'view' THEN 'V' "
          "ELSE 'U' END AS xtype, CASE m.type WHEN 'view' THEN 'V' ELSE 'U' END AS type, 1 AS "
          "uid, NULL AS crdate FROM "
          + q
          + ".sqlite_master AS m WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite!_%' "
            "ESCAPE '!' AND m.name NOT LIKE '!_qmx%' ESCAPE '!'";
    // Procedures come from _qmx_modules, with 1000000000 added to their rowid to move their ids
    // into a separate range.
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
    // A procedure's id uses the same offset as sysobjectsView, and a view's id is looked up by
    // name in sqlite_master, so both can be joined to sysobjects on id.
    return "(SELECT CASE p.type WHEN 'P' THEN 1000000000 + p.rowid ELSE (SELECT m.rowid FROM " + q
           + ".sqlite_master AS m WHERE m.name = p.name AND m.type = 'view') END AS id, 1 AS "
             "colid, "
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
    // params_ is cleared after the move because a moved-from vector is left unspecified.
    // variableIndex_ is cleared because its positions belong to the list just handed out.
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
        // A second # marks a global temporary table, which is refused.
        if (name.name.size() > 1 && name.name[1] == '#')
            unsupported("global temporary tables");
        return kTempSchema;
    }
    std::string n = toLower(name.name);
    // sysdatabases always comes from master, whatever database the name gives.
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
    // A view's SQL is stored in the schema, where no parameter can be bound later, so literals are
    // written inline; emitVariable refuses variables while this flag is set.
    inlineLiterals_ = true;
    localSchema_ = schema;
    // The guard restores both fields even when emitting throws, so a failed CREATE VIEW cannot
    // leave later statements inlining literals or shortening names.
    struct Reset {
        Translator& t;
        ~Reset()
        {
            t.inlineLiterals_ = false;
            t.localSchema_.clear();
        }
    } reset {*this};
    std::string out
        = "CREATE VIEW " + quoteIdentifier(schema) + "." + quoteIdentifier(s.target.name);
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
    // System types are tried first. A user type in schema is looked up only when t.length is -1;
    // otherwise an unknown name fails at once.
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
    // The CASE turns a NULL predicate into 0, so the single result is always 1 or 0.
    return finish("SELECT CASE WHEN " + emitExpr(e) + " THEN 1 ELSE 0 END");
}

std::string Translator::emitSelect(const Select& sel)
{
    std::string out = emitSelectCore(sel);
    if (sel.unionNext) {
        // An ORDER BY on a branch before UNION is an error, reported at the UNION keyword.
        if (!sel.orderBy.empty())
            throw sqlError(Err::SyntaxNearKeyword, {"UNION"});
        // SQLite applies LIMIT to a whole compound select, so a branch with TOP is wrapped in a
        // subquery to limit only its own rows.
        if (sel.top)
            out = "SELECT * FROM (" + out + ")";
        out += sel.unionAll ? " UNION ALL " : " UNION ";
        out += emitSelect(*sel.unionNext);
    }
    return out;
}

std::string Translator::emitSelectCore(const Select& sel)
{
    // The guard lives for the whole core, so every expression below, from the select list to ORDER
    // BY, is emitted with sel.from in place.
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
        // An assignment item, such as SELECT @v = expr, gets no collation or alias.
        if (!item.assignTo.empty())
            continue;
        out += collated(*item.expr);
        // A column reference keeps its last name part, so t.Col comes out AS "Col". Other unnamed
        // expressions get AS "".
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
            // An integer literal here is a column position, not a value. It is pinned with its
            // value because the output text depends on it, and it is checked against the select
            // list: ORDER BY 3 with two items fails.
            if (e.kind == ExprKind::Literal && std::holds_alternative<std::int64_t>(e.value)) {
                pin(e, PinKind::Value);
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
    // For TOP n PERCENT the limit is count(*) * n / 100.0 over the query built so far, passed
    // through tsql_ceiling and cast to an integer; 25 percent of 10 rows gives 2.5 before that
    // call. out is read here before the LIMIT is appended, so the subquery does not hold the
    // limit.
    if (sel.top && sel.topPercent)
        out += " LIMIT (SELECT CAST(tsql_ceiling(count(*) * (" + emitExpr(*sel.top)
               + ") / 100.0) AS INTEGER) FROM (" + out + "))";
    else if (sel.top)
        out += " LIMIT " + emitExpr(*sel.top);
    else if (sel.offset)
        out += " LIMIT " + (sel.fetch ? emitExpr(*sel.fetch) : std::string("-1")) + " OFFSET "
               + emitExpr(*sel.offset);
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
        // The join keyword and any ON are written only after a table that follows another; the
        // first table emitted gets neither.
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
    // A name catalogView knows is replaced by its subquery. The written name is kept as the alias,
    // so columns qualified by it still resolve.
    if (auto view = catalogView(name)) {
        return *view + " AS " + quoteIdentifier(alias.empty() ? name.name : alias);
    }
    if (n == "sysobjects" || n == "syscolumns" || n == "syscomments") {
        std::string schema = resolver_.schemaFor(name.database);
        // The module table counts as present when columnsOf reports any column for it.
        bool modules = !resolver_.columnsOf(schema, "_qmx_modules").empty();
        std::string view = n == "sysobjects"    ? sysobjectsView(schema, modules)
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

void Translator::pin(const Expr& e, PinKind kind)
{
    // Only literals are pinned: a Type pin keeps the literal's type and a Value pin keeps its
    // value.
    if (e.kind != ExprKind::Literal)
        return;
    if (kind == PinKind::Type)
        pins_.push_back({&e, kind, {}, literalType(e.value)});
    else
        pins_.push_back({&e, kind, e.value, {}});
}

std::string Translator::emitLiteral(const Value& v)
{
    // literalSource_ is taken and cleared on every call, so a source set for one literal never
    // carries over to the next.
    const Expr* source = std::exchange(literalSource_, nullptr);
    if (inlineLiterals_) {
        if (source)
            pin(*source, PinKind::Value);
        if (isNull(v))
            return "NULL";
        if (auto* i = std::get_if<std::int64_t>(&v))
            return std::to_string(*i);
        if (auto* d = std::get_if<double>(&v)) {
            char buf[64];
            // %.17g gives enough digits for a double to read back unchanged: 0.1 prints as
            // 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.17g", *d);
            return buf;
        }
        if (auto* s = std::get_if<std::string>(&v))
            return quoteLiteral(*s);
        // What remains is a blob: the two-character prefix that valueText puts before the hex
        // digits is dropped to form SQLite's X'...' literal.
        std::string hex = valueText(v);
        return "X'" + hex.substr(2) + "'";
    }
    // NULL is written inline even when parameters are in use, so it never takes a slot.
    if (isNull(v))
        return "NULL";
    ParamSlot slot;
    slot.value = v;
    slot.source = source;
    params_.push_back(std::move(slot));
    // Parameters are numbered in order of appearance, so the third literal becomes ?3.
    return "?" + std::to_string(params_.size());
}

std::string Translator::emitVariable(const std::string& name)
{
    if (inlineLiterals_)
        throw sqlError(Err::NameNotPermitted, {name});
    // Variables match case-insensitively: @a, then a literal, then @A give ?1, ?2 and ?1 again.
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

// ---- DML ----

std::string
Translator::emitStored(const Expr& e, const std::string& column,
                       const std::vector<std::pair<std::string, std::optional<SqlType>>>& columns)
{
    std::string value = emitExpr(e);
    // A NULL literal is stored as written; any other value goes through storedAs.
    if (e.kind == ExprKind::Literal && isNull(e.value))
        return value;
    return storedAs(value, column, columns);
}

std::string
Translator::storedAs(const std::string& value, const std::string& column,
                     const std::vector<std::pair<std::string, std::optional<SqlType>>>& columns)
{
    // When the target column has a known type, the value is wrapped in tsql_store with that type's
    // encoding. Untyped or unlisted columns take the value as written.
    for (const auto& [name, type] : columns)
        if (type && equalsIgnoreCase(name, column))
            return "tsql_store(" + value + ", " + quoteLiteral(type->encode()) + ")";
    return value;
}

namespace {

// Position of the update/delete target inside its FROM list, by alias or by name.
std::size_t findTarget(const Statement& s)
{
    // An alias match is tried first, and only for an unqualified target, as in UPDATE t ... FROM
    // Orders AS t. After that the first entry whose table name and database match is taken.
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
    // When the target is in the FROM list, its own ON becomes a WHERE term, since the target is
    // written after UPDATE and not in the join. When the target comes first, the second table's ON
    // is moved there as well.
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
    // The target is given to the scope separately only when it is not already among the FROM
    // tables.
    ScopeGuard scope(*this, s.from, k == SIZE_MAX ? &s.target : nullptr);
    std::string out = "UPDATE " + qualified(target);
    if (!alias.empty())
        out += " AS " + quoteIdentifier(alias);
    out += " SET ";
    // The target's column types decide how each assigned value is stored.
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
    // A FROM list holding only the target needs no FROM clause.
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
    // The moved join conditions come first and are ANDed with the statement's own WHERE.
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
    // Without a FROM list this is a plain single-table delete.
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
    // If the target is in the FROM list, rows are chosen by rowid from the joined query through
    // its alias or name: DELETE t FROM T AS t JOIN U ... becomes DELETE FROM T WHERE rowid IN
    // (SELECT "t".rowid FROM ...). Otherwise every row of the target is deleted when the joined
    // query returns any row.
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
    // The schema is resolved before literals are inlined, and the guard clears the flag even when
    // emitting throws.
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
        // An explicit NULL or NOT NULL wins, then the type's own nullability, then nullable.
        // Primary key columns are always NOT NULL, and an explicit NULL on one is an error.
        bool nullable = c.nullable.value_or(t.nullable.value_or(true)) && !inKey;
        if (inKey && c.nullable.value_or(false))
            throw sqlError(Err::PrimaryKeyOnNullable, {s.target.name});
        out += (i ? ", " : "") + quoteIdentifier(c.name) + " " + t.declaration();
        if (t.isText() || t.cls == TypeClass::Guid)  // a uniqueidentifier's digits ignore case
            out += " COLLATE NOCASE";
        if (!nullable)
            out += " NOT NULL";
        if (c.defaultValue) {
            const Expr& d = *c.defaultValue;
            // getdate() becomes a local-time timestamp expression, which SQLite evaluates at each
            // insert because the default is in parentheses.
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
        // Unnamed constraints are named PK_table, or UQ_table_ followed by the first key column.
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
    // The index name carries the schema, but ON takes the bare table name, as SQLite's CREATE
    // INDEX requires.
    std::string out = std::string("CREATE ") + (s.unique ? "UNIQUE " : "") + "INDEX "
                      + quoteIdentifier(schema) + "."
                      + quoteIdentifier(storedIndexName(s.target.name, s.name)) + " ON "
                      + quoteIdentifier(s.target.name) + " (";
    for (std::size_t i = 0; i < s.columns.size(); ++i)
        out += (i ? ", " : "") + quoteIdentifier(s.columns[i]) + (s.descending[i] ? " DESC" : "");
    return out + ")";
}

}  // namespace sqlengine
