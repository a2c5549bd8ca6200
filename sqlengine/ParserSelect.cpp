// SELECT: its core clauses, select items and the FROM list.
#include "sqlengine/ParserRules.h"

#include <set>
#include <utility>

namespace sqlengine {

// select := ('(' select ')' | selectCore) [UNION [ALL] select]
std::unique_ptr<Select> Parser::select()
{
    // Every parenthesized level and every UNION branch goes through here, so `SELECT 1 UNION
    // SELECT 2 UNION SELECT 3` uses three levels of depth.
    DepthGuard guard(depth_);
    std::unique_ptr<Select> sel;
    if (acceptSymbol("(")) {
        sel = select();
        expectSymbol(")");
    } else {
        sel = selectCore();
    }
    // UNION is right-recursive: `A UNION B UNION ALL C` sets A.unionNext to B with A.unionAll
    // false, then B.unionNext to C with B.unionAll true, so each flag describes the link from its
    // own select to the next.
    if (acceptWord("union")) {
        sel->unionAll = acceptWord("all");
        sel->unionNext = select();
    }
    return sel;
}

// selectCore := SELECT [DISTINCT|ALL] [TOP (expr)|primary [PERCENT]] selectItem, ... [FROM
// fromList] [WHERE expr] [GROUP BY expr, ...] [HAVING expr] [ORDER BY expr [ASC|DESC], ...]
std::unique_ptr<Select> Parser::selectCore()
{
    expectWord("select");
    // Reading and clearing in one step means any nested select parsed below sees false.
    bool intoAllowed = std::exchange(intoAllowed_, false);
    auto sel = std::make_unique<Select>();
    if (acceptWord("distinct"))
        sel->distinct = true;
    else
        acceptWord("all");
    if (acceptWord("top")) {
        // Without parentheses TOP takes only a primary, so in `TOP 10 * FROM t` the count is 10
        // and `*` is left as the first select item.
        if (acceptSymbol("(")) {
            sel->top = expression();
            expectSymbol(")");
        } else {
            sel->top = primary();
        }
        if (acceptWord("percent"))
            sel->topPercent = true;
        // WITH directly after the TOP value can only start WITH TIES here, which is rejected.
        if (isWord("with"))
            unsupported("TOP WITH TIES");
    }
    // At least one item is required; the list continues while commas follow.
    do
        sel->items.push_back(selectItem());
    while (acceptSymbol(","));
    // When INTO is not allowed, the word is not consumed here.
    if (intoAllowed && acceptWord("into"))
        sel->into = objectName();
    if (acceptWord("from"))
        sel->from = fromList();
    if (acceptWord("where"))
        sel->where = expression();
    if (acceptWord("group")) {
        expectWord("by");
        do
            sel->groupBy.push_back(expression());
        while (acceptSymbol(","));
    }
    if (acceptWord("having"))
        sel->having = expression();
    if (acceptWord("order")) {
        expectWord("by");
        do {
            OrderItem o;
            o.expr = expression();
            if (acceptWord("desc"))
                o.descending = true;
            else
                acceptWord("asc");
            sel->orderBy.push_back(std::move(o));
        } while (acceptSymbol(","));
        // OFFSET and FETCH are looked for only after an ORDER BY list.
        offsetFetch(*sel);
    }
    // These trailing clauses are rejected by name, with the word upper-cased for the message.
    if (isWord("for") || isWord("option") || isWord("compute"))
        unsupported(toUpperWord(peek().text) + " clause");
    return sel;
}

// offsetFetch := OFFSET expr ROW[S] [FETCH (FIRST|NEXT) expr ROW[S] ONLY] (after ORDER BY)
void Parser::offsetFetch(Select& sel)
{
    if (!acceptWord("offset"))
        return;
    // TOP has already been parsed by the calling core, so having both in one select is rejected.
    if (sel.top)
        throw sqlError(Err::TopWithOffset);
    sel.offset = expression();
    // Either ROWS or ROW is accepted; a missing one fails on ROW.
    if (!acceptWord("rows"))
        expectWord("row");
    // FETCH is optional; when present it needs FIRST or NEXT, a count, ROW or ROWS, and ONLY.
    if (!acceptWord("fetch"))
        return;
    if (!acceptWord("first"))
        expectWord("next");
    sel.fetch = expression();
    if (!acceptWord("rows"))
        expectWord("row");
    expectWord("only");
}

// selectItem := * | name.* | @var '=' expr | alias '=' expr | expr [[AS] alias]
SelectItem Parser::selectItem()
{
    // An item left with no expr, qualifier or target stands for a bare `*`.
    SelectItem item;
    if (acceptSymbol("*"))
        return item;
    // Three-token lookahead for `t.*`: name() consumes the qualifier and the two skipped tokens
    // are the dot and the star.
    if (isName() && isSymbol(".", 1) && isSymbol("*", 2)) {
        item.starQualifier = name();
        pos_ += 2;
        return item;
    }
    // `@v = expr` makes the item an assignment to the variable, kept with its token text as
    // written.
    if (peek().kind == TokenKind::Variable && isSymbol("=", 1)) {
        item.assignTo = tokens_[pos_].text;
        pos_ += 2;
        item.expr = expression();
        return item;
    }
    // alias = expression
    if ((peek().kind == TokenKind::Word || peek().kind == TokenKind::QuotedName
         || peek().kind == TokenKind::String)
        && isSymbol("=", 1) && !isReserved(peek())) {
        // A word, quoted name or string followed by `=` becomes an alias, so `SELECT x = 1` gives
        // alias x with expression 1 rather than a comparison; a reserved word is never taken this
        // way.
        item.alias = peek().text;
        pos_ += 2;
        item.expr = expression();
        return item;
    }
    // After the expression an alias may follow: after AS a string, N-string or any name; without
    // AS only a non-reserved name or a plain string.
    item.expr = expression();
    if (acceptWord("as")) {
        if (peek().kind == TokenKind::String || peek().kind == TokenKind::NString)
            item.alias = stringValue();
        else
            item.alias = anyName();
    } else if (isName()) {
        item.alias = name();
    } else if (peek().kind == TokenKind::String) {
        item.alias = stringValue();
    }
    return item;
}

// fromList := tableRef ((',' | CROSS JOIN) tableRef | [INNER|LEFT|RIGHT|FULL [OUTER]] JOIN
// tableRef ON expr)*
std::vector<TableRef> Parser::fromList()
{
    std::vector<TableRef> refs;
    // The first reference is marked First; every later one records how it joins the references
    // before it.
    refs.push_back(tableRef(TableRef::Join::First));
    while (true) {
        // A comma is read as a cross join and takes no ON clause.
        if (acceptSymbol(",")) {
            refs.push_back(tableRef(TableRef::Join::Cross));
            continue;
        }
        TableRef::Join join;
        if (acceptWord("join")) {
            join = TableRef::Join::Inner;
        } else if (acceptWord("inner")) {
            expectWord("join");
            join = TableRef::Join::Inner;
        } else if (isWord("left") || isWord("right") || isWord("full")) {
            // The side keyword is consumed lower-cased to choose the join kind, then an optional
            // OUTER and a required JOIN follow.
            std::string w = toLower(tokens_[pos_++].text);
            acceptWord("outer");
            expectWord("join");
            join = w == "left"    ? TableRef::Join::Left
                   : w == "right" ? TableRef::Join::Right
                                  : TableRef::Join::Full;
        } else if (acceptWord("cross")) {
            // CROSS JOIN, like the comma, has no ON condition; CROSS APPLY is rejected.
            if (isWord("apply"))
                unsupported("CROSS APPLY");
            expectWord("join");
            refs.push_back(tableRef(TableRef::Join::Cross));
            continue;
        } else {
            break;
        }
        // Inner and outer joins reach here and each must have ON followed by its condition.
        TableRef ref = tableRef(join);
        expectWord("on");
        ref.on = expression();
        refs.push_back(std::move(ref));
    }
    return refs;
}

// tableRef := (objectName | '(' select ')') [[AS] alias] [WITH '(' hints ')']
TableRef Parser::tableRef(TableRef::Join join)
{
    TableRef ref;
    ref.join = join;
    if (isSymbol("(")) {
        // A parenthesis must open a select, possibly itself parenthesized; anything else would be
        // a parenthesized join, which is rejected.
        if (!isWord("select", 1) && !isSymbol("(", 1))
            unsupported("parenthesized joins");
        ++pos_;
        ref.derived = select();
        expectSymbol(")");
    } else {
        ref.table = objectName();
    }
    // An alias comes either after AS, where a name is required, or as a bare non-reserved name.
    if (acceptWord("as"))
        ref.alias = name();
    else if (isName())
        ref.alias = name();
    // WITH counts as table hints only when a parenthesis follows, so a WITH that starts something
    // else is left in place.
    if (isWord("with") && isSymbol("(", 1)) {
        ++pos_;
        skipParenthesized();  // table hints such as (nolock)
    }
    // A derived table must have an alias; the error is reported at the closing parenthesis.
    if (ref.derived && ref.alias.empty())
        throw sqlError(Err::Syntax, {")"});
    return ref;
}

}  // namespace sqlengine
