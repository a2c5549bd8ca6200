#pragma once
// Every error the engine raises, by name. The number, severity and text of each live in one
// table (Errors.cpp), as SQL Server gives them; %1, %2, ... in a text take the maker's arguments.
#include "sqlengine/Engine.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace sqlengine {

// The value of each name is its SQL Server error number.
enum class Err : int {
    ServerNotFound = 17,
    Syntax = 102,
    MustBeFirstInBatch = 111,
    IdentifierTooLong = 103,
    UnionOrderByNotInSelect = 104,
    UnclosedQuote = 105,
    OrderByPositionOutOfRange = 108,
    MoreInsertColumnsThanValues = 109,
    FewerInsertColumnsThanValues = 110,
    MissingEndComment = 113,
    InsertSelectFewer = 120,
    InsertSelectMore = 121,
    SubqueryNotOneColumn = 116,
    NameNotPermitted = 128,
    VariableRedeclared = 134,
    UndeclaredVariable = 137,
    AssignmentWithRetrieval = 141,
    AggregateInWhere = 147,
    SyntaxNearKeyword = 156,
    FunctionArgumentCount = 174,
    ReturnValueNotAllowed = 178,
    NestedTooDeeply = 191,
    UnknownFunction = 195,
    ParameterNotSupplied = 201,
    UnionColumnCount = 205,
    InvalidColumn = 207,
    InvalidObject = 208,
    AmbiguousColumn = 209,
    InsertValueCount = 213,
    NestingTooDeep = 217,
    TypeExists = 219,
    NotInTransaction = 226,
    DateConversion = 241,
    UnknownSystemType = 243,
    ValueConversion = 245,
    TransactionCountMismatch = 266,
    NullNotAllowed = 515,
    ExplicitConversion = 529,
    IdentityInsertOff = 544,
    IdentityValueRequired = 545,
    InvalidLength = 536,
    InvalidSubstringLength = 537,
    OutOfMemory = 701,
    OsFileError = 823,
    DamagedFile = 824,
    NoSuchDatabase = 911,
    DatabaseInaccessible = 945,
    DatabaseInTransition = 952,
    EmptyName = 1038,
    ObjectNotFound = 1088,
    DiskFull = 1105,
    LockTimeout = 1222,
    DatabaseExists = 1801,
    LogicalNameInUse = 1828,
    FileInUseByDatabase = 1834,
    IndexExists = 1913,
    DuplicateKeyRow = 2601,
    DuplicateKey = 2627,
    DuplicateColumn = 2705,
    ObjectExists = 2714,
    UnknownDataType = 2715,
    MultipleIdentity = 2744,
    IdentityType = 2749,
    ProcedureNotFound = 2812,
    DateFormatUnsupported = 2741,
    BackupFailed = 3013,
    DatabaseInUseExclusive = 3101,
    RestoreMaster = 3108,
    RestoreOverExistingFile = 3142,
    RestoreOtherDatabase = 3154,
    RestoreSamePath = 3156,
    BackupDeviceOpen = 3201,
    BackupWrite = 3202,
    LogicalFileNotInBackup = 3234,
    MalformedBackup = 3241,
    Cancelled = 3617,
    DropMissing = 3701,
    DropInUse = 3702,
    DropSystemDatabase = 3708,
    CommitWithoutBegin = 3902,
    RollbackWithoutBegin = 3903,
    CannotOpenDatabase = 4060,
    ModifyFileMissing = 5041,
    FileActivation = 5105,
    PhysicalFileOpen = 5120,
    DirectoryLookup = 5133,
    FileExists = 5170,
    TooManyParameters = 8003,
    IdentityMissing = 8106,
    IdentityInsertElsewhere = 8107,
    PrimaryKeyOnNullable = 8111,
    DataTypeConversion = 8114,
    ArithmeticOverflow = 8115,
    InvalidArgumentType = 8116,
    InvalidOperandType = 8117,
    DivideByZero = 8134,
    TooManyArguments = 8144,
    NotAParameter = 8145,
    Truncation = 8152,
    GuidConversion = 8169,
    RowValueCount = 10709,
    TopWithOffset = 10741,
    NoSuchDatabaseToHelp = 15010,
    PasswordPolicy = 15116,
    LoginNotFound = 15151,
    LoginFailed = 18456,
    Unsupported = 40000,  // the engine's own: a construct it does not run
    Raw = 50000,          // a failure of the storage layer with no SQL Server counterpart
};

// What an error ends, as SQL Server decides it per number.
enum class Abort {
    Statement,    // the statement is undone; the batch goes on (with XACT_ABORT ON: as Transaction)
    Batch,        // the batch ends; an open transaction stays open (compile and name errors)
    Transaction,  // the batch ends and an open transaction is rolled back
};

struct ErrorInfo {
    int number;
    int severity;
    Abort abort;
    const char* text;
};

// How an error of this number ends; an unknown number ends the batch.
Abort abortOf(int number);

// The table entry of a number, or nullptr when the engine never raises it.
const ErrorInfo* errorInfo(int number);

// The error of one name, its text filled from args in order.
SqlError sqlError(Err id, std::initializer_list<std::string_view> args = {});

// An error raised inside an SQLite function arrives here by number and filled text.
SqlError sqlErrorByNumber(int number, const std::string& text);

}  // namespace sqlengine
