-- The template's own tables: preset charts of accounts and report definitions, several
-- charts side by side, told apart by SubKind (0 the 2001 system, 1 the 2004 small-enterprise
-- system, 2 the 2006 standards, 3 the 2013 small-enterprise standards).

-- Codes are stored in the fixed 4+3+3 layout; the wizard cuts them to the chosen lengths.
-- BoDebit 1 debit balance, 0 credit; BoEnd 1 a leaf subject; Property 1 asset, 2 liability,
-- 3 common, 4 equity, 5 cost, 6 profit and loss; HoldSub the subject's role (0 none).
create table CW_SubTemp (
  KeyID       T_KEYID      not null,
  Code        T_VA32       not null,
  Name        T_VA64       not null,
  BoDebit     T_BYTE       not null,
  BoEnd       T_BYTE       not null,
  Property    T_BYTE       not null,
  HoldSub     T_INTEGER    not null default 0,
  BoPLSub     T_BYTE       not null default 0,
  SubKind     T_INTEGER    not null,
  constraint PK_CW_SUBTEMP primary key (SubKind, KeyID)
)

-- Report lines. SequNo numbers a line within its report (line terms refer to it),
-- OrderNo is the display order, RowNo the printed line number (0: none), LRTag 0 the left
-- (or only) column and 1 the right one. CalcKind: 0 caption only, 1 sum of subject terms,
-- 2 sum of other lines, 3 sum of cash-flow items (CW_SheetC).
create table CW_BSheet (
  KeyID       T_KEYID      not null,
  RptTypeID   T_INTEGER    not null,
  SequNo      T_INTEGER    not null,
  OrderNo     T_INTEGER    not null,
  Name        T_VA128      not null,
  RowNo       T_INTEGER    not null default 0,
  LRTag       T_BYTE       not null default 0,
  CalcKind    T_BYTE       not null default 0,
  SubKind     T_INTEGER    not null,
  constraint PK_CW_BSHEET primary key (SubKind, KeyID)
)

-- Terms of a line: a subject (SubCode, and SubID in the chart of the same kind) or, with no
-- subject, the line whose SequNo is given. ZJTag 0 adds, 1 subtracts. DCTag 0 takes the
-- balance in the subject's own direction, 1 only the details with a debit balance, 2 only
-- those with a credit balance.
create table CW_BSheetS (
  KeyID       T_KEYID      not null,
  SecID       T_INTEGER    not null,
  SubID       T_INTEGER    null,
  SubCode     T_VA32       null,
  SequNo      T_INTEGER    not null default 0,
  ZJTag       T_BYTE       not null default 0,
  DCTag       T_BYTE       not null default 0,
  SubKind     T_INTEGER    not null,
  constraint PK_CW_BSHEETS primary key (SubKind, KeyID, SecID)
)

create table CW_Sheet (
  KeyID       T_KEYID      not null,
  RptTypeID   T_INTEGER    not null,
  Name        T_VA128      not null,
  SequNo      T_INTEGER    not null,
  OrderNo     T_INTEGER    not null,
  RowNo       T_INTEGER    not null default 0,
  LRTag       T_BYTE       not null default 0,
  CalcKind    T_BYTE       not null default 0,
  FixValue    T_MONEY      not null default 0,
  SubKind     T_INTEGER    not null,
  constraint PK_CW_SHEET primary key (SubKind, KeyID)
)

-- YMTag 0: the term serves both amount columns. FDTypeID is what is taken from the subject:
-- 1 debit turnover, 2 credit turnover, 3 opening balance, 4 closing balance, 5 net
-- profit-and-loss amount (turnover in the subject's direction, closing transfers left out).
create table CW_SheetS (
  KeyID       T_KEYID      not null,
  SecID       T_INTEGER    not null,
  YMTag       T_BYTE       not null default 0,
  ZJTag       T_BYTE       not null default 0,
  FDTypeID    T_INTEGER    not null default 0,
  SubID       T_INTEGER    null,
  SubCode     T_VA32       null,
  SequNo      T_INTEGER    not null default 0,
  FixValue    T_MONEY      not null default 0,
  SubKind     T_INTEGER    not null,
  constraint PK_CW_SHEETS primary key (SubKind, KeyID, SecID)
)

-- Cash-flow items summed into a cash-flow line; IOTag 0 takes the item's receipts,
-- 1 its payments.
create table CW_SheetC (
  KeyID       T_KEYID      not null,
  SecID       T_INTEGER    not null,
  ZJTag       T_BYTE       not null default 0,
  CashFlowID  T_INTEGER    not null,
  SequNo      T_INTEGER    not null default 0,
  FixValue    T_MONEY      not null default 0,
  IOTag       T_BYTE       not null default 0,
  SubKind     T_INTEGER    not null,
  constraint PK_CW_SHEETC primary key (SubKind, KeyID, SecID)
)
GO
