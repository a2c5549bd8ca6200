#pragma once
// Provisioning of the system databases on every start, and the template upgrade that follows.
// All of it talks to the operator through the prompter helpers only.
#include <QString>

class TLinkData;

// The template version this program requires and records after an upgrade.
inline const QString PackVersion = QStringLiteral("PKV140101");
// Taken when the account list records no template version.
inline const QString DefaultPackVersion = QStringLiteral("PKV090101");

enum class FirstStart { InstanceExisted, InstanceCreated, Failed };

// On the embedded engine only: when dataDir holds no instance yet, creates one with a strong
// random sa password and stores that password in the login file (owner-only), as an installer
// of the database server would. The password is written before the instance exists, so a
// created instance is never left without its password.
FirstStart PrepareEmbeddedInstance(const QString& dataDir);

// A random password of letters and digits: safe inside a connection string.
QString GenerateSAPassword();

// Connects as sa (asking the operator when the stored password fails), creates the three
// system databases on the first run, and leaves AccListDB open on QMXSMAccList. False when
// the program cannot go on; the operator has been told why.
bool ProvisionSystemDatabases(TLinkData& link);

// The highest "PKV" template version recorded, or DefaultPackVersion. Errors reach the caller.
QString GetPackVersion(TLinkData& link);
// Restores the template from its shipped backup when the recorded version is older.
void UpgradePackDatabase(TLinkData& link);
void AddDBVersion(TLinkData& link, const QString& version);
