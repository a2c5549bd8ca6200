/*
 * Holds the fixed Chinese texts shown to the operator around account-set administration: password
 * questions, refusals, confirmations and failures. Most are plain constants; three functions build
 * a text around a code, a refusal or a new name.
 */
#pragma once
// The operator-facing texts of account-set administration.
#include <QString>

namespace AccountTexts {

inline const QString PasswordCaption = QStringLiteral("请输入管理员口令");
// Ends mid-sentence: WrongPassword appends one of the Refuse texts after it, so the refusal
// ChangeQuestion builds reads as one sentence.
inline const QString WrongPasswordLead = QStringLiteral("您输入的当前选中账套的管理员口令不正确，");
inline const QString RefuseDelete = QStringLiteral("不能删除该账套。");
inline const QString RefuseRename = QStringLiteral("不能修改该账套名称。");
inline const QString RefuseBackup = QStringLiteral("不能备份该账套。");
inline const QString RefuseUndo = QStringLiteral("不能撤消删除该账套。");
inline const QString RefusePurge = QStringLiteral("不能永久删除该账套。");
inline const QString CurrentAccountSet = QStringLiteral("不能删除当前正打开的账套。");
inline const QString AskDelete = QStringLiteral("是否确认删除当前选中的账套？");
inline const QString AskPurge = QStringLiteral("是否确认永久删除当前选中的账套？");
inline const QString RenameCaption = QStringLiteral("更改账套名称");
inline const QString RenamePrompt = QStringLiteral("请输入新的账套名称：");
inline const QString NotAccountSet = QStringLiteral("您选择的账套不是本系统有效的账套。");
inline const QString CreationCutShort
    = QStringLiteral("该账套的创建没有完成，不能引入。请用同一账套代号重新新建账套。");
inline const QString ConnectFailed = QStringLiteral("联接数据库错误。");
// A purge that SQL Server refuses because a session still uses the database.
inline const QString PurgeInUse
    = QStringLiteral("该账套的数据库正在被使用，不能永久删除该账套。请先关闭使用该账套的客户端。");
inline const QString PurgeFailed = QStringLiteral("永久删除该账套失败：");

// "请输入当前选中账套"CODE"的管理员口令：".
inline QString PasswordPrompt(const QString& code)
{
    // The code appears between quotation marks inside the prompt, so the operator sees which
    // account set the password is for.
    return QStringLiteral("请输入当前选中账套\"") + code + QStringLiteral("\"的管理员口令：");
}

inline QString WrongPassword(const QString& refusal)
{
    return WrongPasswordLead + refusal;
}

inline QString AskRename(const QString& newName)
{
    // The new name is quoted inside the question the same way, leaving the answer to the caller.
    return QStringLiteral("您是否确定将当前账套名称改为\"") + newName + QStringLiteral("\"？");
}

}  // namespace AccountTexts
