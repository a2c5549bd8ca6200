// Procedures the server itself provides: sp_executesql, and what drivers call for their catalog
// functions.
#include "sqlengine/Errors.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/Parser.h"
#include "sqlengine/SessionImpl.h"

namespace sqlengine {

// sp_executesql @stmt [, @params [, @p = value ...]]: the statement runs as a procedure whose
// parameters @params declares.
bool SessionImpl::runSystemProcedure(const Statement& s)
{
    using Handler = void (SessionImpl::*)(const Statement&);
    // Table of catalog procedures that a driver calls, matched case-insensitively by name; each
    // handler writes its own result sets, and the loop below adds the done record and a return
    // status of 0.
    static const std::pair<const char*, Handler> catalogProcedures[] = {
        {"sp_tables", &SessionImpl::spTables},
        {"sp_columns", &SessionImpl::spColumns},
        {"sp_pkeys", &SessionImpl::spPkeys},
        {"sp_server_info", &SessionImpl::spServerInfo},
        {"sp_fkeys", &SessionImpl::spFkeys},
        {"sp_statistics", &SessionImpl::spStatistics},
        {"sp_special_columns", &SessionImpl::spSpecialColumns},
        {"sp_stored_procedures", &SessionImpl::spStoredProcedures},
        {"sp_sproc_columns", &SessionImpl::spSprocColumns},
        {"sp_datatype_info", &SessionImpl::spDatatypeInfo},
        {"sp_helpdb", &SessionImpl::spHelpdb},
        {"sp_who", &SessionImpl::spWho},
    };
    for (const auto& [name, handler] : catalogProcedures) {
        if (!equalsIgnoreCase(s.name, name))
            continue;
        // The nesting level is raised for the handler's run, and the Leave guard's destructor
        // lowers it again even when the handler throws.
        ++nestLevel_;
        struct Leave {
            int& level;
            ~Leave() { --level; }
        } leave {nestLevel_};
        (this->*handler)(s);
        statementDone_ = DoneInfo {};
        statementDone_.kind = DoneKind::Procedure;
        out_->returnStatus(0);
        return true;
    }
    // Returning false tells the caller the name is no system procedure, so the statement goes on
    // as an ordinary EXEC.
    if (!equalsIgnoreCase(s.name, "sp_executesql"))
        return false;
    if (s.execArgs.empty() || !s.execArgs[0].value)
        throw sqlError(Err::ParameterNotSupplied, {"sp_executesql", "@statement"});
    Translator t(*this);
    // The statement text is evaluated through a Translator, so a variable or expression works as
    // well as a literal.
    std::string text = valueText(argumentValue(t, *s.execArgs[0].value));
    std::string declarations;
    if (s.execArgs.size() > 1 && s.execArgs[1].value)
        declarations = valueText(argumentValue(t, *s.execArgs[1].value));
    // One line, so that the statement's lines count as its own.
    for (char& c : declarations)
        if (c == '\n' || c == '\r')
            c = ' ';
    // For example, @params "@a int" and @stmt "select @a" give "create procedure sp_executesql @a
    // int as select @a", parsed as a module.
    std::string definitionText = "create procedure sp_executesql " + declarations + " as " + text;
    std::shared_ptr<const Statement> definition = parsedModule(definitionText);
    Statement call(StatementKind::Exec);
    call.name = "sp_executesql";
    // Arguments from the third on are the parameter values; each is evaluated now into a literal,
    // so the procedure body sees values, not the caller's expressions.
    for (std::size_t i = 2; i < s.execArgs.size(); ++i) {
        const ExecArg& a = s.execArgs[i];
        ExecArg copy;
        copy.name = a.name;
        copy.output = a.output;
        if (a.value) {
            copy.value = std::make_unique<Expr>(ExprKind::Literal);
            copy.value->value = argumentValue(t, *a.value);
        }
        call.execArgs.push_back(std::move(copy));
    }
    std::vector<Value> finalValues;
    // The depth before the run lets checkTransactionCount compare it with the depth after the
    // procedure ends.
    const int transactionsBefore = transactionDepth_;
    std::int64_t status = runProcedure(*definition, call, finalValues);
    statementDone_ = DoneInfo {};
    statementDone_.kind = DoneKind::Procedure;
    out_->returnStatus(static_cast<int>(status));
    // Offset 2 matches the procedure's parameters to the caller's arguments after @stmt and
    // @params, so OUTPUT values go back to the right variables.
    deliverOutputs(*definition, s.execArgs, 2, finalValues);
    checkTransactionCount(transactionsBefore);
    return true;
}

}  // namespace sqlengine
