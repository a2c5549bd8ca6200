// The commands of "QMXCWSrv accounts", in the order the usage text lists them. A command is
// one line here, QMX_CLI_COMMAND(Variable), and one file defining the TCliCommand Variable.
// No include guard: the dispatcher includes this list once for each use of the macro.
QMX_CLI_COMMAND(ListCommand)
QMX_CLI_COMMAND(RenameCommand)
QMX_CLI_COMMAND(DeleteCommand)
QMX_CLI_COMMAND(UndoCommand)
QMX_CLI_COMMAND(PurgeCommand)
QMX_CLI_COMMAND(AttachableCommand)
QMX_CLI_COMMAND(AttachCommand)
QMX_CLI_COMMAND(CreateCommand)
QMX_CLI_COMMAND(BackupCommand)
QMX_CLI_COMMAND(RestoreCommand)
