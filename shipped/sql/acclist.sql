-- The account list: which account sets exist, the client connection log,
-- the template versions already installed and per-set administrator passwords.

create table AccList (
  KeyID       T_KEYID      not null,
  DBName      T_VA32       not null,
  AccName     T_VA255      null,
  DelFlag     T_BYTE       not null default 0,
  ShareCount  T_INTEGER    not null default 0,
  LockFlag    T_BYTE       not null default 0,
  constraint PK_ACCLIST primary key (KeyID)
)

create table T_ClientLog (
  KeyID       T_KEYID      not null,
  MashineIP   T_VA64       null,
  MashineName T_VA255      null,
  ConnectPort T_INTEGER    null,
  DBName      T_VA32       null,
  AccName     T_VA255      null,
  LoginUser   T_VA64       null,
  LoginTime   T_DATETIME   null,
  LogoutTime  T_DATETIME   null,
  Closed      T_BYTE       not null default 0,
  constraint PK_T_CLIENTLOG primary key (KeyID)
)

-- The active count and every stop look up the open rows.
create index IX_T_CLIENTLOG_CLOSED on T_ClientLog (Closed)

create table DBVersion (
  KeyID       T_KEYID      not null,
  Version     T_VA32       null,
  ReleaseDate T_SMALLDATE  null,
  constraint PK_DBVERSION primary key (KeyID)
)

create table T_Options (
  KeyID       T_KEYID      not null,
  Name        T_VA64       not null,
  TxtValue    T_VA1000     null,
  constraint PK_T_OPTIONS primary key (KeyID)
)
GO

-- The shipped template is the current one: a first run must not restore it twice.
insert into DBVersion(KeyID, Version, ReleaseDate) values(1, 'PKV140101', cast('20140101' as smalldatetime))
GO
