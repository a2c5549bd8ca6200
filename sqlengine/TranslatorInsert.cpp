// INSERT: values converted to their columns' types (8152 for text too long), identity values
// generated for the rows or taken from the statement under SET IDENTITY_INSERT.
#include "sqlengine/Errors.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/Translator.h"

namespace sqlengine {

namespace {

bool listed(const std::vector<std::string>& names, const std::string& name)
{
    // Names compare without regard to case.
    for (const std::string& n : names)
        if (equalsIgnoreCase(n, name))
            return true;
    return false;
}

std::string nameList(const std::vector<std::string>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? ", " : "") + quoteIdentifier(names[i]);
    return out;
}

// Items of the first query of a union chain; nullopt when a star leaves the count open.
std::optional<std::size_t> selectWidth(const Select& sel)
{
    for (const SelectItem& item : sel.items)
        if (!item.expr)
            return std::nullopt;
    return sel.items.size();
}

}  // namespace

SqlText Translator::insert(const Statement& s)
{
    std::string schema = schemaOf(s.target);
    auto columns = resolver_.columnsOf(schema, s.target.name);
    auto spec = resolver_.identityOf(schema, s.target.name);
    std::vector<std::string> targets = s.columns;
    std::optional<IdentityUse> identity;
    if (spec) {
        bool named = listed(targets, spec->column);
        // An identity column may be named only under IDENTITY_INSERT ON, and must be named when it
        // is ON.
        if (named && !spec->insertOn)
            throw sqlError(Err::IdentityInsertOff, {s.target.name});
        if (!named && spec->insertOn)
            throw sqlError(Err::IdentityValueRequired, {s.target.name});
        // generated is true when the statement leaves the identity out; next() supplies the first
        // value to use.
        identity = IdentityUse {spec->column, !named, spec->next(), spec->increment};
        // With no column list, every column except the identity is listed, so the generated value
        // can go first.
        if (!named && targets.empty() && !s.defaultValues)
            for (const auto& [name, type] : columns)
                if (!equalsIgnoreCase(name, spec->column))
                    targets.push_back(name);
    }
    bool generated = identity && identity->generated;
    std::vector<std::string> written = targets;
    // The identity column is written first, matching the value placed first in each row.
    if (generated)
        written.insert(written.begin(), identity->column);
    std::string head = "INSERT INTO " + qualified(s.target);
    if (!written.empty())
        head += " (" + nameList(written) + ")";
    std::string out;
    if (s.defaultValues) {
        // DEFAULT VALUES still needs the identity value, so it becomes a one-value VALUES list.
        out = head
              + (generated ? " VALUES (" + emitLiteral(identity->first) + ")" : " DEFAULT VALUES");
    } else if (s.select) {
        out = insertSelect(s, head, targets, columns, identity);
    } else {
        out = head + " VALUES ";
        for (std::size_t r = 0; r < s.rows.size(); ++r) {
            out += r ? ", (" : "(";
            if (generated) {
                // Rows get consecutive identities: a first value of 10 and an increment of 5 give
                // 10, 15 and 20 to three rows.
                auto step = static_cast<std::int64_t>(r) * identity->increment;
                // No comma follows when the row has no values of its own.
                out += emitLiteral(identity->first + step) + (s.rows[r].empty() ? "" : ", ");
            }
            for (std::size_t i = 0; i < s.rows[r].size(); ++i) {
                if (!s.rows[r][i])
                    throw sqlError(Err::Unsupported, {"DEFAULT inside VALUES"});
                // A value takes its listed column; without a list it takes the table column at its
                // position; otherwise it gets an empty name.
                std::string column = i < targets.size()                        ? targets[i]
                                     : (targets.empty() && i < columns.size()) ? columns[i].first
                                                                               : std::string();
                out += (i ? ", " : "") + emitStored(*s.rows[r][i], column, columns);
            }
            out += ")";
        }
    }
    SqlText text = finish(out);
    text.identity = identity;
    return text;
}

std::string
Translator::insertSelect(const Statement& s, const std::string& head,
                         const std::vector<std::string>& targets,
                         const std::vector<std::pair<std::string, std::optional<SqlType>>>& columns,
                         const std::optional<IdentityUse>& identity)
{
    // Without a column list, the select must supply every column of the table.
    std::size_t width = targets.empty() ? columns.size() : targets.size();
    std::optional<std::size_t> given = selectWidth(*s.select);
    // A star's width is left unchecked here. For example, 3 listed columns against 2 items raise
    // InsertSelectFewer.
    if (given && width > 0 && *given != width)
        throw sqlError(*given < width ? Err::InsertSelectFewer : Err::InsertSelectMore);
    bool generated = identity && identity->generated;
    // A plain INSERT ... SELECT is enough when there are no columns to convert, or when a star is
    // used and no identity has to be added.
    if (width == 0 || (!given && !generated))
        return head + " " + emitSelect(*s.select);
    // The rows pass through a named table expression, so each value can be converted by its
    // position; a star's width is checked by SQLite against the list.
    std::string names;
    for (std::size_t i = 0; i < width; ++i)
        names += (i ? ", c" : "c") + std::to_string(i + 1);
    std::string out
        = "WITH _qmx_rows(" + names + ") AS (" + emitSelect(*s.select) + ") " + head + " SELECT ";
    if (generated)
        out += emitLiteral(identity->first) + " + " + emitLiteral(identity->increment)
               + " * (row_number() OVER () - 1), ";
    for (std::size_t i = 0; i < width; ++i) {
        std::string column = targets.empty() ? columns[i].first : targets[i];
        // storedAs converts each positional result to its target column's type.
        out += (i ? ", " : "") + storedAs("c" + std::to_string(i + 1), column, columns);
    }
    return out + " FROM _qmx_rows";
}

}  // namespace sqlengine
